#pragma once
// The gift banner at the bottom of the room's video area: the sender's name, a short tail text
// and the gift's small icon over a translucent strip. Invisible (alpha 0) between gifts.

#include "View.h"

class UIAsyncImageView;
namespace ui {
class Label;
}

class GiftBannerView : public ui::View {
    Q_OBJECT
public:
    static constexpr double kNameMaxWidth = 185;
    static constexpr double kTailGap = 5;
    static constexpr double kHeight = 40;

    explicit GiftBannerView(const QRectF &frame = QRectF());

    // Shows `nickname` sized to its text (at most 185 pt) with the tail 5 pt after it.
    void setNickname(const QString &nickname);

    UIAsyncImageView *giftHeadView() const { return giftHeadView_; }
    ui::Label *giftButtomNickname() const { return giftButtomNickname_; }
    ui::Label *giftButtomTail() const { return giftButtomTail_; }
    ui::Label *giftButtomAnd() const { return giftButtomAnd_; }
    ui::View *giftButtomBackgroudView() const { return giftButtomBackgroudView_; }

private:
    ui::View *giftButtomBackgroudView_ = nullptr;
    UIAsyncImageView *giftHeadView_ = nullptr;
    ui::Label *giftButtomNickname_ = nullptr;
    ui::Label *giftButtomTail_ = nullptr;
    ui::Label *giftButtomAnd_ = nullptr;
};
