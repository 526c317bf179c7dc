/*
 * Draws a room as a cover above a 30-point strip that holds mark, badge, name and count. The
 * constructor lays the strip out with the count at full width; each fill then narrows the count to
 * its text and hands the freed points to the name. Fills start from nameX_, nameWidth_ and edges
 * that no fill moves, so changes do not add up over reuse.
 */
#include "FlexRoomView.h"

#include "FlexCell.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "Room.h"
#include "SocketUser.h"
#include "UIAsyncImageView.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBar = 30;   // the strip under the cover
constexpr double kCountWidth = 36;

ui::Label *label(ui::View *parent, const QRectF &frame, double size, const QColor &color) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    l->setUserInteractionEnabled(false);
    parent->addSubview(l);
    return l;
}

}  // namespace

FlexRoomView::FlexRoomView(const QRectF &frame) : ui::View(frame) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Qt::white);
    avatar_ = new UIAsyncImageView(QRectF(0, 0, w, h - kBar));
    avatar_->setDefaultImage(ui::Image::named(QStringLiteral("mainpage_default_room")));
    avatar_->setDefaultImage();
    // Aspect fill lets a picture run past its frame, so the clipping below is needed to keep it
    // off the strip.
    avatar_->m_pImageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    avatar_->m_pImageView()->setClipsToBounds(true);
    addSubview(avatar_);
    showIcon_ = new ui::ImageView(QRectF(4, 4, 32, 16));
    showIcon_->setUserInteractionEnabled(false);
    addSubview(showIcon_);
    matchIcon_ = new ui::ImageView(QRectF(40, 4, 32, 16));
    matchIcon_->setHidden(true);
    addSubview(matchIcon_);
    // Centres the 16-point signs in the strip: 7 + 16 + 7 = 30. The labels start 3 points higher
    // and are 22 high, which gives 4 + 22 + 4.
    const double y = h - kBar + 7;
    authIcon_ = new ui::ImageView(QRectF(4, y, 16, 16));
    authIcon_->setImage(ui::Image::named(QStringLiteral("mainpage_auth")));
    addSubview(authIcon_);
    levelImage_ = new UIAsyncImageView(QRectF(4, y, 28, 16));
    levelImage_->setUserInteractionEnabled(false);
    addSubview(levelImage_);
    // The audience count sits at the right, as wide as its text (room for four digits at most);
    // the name has the rest, so a half-width tile shows six characters of a name (five beside a
    // verified owner's mark). A longer name is drawn smaller before it is cut.
    peopleCount_ = label(this, QRectF(w - kCountWidth - 4, y - 3, kCountWidth, 22), 11, QColor(150, 150, 150));
    // Needs peopleCount_ to exist, as the name ends 2 points before it. In a view 152.5 wide the
    // count starts at 112.5, so the name gets 112.5 - 2 - 36 = 74.5.
    roomName_ = label(this, QRectF(36, y - 3, peopleCount_->x() - 2 - 36, 22), 13, QColor(60, 60, 60));
    roomName_->setAdjustsFontSizeToFitWidth(true);
    roomName_->setMinimumFontSize(10);
    peopleCount_->setTextAlignment(ui::TextAlignment::Right);
}

void FlexRoomView::fill(const Room &room) {
    // Taken once, while the label still has its constructor frame; a later reading would include
    // the previous fill's shift. A view 152.5 wide gives 36 and 74.
    if (nameX_ < 1 || nameWidth_ < 1) {
        nameX_ = int(std::floor(roomName_->x()));
        nameWidth_ = int(std::floor(roomName_->width()));
    }
    avatar_->setImageLoadStype(UIAsyncImageView::StyleCropTop);
    FlexCell::loadPicture(avatar_, room.imgpathNormal, ui::Image::named(QStringLiteral("mainpage_default_room")));
    const SocketUser *owner = room.ownerUser.get();
    peopleCount_->setHidden(!owner);
    peopleCount_->setText(QStringLiteral("%1人").arg(std::max(0, room.userCount)));
    roomName_->setText(room.name);
    levelImage_->setHidden(!owner);
    if (owner)
        FlexCell::loadBadge(levelImage_, SocketUser::getLevelImageUrl(owner->level));
    matchIcon_->setHidden(true);

    // The count takes the width of its text; what it leaves of its column goes to the name.
    const QRectF count = peopleCount_->frame();
    const double countText = QFontMetricsF(peopleCount_->font().qfont()).horizontalAdvance(peopleCount_->text());
    // The count's text and hidden state must be set by now, since both decide the width. A text
    // 20.3 wide takes 21 and leaves 15 spare; one wider than 36 is held at 36; without an owner
    // the width is 0 and all 36 are spare.
    const double countWidth = peopleCount_->isHidden() ? 0 : std::min(kCountWidth, std::ceil(countText));
    // The right edge stays where it was, which lets the next fill work from it again.
    peopleCount_->setFrame(QRectF(count.right() - countWidth, count.y(), countWidth, count.height()));
    const double spare = kCountWidth - countWidth;

    const QRectF a = authIcon_->frame();
    const QRectF badge = levelImage_->frame();
    const QRectF name = roomName_->frame();
    if (owner && owner->isAuthAccount()) {
        authIcon_->setHidden(false);
        levelImage_->setFrame(QRectF(a.x() + a.width(), badge.y(), badge.width(), badge.height()));
        // The mark's 16 points come off the left only, so the name ends at the same place with or
        // without it. With 36, 74 and 15 spare: 52 + 73 = 125 here, 36 + 89 = 125 in the other
        // branch.
        roomName_->setFrame(QRectF(nameX_ + a.width(), name.y(), nameWidth_ - a.width() + spare, name.height()));
    } else {
        authIcon_->setHidden(true);
        levelImage_->setFrame(QRectF(a.x(), badge.y(), badge.width(), badge.height()));
        roomName_->setFrame(QRectF(nameX_, name.y(), nameWidth_ + spare, name.height()));
    }

    showIcon_->setHidden(!room.allowVideo && !room.isShowRoom());
    if (room.allowVideo)
        showIcon_->setImage(ui::Image::named(QStringLiteral("mainpage_video")));
    // Tested second, so a show room that also allows video ends up with the show mark.
    if (room.isShowRoom())
        showIcon_->setImage(ui::Image::named(QStringLiteral("mainpage_show")));
}
