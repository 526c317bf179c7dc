#pragma once
// GiftCell: one gift record: the sender's face and nickname, then either the gift's picture and
// when it came (received gifts) or the coins the sender spent (contributors).

#include "TableViewCell.h"

class Gift;
class UIAsyncImageView;
namespace ui {
class ImageView;
class Label;
}

class GiftCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 60;
    GiftCell();

    int cellType = 0;   // 0 received gifts, 1 contributors
    void cellForGiftCell(Gift &gift);

    UIAsyncImageView *headImageView() const { return headImageView_; }
    UIAsyncImageView *giftImageView() const { return giftImageView_; }
    ui::Label *userNameLabel() const { return userNameLabel_; }
    ui::Label *sendTimeLabel() const { return sendTimeLabel_; }
    ui::ImageView *lastCellShadow() const { return lastCellShadow_; }
    ui::ImageView *colorImageView() const { return colorImageView_; }

private:
    UIAsyncImageView *headImageView_ = nullptr;
    UIAsyncImageView *giftImageView_ = nullptr;
    ui::Label *userNameLabel_ = nullptr;
    ui::Label *sendTimeLabel_ = nullptr;
    ui::ImageView *lastCellShadow_ = nullptr;
    ui::ImageView *colorImageView_ = nullptr;
};
