/*
 * Shows a card of fixed size over a dimmed ground, fills it from a user and closes it with an
 * animation. The constructor builds the views, updateScoreView fills the card and pops it in, and
 * both buttons run snapAndShare, which ends in removeSelf. The user given to updateScoreView is
 * kept and goes along with the picture when the card is shared, so the card has to be filled
 * first. After the closing animation the panel deletes itself, so holders need a guarded pointer.
 */
#include "ScoreShowView.h"

#include "Button.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "ImageCustom.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LivePanels.h"
#include "LiveUser.h"
#include "UIAsyncImageView.h"
#include "ViewChat.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPanelWidth = 260;
constexpr double kPanelHeight = 300;
constexpr double kNameBoxHeight = 22;
}  // namespace

ScoreShowView::ScoreShowView(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(QColor(0, 0, 0, 120));
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    shareView_ = new ui::View(QRectF(0, 0, kPanelWidth, kPanelHeight));
    shareView_->setBackgroundColor(Qt::white);
    addSubview(shareView_);
    head_ = new UIAsyncImageView(QRectF((kPanelWidth - 64) / 2, 16, 64, 64));
    head_->setUserInteractionEnabled(false);
    head_->setImageLoadStype(UIAsyncImageView::StyleCircle);
    head_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    shareView_->addSubview(head_);
    // The box is 140 wide: 120 for the name, which stretches with it, and 20 for the gender icon,
    // which keeps its distance from the right edge. Resizing the box alone therefore lays out
    // both.
    nameView_ = new ui::View(QRectF(60, 88, 140, kNameBoxHeight));
    shareView_->addSubview(nameView_);
    name_ = new ui::Label(QRectF(0, 0, 120, kNameBoxHeight));
    name_->setFont(ui::Font::systemFontOfSize(15));
    name_->setTextColor(QColor(60, 60, 60));
    name_->setBackgroundColor(Qt::transparent);
    name_->setAutoresizingMask(ui::FlexibleWidth);
    nameView_->addSubview(name_);
    gender_ = new ui::ImageView(QRectF(124, 5, 12, 12));
    gender_->setAutoresizingMask(ui::FlexibleLeftMargin);
    nameView_->addSubview(gender_);
    rankImage_ = new UIAsyncImageView(QRectF(kPanelWidth - 44, 20, 28, 16));
    rankImage_->setUserInteractionEnabled(false);
    shareView_->addSubview(rankImage_);
    rank_ = addLabel(QRectF(10, 114, kPanelWidth - 20, 24), 18, QColor(201, 72, 188));
    song_ = addLabel(QRectF(10, 140, kPanelWidth - 20, 20), 14, QColor(60, 60, 60));
    score_ = addLabel(QRectF(10, 164, kPanelWidth - 20, 40), 32, QColor(233, 84, 107));
    giftNumber_ = addLabel(QRectF(10, 208, kPanelWidth / 2 - 10, 20), 13, QColor(130, 120, 140));
    giftValue_ = addLabel(QRectF(kPanelWidth / 2, 208, kPanelWidth / 2 - 10, 20), 13, QColor(130, 120, 140));
    // The button closures hold a guarded pointer, so a tap that arrives after the panel is gone
    // does nothing.
    QPointer<ScoreShowView> self(this);
    auto makeButton = [&](int tag, const QString &title, const QRectF &f, const QColor &ground) {
        auto *b = new ui::Button(f);
        b->setTag(tag);
        b->setTitle(title);
        b->setTitleColor(Qt::white);
        b->setBackgroundColor(ground);
        b->layer()->setCornerRadius(4);
        b->addTarget(this, [self, tag](ui::Control *) { if (self) self->snapAndShare(tag); }, ui::ControlEventTouchUpInside);
        shareView_->addSubview(b);
        return b;
    };
    share_ = makeButton(kShare, QStringLiteral("分享"), QRectF(16, kPanelHeight - 52, kPanelWidth / 2 - 24, 36), QColor(186, 49, 172));
    close_ = makeButton(kClose, QStringLiteral("关闭"), QRectF(kPanelWidth / 2 + 8, kPanelHeight - 52, kPanelWidth / 2 - 24, 36),
                        QColor(150, 150, 160));
}

