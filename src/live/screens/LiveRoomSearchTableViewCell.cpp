/*
 * Builds and fills one row of the search results. The constructor makes the subviews once at fixed
 * places, and fill() then rewrites their texts, pictures and hidden flags for the room given. It
 * also moves the owner label, the gender badge and the room name, whose places depend on the
 * length of a text or on the video mark. A reused cell still carries the state of its last room,
 * so fill() sets both the on and the off state of each optional part.
 */
#include "LiveRoomSearchTableViewCell.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "Room.h"
#include "RoomRowParts.h"
#include "SocketUser.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kBadge = 12;
}

// The frames of the owner label, badge and name are starting values that fill() replaces, keeping
// the y and height given here. The x of the audience label is read back there as the right limit
// of the owner line.
LiveRoomSearchTableViewCell::LiveRoomSearchTableViewCell(const QString &reuseIdentifier)
    : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    const roomrow::RowFrame row = roomrow::buildRow(this, kRowHeight, 12);
    strip_ = row.strip;
    face_ = row.cover;
    ui::View *c = contentView();
    video_ = new ui::ImageView(QRectF(85, 10, 32, 16));
    video_->setImage(ui::Image::named(QStringLiteral("mainpage_video")));
    c->addSubview(video_);
    roomName_ = roomrow::label(c, QRectF(85, 8, 175, 20), 15, QColor(50, 50, 50));
    owner_ = roomrow::label(c, QRectF(85, 31, 120, 16), 12, QColor(110, 110, 110));
    gender_ = new ui::ImageView(QRectF(209, 33, kBadge, kBadge));
    c->addSubview(gender_);
    count_ = roomrow::label(c, QRectF(250, 31, 62, 16), 11, QColor(150, 150, 150));
    count_->setTextAlignment(ui::TextAlignment::Right);
    roomID_ = roomrow::label(c, QRectF(85, 50, 110, 14), 10, QColor(150, 150, 150));
    welcome_ = roomrow::label(c, QRectF(85, 64, 227, 14), 10, QColor(170, 170, 170));
    lock_ = new ui::ImageView(QRectF(296, 10, 12, 14));
    lock_->setImage(ui::Image::named(QStringLiteral("mainpage_lock")));
    c->addSubview(lock_);
    sign_ = new ui::ImageView(QRectF(270, 10, 20, 14));
    c->addSubview(sign_);
}

void LiveRoomSearchTableViewCell::fill(const Room &room, int row, bool family, double ownerGap, double ownerX) {
    roomrow::loadPicture(face_, room.imgpathNormal, ui::Image::named(QStringLiteral("mainpage_default_room")));
    roomName_->setText(family ? room.familyName : room.name);

    // The owner line: the label as wide as its text, within what is left before the audience,
    // and the badge right after it at the measured gap.
    const SocketUser *owner = room.ownerUser.get();
    const QString ownerText = QStringLiteral("管理员: %1").arg(owner ? owner->name : QString());
    owner_->setText(ownerText);
    // With ownerX 85, a gap of 4 and the audience label at 250, 250 - 85 - 4 - 12 leaves 149 for
    // the text, so the badge ends at 250 at the latest. The floor of 0 keeps the width from going
    // negative.
    const double room_ = std::max(0.0, count_->x() - ownerX - ownerGap - kBadge);
    // The huge bounds measure the text unwrapped, and rounding up keeps a fraction of a point from
    // cutting the last glyph.
    const double width = std::min(room_, std::ceil(owner_->font().sizeOfText(ownerText, QSizeF(1e6, 1e6), 1).width()));
    const QRectF o = owner_->frame();
    owner_->setFrame(QRectF(ownerX, o.y(), width, o.height()));
    const QRectF g = gender_->frame();
    gender_->setFrame(QRectF(ownerX + width + ownerGap, g.y(), g.width(), g.height()));
    gender_->setImage(ui::Image::named(owner && owner->gender == 1 ? QStringLiteral("weibo_male_small")
                                                                   : QStringLiteral("weibo_female_small")));

    lock_->setHidden(!room.needPwd);
    if (room.isOnline) {
        sign_->setHidden(false);
        sign_->setAnimationImages({ui::Image::named(QStringLiteral("roomList_online_1")), ui::Image::named(QStringLiteral("roomList_online_2")),
                                   ui::Image::named(QStringLiteral("roomList_online_3"))});
        sign_->setAnimationDuration(0.4);
        sign_->setAnimationRepeatCount(0);
        sign_->setHighlighted(true);
        sign_->startAnimating();
    } else {
        // The last room in this cell may have left the animation running, so it is stopped as well
        // as hidden.
        sign_->stopAnimating();
        sign_->setHidden(true);
    }
    roomID_->setText(family ? room.familyMemberCount : QStringLiteral("ID：%1").arg(room.rid));
    count_->setText(QStringLiteral("%1人").arg(std::max(0, room.userCount)));
    welcome_->setText(room.welcome);
    strip_->setImage(ui::Image::named(roomrow::stripImageName(row)));

    const QRectF n = roomName_->frame();
    video_->setHidden(!room.allowVideo);
    // The video mark ends at 85 + 32 = 117, so the name starts at 120 beside it. Both cases set x
    // and width because a reused cell may hold the other layout.
    roomName_->setFrame(room.allowVideo ? QRectF(120, n.y(), 163, n.height()) : QRectF(85, n.y(), 175, n.height()));
}
