#pragma once
// The cell of TFLongTextItem: the title on the first line, below it a text view over the rest of
// the row, with the item's placeholder in grey while the text is empty.

#include "TFTableViewCell.h"
#include "TextViewDelegate.h"

namespace ui {
class Label;
class TextView;
}

class TFTableViewLongTextCell : public TFTableViewCell, public ui::TextViewDelegate {
    Q_OBJECT
public:
    TFTableViewLongTextCell(CellStyle style, const QString &reuseIdentifier);
    ui::TextView *textView() const { return textView_; }
    ui::Label *placeholderLabel() const { return placeholder_; }
    void cellDidLoad() override;
    void cellWillAppear() override;
    void layoutSubviews() override;
    void textViewDidChange(ui::TextView *view) override;

private:
    ui::TextView *textView_ = nullptr;
    ui::Label *placeholder_ = nullptr;
};
