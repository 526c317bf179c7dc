/*
 * Creates the views of all three slots once and keeps them in parallel arrays, where one index
 * means one slot. cellForGift fills them through showCount or showPrice, depending on
 * giftListType, which therefore has to be set before it. A tap travels from the picture to
 * sendGift, which finds the gift by the picture's customObject and hands it to viewController. The
 * row holds its gifts in gifts_, so that pointer stays valid while they are shown.
 */
#include "GiftListCell.h"

#include "AppLog.h"
#include "Font.h"
#include "Gift.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "SendGiftDelegate.h"
#include "UIAsyncImageView.h"

#include <cmath>

namespace {
// A third of a 320 pt row, about 106.67.
constexpr double kSlotWidth = 320.0 / GiftListCell::kSlots;
constexpr double kPictureTop = 12;
constexpr double kNameTop = 88;
constexpr double kValueTop = 108;
constexpr double kValueHeight = 16;
constexpr double kValueWidth = 60;
constexpr double kCoin = 14;
const QString kPlaceholder = QStringLiteral("purcharse_gift_default");
}  // namespace

GiftListCell::GiftListCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    contentView()->setFrame(bounds());
    setSelectionStyle(SelectionStyleNone);
    for (int i = 0; i < kSlots; ++i) {
        const double x = i * kSlotWidth;
        // Centred in its slot: the first picture starts at (106.67 - 70) / 2, about 18.33.
        auto *picture = new UIAsyncImageView(QRectF(x + (kSlotWidth - kPicture) / 2, kPictureTop, kPicture, kPicture));
        picture->m_pImageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
        picture->addTarget(this, &GiftListCell::sendGift, ui::ControlEventTouchUpInside);
        contentView()->addSubview(picture);
        imageArray_.push_back(picture);

        auto *name = new ui::Label(QRectF(x + 4, kNameTop, kSlotWidth - 8, 18));
        name->setFont(ui::Font::systemFontOfSize(13));
        name->setTextColor(QColor(60, 60, 60));
        name->setTextAlignment(ui::TextAlignment::Center);
        contentView()->addSubview(name);
        labelArray_.push_back(name);

        // The value sits right of the coin icon, the pair centred under the picture.
        auto *value = new ui::Label(QRectF(x + (kSlotWidth - kValueWidth) / 2 + kCoin / 2, kValueTop, kValueWidth, kValueHeight));
        value->setFont(ui::Font::systemFontOfSize(12));
        value->setTextColor(QColor(233, 84, 107));
        value->setTextAlignment(ui::TextAlignment::Center);
        contentView()->addSubview(value);
        valueLabelArray_.push_back(value);

        // In the first slot the value starts at about 30.33 and the coin at 14.33, which leaves 2
        // pt between them. showPrice keeps this distance when it resizes the label.
        auto *coin = new ui::ImageView(QRectF(value->frame().x() - kCoin - 2, kValueTop + 1, kCoin, kCoin));
        coin->setImage(ui::Image::named(QStringLiteral("gift_coin")));
        contentView()->addSubview(coin);
        glodenImageArray_.push_back(coin);

        // The mark overlaps the picture's upper right corner, so it must not take touches or taps
        // there would miss the picture.
        auto *sound = new ui::ImageView(QRectF(picture->frame().right() - 10, kPictureTop - 4, 16, 16));
        sound->setImage(ui::Image::named(QStringLiteral("gift_sound")));
        sound->setUserInteractionEnabled(false);
        contentView()->addSubview(sound);
        soundIconArray_.push_back(sound);
    }
}

