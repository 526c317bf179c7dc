/*
 * Builds the strip once and afterwards only moves its parts sideways. The constructor fixes every
 * vertical position from the frame's height, and setNickname lays out name, tail and icon from
 * left to right, each placed by the right edge of the one before. The view never shows itself: it
 * starts at alpha 0 and leaves fading to its user.
 */
#include "GiftBannerView.h"

#include "Font.h"
#include "Image.h"
#include "Label.h"
#include "Layer.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kNameLeft = 10;
constexpr double kIcon = 32;

// The parent view takes the label in; the returned pointer is only for later access.
ui::Label *bannerLabel(ui::View *parent, const QRectF &frame, const QColor &colour) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(14));
    l->setTextColor(colour);
    l->setBackgroundColor(Qt::transparent);
    parent->addSubview(l);
    return l;
}
}  // namespace

GiftBannerView::GiftBannerView(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    // Touches aren't meant for the banner, which lies over the video even while invisible.
    setUserInteractionEnabled(false);
    setAlpha(0);
    giftButtomBackgroudView_ = new ui::View(bounds());
    giftButtomBackgroudView_->setBackgroundColor(QColor(0, 0, 0, 140));
    // Half the height gives round ends: 20 for a 40 pt strip.
    giftButtomBackgroudView_->layer()->setCornerRadius(frame.height() / 2);
    giftButtomBackgroudView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    addSubview(giftButtomBackgroudView_);
    const double midY = (frame.height() - 20) / 2;
    giftButtomNickname_ = bannerLabel(this, QRectF(kNameLeft, midY, 0, 20), QColor(255, 214, 90));
    giftButtomTail_ = bannerLabel(this, QRectF(kNameLeft + kTailGap, midY, 36, 20), Qt::white);
    giftButtomTail_->setText(QStringLiteral("送出"));
    giftButtomAnd_ = bannerLabel(this, QRectF(0, midY, 0, 20), Qt::white);
    giftButtomAnd_->setHidden(true);
    giftHeadView_ = new UIAsyncImageView(QRectF(0, (frame.height() - kIcon) / 2, kIcon, kIcon));
    giftHeadView_->setDefaultImage(ui::Image::named(QStringLiteral("purcharse_gift_default")));
    giftHeadView_->setDefaultImage();
    giftHeadView_->setUserInteractionEnabled(false);
    addSubview(giftHeadView_);
    // Puts tail and icon in their places for an empty name, so the layout is valid before the
    // first gift.
    setNickname(QString());
}

void GiftBannerView::setNickname(const QString &nickname) {
    giftButtomNickname_->setText(nickname);
    const ui::Font font = giftButtomNickname_->font();
    // Measured as one line with practically no width limit, then rounded up so that a fraction of
    // a point doesn't cut the text. A name 50 wide ends at 60, the tail runs from 65 to 101 and
    // the icon starts at 103; at the 185 limit the icon starts at 238.
    const double width = std::min(kNameMaxWidth, std::ceil(font.sizeOfText(nickname, QSizeF(1e6, 1e6), 1).width()));
    QRectF name = giftButtomNickname_->frame();
    name.setWidth(width);
    giftButtomNickname_->setFrame(name);
    QRectF tail = giftButtomTail_->frame();
    tail.moveLeft(name.right() + kTailGap);
    giftButtomTail_->setFrame(tail);
    QRectF icon = giftHeadView_->frame();
    icon.moveLeft(tail.right() + 2);
    giftHeadView_->setFrame(icon);
}