// Labels go onto the card and not onto the dimmed ground, so they scale with the pop and appear in
// the shared picture.
ui::Label *ScoreShowView::addLabel(const QRectF &frame, double size, const QColor &colour) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextColor(colour);
    l->setBackgroundColor(Qt::transparent);
    l->setTextAlignment(ui::TextAlignment::Center);
    shareView_->addSubview(l);
    return l;
}

// A null user is stored and the card centred, but the old texts stay and nothing pops in. The
// centre is taken from the bounds as they are now, so the panel needs its size before this call.
void ScoreShowView::updateScoreView(const std::shared_ptr<LiveUser> &user) {
    currentUser_ = user;
    shareView_->layer()->setCornerRadius(4);
    shareView_->setCenter(bounds().center());
    if (!user)
        return;
    if (!user->face.isEmpty())
        head_->LoadImage(user->face, ui::Image::named(QStringLiteral("avatar_default")));
    // Pop in.
    shareView_->setTransform(QTransform::fromScale(0.2, 0.2));
    QPointer<ui::View> body(shareView_);
    ui::View::animate(kPopSeconds, [body] { if (body) body->setTransform(QTransform()); });
    // The name's box grows or shrinks with the name and keeps its centre.
    const QPointF centre = nameView_->center();
    // The huge bounds keep the name from being wrapped or cut while it is measured; rounding up
    // leaves room for a fraction of a point.
    const double textWidth = std::ceil(name_->font().sizeOfText(user->name, QSizeF(1e6, 1e6), 1).width());
    const double maxWidth = kPanelWidth - 40;
    QRectF f = nameView_->frame();
    // Box width minus label width is the icon's share, 20. From the first layout a name 50 wide
    // gives 140 + 50 - 120 = 70, while one 300 wide would give 320 and is held at 220.
    f.setWidth(std::clamp(f.width() + textWidth - name_->frame().width(), 16.0, maxWidth));
    nameView_->setFrame(f);
    // Setting the width kept the left edge in place, so the old centre is put back.
    nameView_->setCenter(centre);
    name_->setText(user->name);
    rank_->setText(user->rankStr);
    song_->setText(user->songName);
    giftNumber_->setText(QStringLiteral("%1个").arg(user->giftCount));
    giftValue_->setText(QStringLiteral("%1悦币").arg(user->giftValue));
    score_->setText(user->score);
    // Only 2 selects the female icon; any other value gets the male one.
    gender_->setImage(ui::Image::named(user->gender == 2 ? QStringLiteral("weibo_female_small@2x") : QStringLiteral("weibo_male_small@2x")));
    // Cleared first, so that a user without a level picture doesn't keep the badge of the one
    // shown before.
    rankImage_->setImage(ui::Image());
    if (!user->levelImageUrl.isEmpty())
        rankImage_->LoadImage(user->levelImageUrl, ui::Image());
}

// Unknown tags are ignored. A share tap with no view controller left skips the picture and just
// closes the panel.
void ScoreShowView::snapAndShare(int tag) {
    if (tag != kShare && tag != kClose)
        return;
    if (tag == kShare && viewController) {
        // The picture first, while the panel is whole.
        const ui::Image picture = custom::addWaterMark(Chat::snapshot(shareView_));
        LivePanels::pushShare(viewController, LivePanels::ShareMatch, picture, currentRoom, currentUser_);
    }
    removeSelf();
}

// Shrinks the card, then detaches the panel, then deletes it. Each stage checks the guarded
// pointer because the panel may be destroyed in between; deleting a null pointer does nothing, so
// a second call can't delete it twice.
void ScoreShowView::removeSelf() {
    QPointer<ScoreShowView> self(this);
    ui::View::animate(kPopSeconds, [self] {
        if (self)
            self->shareView_->setTransform(QTransform::fromScale(0.2, 0.2));
    }, [self](bool) {
        // Later, not now: the close may come from one of the panel's own buttons.
        if (!self)
            return;
        self->removeFromSuperview();
        fnd::mainAsync([self] { delete self.data(); });
    });
}
