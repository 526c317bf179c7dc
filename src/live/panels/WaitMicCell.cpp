/*
 * Draws one user row and redraws it whenever the table reuses the cell. The constructor places
 * every subview once, and later calls only change contents, visibility and positions. layoutName
 * fits the name's width and shifts the badges sideways, while cellForWaitCell fills in the user,
 * moves the name line up or down and picks the state mark. The table has to set userType before
 * cellForWaitCell, because the song line and the mark both depend on it. A tap on the avatar goes
 * through showUserHead, which also needs viewController and room.
 */
#include "WaitMicCell.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "LiveUser.h"
#include "ModelSupport.h"
#include "SocketBanzou.h"
#include "UIAsyncImageView.h"
#include "UserHeadViewController.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kBadgeGap = 4;
constexpr double kNameY = 31;
constexpr double kNameHeight = 19;
constexpr double kNameStartWidth = 100;   // the label's width before a text sets it
constexpr QSizeF kMarkSize(20, 14);
// Half of the 58 point row height, so marks sit in the vertical middle. With the default 20 x 14
// size the picture's corner is at (282, 22).
constexpr QPointF kMarkCentre(292, 29);

ui::ImageView *addImageView(ui::View *parent, const QRectF &frame) {
    auto *v = new ui::ImageView(frame);
    parent->addSubview(v);
    return v;
}

ui::Label *addLabel(ui::View *parent, const QRectF &frame, double size, const QColor &colour) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextColor(colour);
    l->setBackgroundColor(Qt::transparent);
    parent->addSubview(l);
    return l;
}
}  // namespace

// The badges start where a name of kNameStartWidth would put them: gender at x 172, level at 188,
// verified at 220, with 4 points between neighbours. Later layout only translates them, so these
// starting positions fix the gaps for good.
WaitMicCell::WaitMicCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    ui::View *c = contentView();
    c->setBackgroundColor(Qt::white);
    head_ = new UIAsyncImageView(QRectF(10, 7, 44, 44));
    head_->addTarget(this, &WaitMicCell::showUserHead, ui::ControlEventTouchUpInside);
    c->addSubview(head_);
    song_ = addLabel(c, QRectF(kNameX, 11, 190, 19), 14, QColor(60, 60, 60));
    name_ = addLabel(c, QRectF(kNameX, kNameY, kNameStartWidth, kNameHeight), 12, QColor(130, 120, 140));
    gender_ = addImageView(c, QRectF(kNameX + kNameStartWidth + kBadgeGap, kNameY + 4, 12, 12));
    level_ = new UIAsyncImageView(QRectF(kNameX + kNameStartWidth + 2 * kBadgeGap + 12, kNameY + 2, 28, 16));
    // The level badge is of the same tappable class as the avatar; with interaction off, a touch
    // on it is left to the row.
    level_->setUserInteractionEnabled(false);
    c->addSubview(level_);
    auth_ = addImageView(c, QRectF(kNameX + kNameStartWidth + 3 * kBadgeGap + 40, kNameY + 2, 16, 16));
    auth_->setImage(ui::Image::named(QStringLiteral("weibo_auth_small")));
    video_ = addImageView(c, QRectF(kNameX, 12, 30, 17));
    video_->setImage(ui::Image::named(QStringLiteral("weibo_video_flag")));
    onMic_ = addImageView(c, QRectF(kMarkCentre - QPointF(kMarkSize.width() / 2, kMarkSize.height() / 2), kMarkSize));
    singView_ = new ui::View(QRectF(0, 0, 4, kRowHeight));
    singView_->setBackgroundColor(QColor(233, 84, 107));
    c->addSubview(singView_);
    shadow_ = addImageView(c, QRectF(0, kRowHeight - 4, 320, 4));
    shadow_->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    apply_ = new KTableViewButton(QRectF(250, 14, 60, 30));
    apply_->setTitle(QStringLiteral("同意"));
    apply_->setTitleColor(QColor(186, 49, 172));
    apply_->setHidden(true);
    c->addSubview(apply_);
    applyStatus_ = addLabel(c, QRectF(250, 14, 60, 30), 13, QColor(150, 150, 150));
    applyStatus_->setHidden(true);
}

// Measures the text in a practically unlimited box, rounds up and caps the result, then moves the
// badges by the change in the label's width. If the label was 100 wide and the text needs 60, dx
// is -40 and the gender badge goes from 172 to 132, still 4 points after the name. Because the
// shift is relative to the previous frame, a width change made elsewhere would pull the badges
// away from the text.
void WaitMicCell::layoutName(const QString &nameText, double maxWidth) {
    const QRectF before = name_->frame();
    const double width = std::min(maxWidth, std::ceil(name_->font().sizeOfText(nameText, QSizeF(1e6, 1e6), 1).width()));
    name_->setText(nameText);
    name_->setFrame(QRectF(before.x(), before.y(), std::max(0.0, width), before.height()));
    const double dx = name_->frame().width() - before.width();
    for (ui::View *badge : {static_cast<ui::View *>(gender_), static_cast<ui::View *>(level_), static_cast<ui::View *>(auth_)})
        badge->setFrame(badge->frame().translated(dx, 0));
}

