#pragma once
// A chat bubble row: the optional centred time text, the face (left for the other party, right
// for the user) and the bubble sized to the text measured at reload. The layout follows the row
// data and the cell's width, so it is redone whenever either changes.

#include "NSQuellDataInternal.h"
#include "TableViewCell.h"

class KUIControl;
class UIAsyncImageView;
namespace ui {
class Label;
}

class UIQuellTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "tblQuellCell";
    // Width the bubble text is measured at.
    static constexpr double kTextWidth = 220;

    UIQuellTableViewCell();

    const NSQuellDataInternal &dataInternal() const { return data_; }
    void setDataInternal(const NSQuellDataInternal &data);
    void setFrame(const QRectF &frame);

    ui::Label *contentLabel() const { return contentLabel_; }
    KUIControl *quellView() const { return quellView_; }
    UIAsyncImageView *faceImageView() const { return faceImageView_; }
    ui::Label *headerLabel() const { return headerLabel_; }

    void onFaceClick();

private:
    void setupInternalData();

    NSQuellDataInternal data_;
    ui::Label *contentLabel_ = nullptr;
    KUIControl *quellView_ = nullptr;
    UIAsyncImageView *faceImageView_ = nullptr;
    ui::Label *headerLabel_ = nullptr;
};