void GiftListCell::cellForGift(const std::vector<std::shared_ptr<Gift>> &gifts) {
    // Shares ownership of the gifts, because the pictures keep only plain links to them and
    // sendGift needs the shared pointer to pass on.
    gifts_ = gifts;
    for (int i = 0; i < kSlots; ++i) {
        imageArray_[size_t(i)]->setHidden(true);
        // Without a gift here sendGift ignores the picture. Only showPrice sets it again, so empty
        // and library slots stay without one.
        imageArray_[size_t(i)]->customObject = nullptr;
        labelArray_[size_t(i)]->setHidden(true);
        valueLabelArray_[size_t(i)]->setHidden(true);
        glodenImageArray_[size_t(i)]->setHidden(true);
        soundIconArray_[size_t(i)]->setHidden(true);
    }
    // Gifts beyond the third are ignored. A null entry leaves its own slot hidden and doesn't
    // shift the gifts after it.
    for (int i = 0; i < kSlots && size_t(i) < gifts.size(); ++i) {
        const Gift *gift = gifts[size_t(i)].get();
        if (!gift)
            continue;
        UIAsyncImageView *picture = imageArray_[size_t(i)];
        picture->LoadImage(gift->iconPath_b, ui::Image::named(kPlaceholder));
        picture->setHidden(false);
        labelArray_[size_t(i)]->setText(gift->name);
        labelArray_[size_t(i)]->setHidden(false);
        // Every type other than 1 shows prices, though sendGift accepts taps for type 0 alone.
        if (giftListType == 1)
            showCount(i, *gift);
        else
            showPrice(i, *gift);
        soundIconArray_[size_t(i)]->setHidden(gift->soundpath.isEmpty());
        valueLabelArray_[size_t(i)]->setHidden(false);
    }
}

// The coin stays hidden here, so the text may use the picture's whole width and is centred under
// it. Turning the highlight off keeps the picture from looking tappable.
void GiftListCell::showCount(int slot, const Gift &gift) {
    UIAsyncImageView *picture = imageArray_[size_t(slot)];
    ui::Label *value = valueLabelArray_[size_t(slot)];
    value->setText(QStringLiteral("%1个").arg(gift.giftcount));
    const QRectF p = picture->frame();
    value->setFrame(QRectF(p.x(), value->frame().y(), p.width(), value->frame().height()));
    picture->enableHighlight(false);
}

void GiftListCell::showPrice(int slot, const Gift &gift) {
    UIAsyncImageView *picture = imageArray_[size_t(slot)];
    ui::Label *value = valueLabelArray_[size_t(slot)];
    ui::ImageView *coin = glodenImageArray_[size_t(slot)];
    // Switched on again explicitly, since a reused row may have shown a count before.
    picture->enableHighlight(true);
    value->setText(QStringLiteral("%1悦币").arg(gift.price));
    coin->setHidden(false);
    // The label takes its text's width around its old centre; the coin keeps its distance to the
    // label's left edge.
    const QRectF old = value->frame();
    // Example: a label at 30.33, 60 wide, has its centre at 60.33. A text 40 wide moves its left
    // edge to 40.33, and the coin moves the same 10 pt, to 24.33. As the centre stays put,
    // repeated reuse for prices doesn't make the pair drift.
    const double width = std::ceil(value->font().sizeOfText(value->text(), QSizeF(1e6, 1e6), 1).width());
    const QRectF now(old.center().x() - width / 2, old.y(), width, old.height());
    value->setFrame(now);
    coin->setFrame(coin->frame().translated(now.x() - old.x(), 0));
    // The cast is needed because customObject holds a non-const object; this class only compares
    // the pointer.
    picture->customObject = const_cast<Gift *>(&gift);
}

// The target of every picture. A wrong type, another kind of sender or a picture without a gift
// ends it quietly.
void GiftListCell::sendGift(ui::Control *sender) {
    if (giftListType != 0)
        return;
    auto *picture = qobject_cast<UIAsyncImageView *>(sender);
    if (!picture || !picture->customObject)
        return;
    // Turns the plain pointer back into the shared one the delegate is given, by comparing
    // addresses instead of ids.
    for (const std::shared_ptr<Gift> &gift : gifts_) {
        if (gift.get() != picture->customObject.data())
            continue;
        appLog(QStringLiteral("giftID:%1").arg(gift->gid));
        // A destroyed controller reads as null and one that is no SendGiftDelegate fails the cast;
        // in both cases the tap is logged and nothing is sent.
        if (auto *d = dynamic_cast<SendGiftDelegate *>(viewController.data()))
            d->sendGift(gift);
        return;
    }
}