// A null user is stored but leaves the old contents on screen. Otherwise everything the previous
// user of a reused cell could have left behind is set again here.
void WaitMicCell::cellForWaitCell(const std::shared_ptr<LiveUser> &user) {
    currentUser = user;
    if (!user)
        return;
    // The placeholder comes first so that a user with no face address does not inherit the picture
    // of the row shown here before.
    head_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    if (!user->face.isEmpty())
        head_->LoadImage(user->face, ui::Image::named(QStringLiteral("avatar_default")));
    // May be null; name and singer then become empty strings instead of being read through a null
    // pointer.
    const SocketBanzou *b = user->banzou.get();
    song_->setText(QStringLiteral("%1-%2").arg(b ? b->name : QString(), b ? b->singer : QString()));
    gender_->setImage(ui::Image::named(user->gender == 2 ? QStringLiteral("weibo_female_small") : QStringLiteral("weibo_male_small")));
    // Cleared before the address is looked at, so the previous user's level cannot show through
    // while the new one loads.
    level_->setImage(ui::Image());
    level_->setHidden(user->levelImageUrl.isEmpty());
    if (!user->levelImageUrl.isEmpty())
        level_->LoadImage(user->levelImageUrl, ui::Image());   // a level badge shows no face while it loads
    auth_->setHidden(!user->isAuthAccount());
    video_->setHidden(!user->isVideo());
    // The video mark covers x 68 to 98, so the song starts at 103 and is narrowed to 156. It then
    // ends at 259, about where the full-width label does (258).
    song_->setFrame(user->isVideo() ? QRectF(103, 11, 156, 19) : QRectF(kNameX, 11, 190, 19));
    // Only the queue's rows carry a song; the others' name line sits level with the face.
    const bool withSong = userType == 0 || userType == 2;
    song_->setHidden(!withSong);
    // Without a song the line is centred: (58 - 19) / 2 = 19.5 instead of 31.
    placeNameLine(withSong ? kNameY : (kRowHeight - kNameHeight) / 2);
    showStateMark();
}

// Moves by the difference from the current line, so repeated calls with the same y change nothing.
// Going from 31 to 19.5 shifts all four views by -11.5, which keeps the small offsets that align
// each badge with the text.
void WaitMicCell::placeNameLine(double y) {
    const double dy = y - name_->frame().y();
    if (dy == 0)
        return;
    for (ui::View *v : {static_cast<ui::View *>(name_), static_cast<ui::View *>(gender_), static_cast<ui::View *>(level_),
                        static_cast<ui::View *>(auth_)})
        v->setFrame(v->frame().translated(0, dy));
}

// Reads currentUser without a check; its caller, cellForWaitCell, has already returned for a null
// user.
void WaitMicCell::showStateMark() {
    const LiveUser &u = *currentUser;
    // A reused cell may still be running the singer's animation, so it is stopped and its frames
    // dropped before another mark is set.
    onMic_->stopAnimating();
    onMic_->setAnimationImages({});
    singView_->setHidden(true);
    // A role or state mark at its picture's own size (the on-mic bars and the badges differ),
    // centred where the mark column is.
    auto mark = [this](const QString &name) {
        const ui::Image image = ui::Image::named(name);
        onMic_->setImage(image);
        const QSizeF size = image.isNull() ? kMarkSize : image.size();
        onMic_->setFrame(QRectF(kMarkCentre.x() - size.width() / 2, kMarkCentre.y() - size.height() / 2, size.width(), size.height()));
    };
    switch (userType) {
    case 0:
    case 2:
        if (u.onmic) {
            // The three rising bars, one after another, 0.4 s a cycle.
            const QList<ui::Image> frames{ui::Image::named(QStringLiteral("roomList_online_1")),
                                          ui::Image::named(QStringLiteral("roomList_online_2")),
                                          ui::Image::named(QStringLiteral("roomList_online_3"))};
            mark(QStringLiteral("roomList_online_1"));
            onMic_->setAnimationImages(frames);
            onMic_->setAnimationDuration(0.4);
            onMic_->setAnimationRepeatCount(0);
            onMic_->startAnimating();
            singView_->setHidden(false);
        } else {
            mark(QStringLiteral("roomList_more"));
        }
        break;
    case 1:
        // Admin is tested before deputy, so a user with both flags gets the admin mark. The
        // audience list chooses between the two pictures by isOnline, the family list below by
        // inFamilyRoom.
        if (u.admin)
            mark(u.isOnline ? QStringLiteral("roomList_admin_online") : QStringLiteral("roomList_admin_notonline"));
        else if (u.deputyAdmin)
            mark(u.isOnline ? QStringLiteral("roomlist_deputy_online") : QStringLiteral("roomlist_deputy_unonline"));
        else
            mark(QStringLiteral("roomList_more"));
        break;
    case 3:
        if (u.admin)
            mark(u.inFamilyRoom ? QStringLiteral("roomList_owner_online") : QStringLiteral("roomList_owner_notonline"));
        else if (u.deputyAdmin)
            mark(u.inFamilyRoom ? QStringLiteral("family_deputy_online") : QStringLiteral("family_deputy_unonline"));
        else
            mark(u.inFamilyRoom ? QStringLiteral("roomList_member_online") : QStringLiteral("roomList_member_notonline"));
        break;
    // Applications land here and get no mark: the approve button spans x 250 to 310 and would lie
    // over it.
    default:
        onMic_->setImage(ui::Image());
        break;
    }
}

// viewController is a weak pointer, so a tap that arrives after the owning screen is gone ends
// here too.
void WaitMicCell::showUserHead() {
    if (!currentUser || currentUser->uid == ModelSupport::currentUid() || !viewController)
        return;
    UserHeadViewController::showOver(viewController, room, currentUser->uid);
}
