/*
 * Lays out one row and fills it from either a room or a live user. Both fill methods reduce their
 * source to the same two steps, fillOwner for the name with its badges and fillRoomLine for the
 * rest, and differ in the picture and its default. Cells are reused, so each fill sets every part
 * again.
 */
#include "LiveRoomFriendTableViewCell.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "LiveUser.h"
#include "MyUIImageView.h"
#include "Room.h"
#include "RoomRowParts.h"
#include "SocketUser.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kOwnerX = 86;
constexpr double kBadgeGap = 4;
}  // namespace

LiveRoomFriendTableViewCell::LiveRoomFriendTableViewCell(const QString &reuseIdentifier)
    : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    const roomrow::RowFrame row = roomrow::buildRow(this, kRowHeight, 14);
    strip_ = row.strip;
    face_ = row.cover;
    ui::View *c = contentView();
    owner_ = roomrow::label(c, QRectF(kOwnerX, 10, 100, 20), 15, QColor(50, 50, 50));
    // With the label starting 100 pt wide, the gender badge begins at 190 and the level badge at
    // 206. fillOwner only shifts them, so these places must match the label's first width.
    gender_ = new ui::ImageView(QRectF(kOwnerX + 100 + kBadgeGap, 14, 12, 12));
    c->addSubview(gender_);
    level_ = new UIAsyncImageView(QRectF(kOwnerX + 100 + 2 * kBadgeGap + 12, 12, 28, 16));
    level_->setUserInteractionEnabled(false);
    c->addSubview(level_);
    roomName_ = roomrow::label(c, QRectF(kOwnerX, 34, 180, 18), 13, QColor(110, 110, 110));
    count_ = roomrow::label(c, QRectF(kOwnerX, 55, 120, 16), 11, QColor(150, 150, 150));
    lock_ = new ui::ImageView(QRectF(290, 33, 12, 14));
    lock_->setImage(ui::Image::named(QStringLiteral("mainpage_lock")));
    c->addSubview(lock_);
}

void LiveRoomFriendTableViewCell::fillOwner(const QString &name, int gender, const QString &levelUrl) {
    // The badges follow the text: the label takes the text's width (at most 180 pt) and both
    // badges move by the change of that width.
    const QRectF before = owner_->frame();
    // Rounded up so that the label is not a fraction narrower than its text. A 60.3 pt name gives
    // 61: from the first width of 100 the badges move by -39, to 151 and 167.
    const double width = std::min(kMaxOwnerWidth, std::ceil(owner_->font().sizeOfText(name, QSizeF(1e6, 1e6), 1).width()));
    owner_->setText(name);
    owner_->setFrame(QRectF(before.x(), before.y(), width, before.height()));
    const double dx = width - before.width();
    // The casts give the two different pointer types one common type for the list.
    for (ui::View *badge : {static_cast<ui::View *>(gender_), static_cast<ui::View *>(level_)})
        badge->setFrame(badge->frame().translated(dx, 0));
    // Any value but 1 shows the female icon, including the 0 passed for a room without an owner.
    gender_->setImage(ui::Image::named(gender == 1 ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
    level_->setHidden(levelUrl.isEmpty());
    roomrow::loadPicture(level_, levelUrl, ui::Image());
}

void LiveRoomFriendTableViewCell::fillRoomLine(const QString &name, int userCount, bool needPwd, int row) {
    roomName_->setText(name);
    // A negative count is shown as 0.
    count_->setText(QStringLiteral("%1人").arg(std::max(0, userCount)));
    lock_->setHidden(!needPwd);
    strip_->setImage(ui::Image::named(roomrow::stripImageName(row)));
}

void LiveRoomFriendTableViewCell::fillWithUser(const LiveUser &user, int row) {
    fillOwner(user.name, user.gender, user.levelImageUrl);
    roomrow::loadPicture(face_, user.face, ui::Image::named(QStringLiteral("avatar_default")));
    // A user without a room gets an empty room name, a count of 0 and no lock.
    const Room *room = user.room.get();
    fillRoomLine(room ? room->name : QString(), room ? room->userCount : 0, room && room->needPwd, row);
}

void LiveRoomFriendTableViewCell::fillWithRoom(const Room &room, int row) {
    const SocketUser *owner = room.ownerUser.get();
    fillOwner(owner ? owner->name : QString(), owner ? owner->gender : 0,
              owner ? SocketUser::getLevelImageUrl(owner->level) : QString());
    roomrow::loadPicture(face_, room.imgpathNormal, ui::Image::named(QStringLiteral("mainpage_default_room")));
    fillRoomLine(room.name, room.userCount, room.needPwd, row);
}
