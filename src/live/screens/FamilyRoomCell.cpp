/*
 * Builds every subview once in the constructor and then only rewrites their contents for each
 * room, so one cell can serve many rows. cellForRoom sets lock, texts, video mark and name
 * position in both directions, which is what keeps a recycled row from showing its previous room's
 * state. The strip image and the shadow's visibility are left for the table to set, as they depend
 * on the row's place.
 */
#include "FamilyRoomCell.h"

#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "Room.h"
#include "RoomRowParts.h"
#include "UIAsyncImageView.h"

#include <algorithm>

FamilyRoomCell::FamilyRoomCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    const roomrow::RowFrame row = roomrow::buildRow(this, kRowHeight, 14);
    strip_ = row.strip;
    cover_ = row.cover;
    ui::View *c = contentView();
    video_ = new ui::ImageView(QRectF(86, 12, 32, 16));
    video_->setImage(ui::Image::named(QStringLiteral("mainpage_video")));
    c->addSubview(video_);
    name_ = roomrow::label(c, QRectF(86, 10, 180, 20), 15, QColor(50, 50, 50));
    count_ = roomrow::label(c, QRectF(86, 34, 120, 16), 12, QColor(150, 150, 150));
    welcome_ = roomrow::label(c, QRectF(86, 54, 220, 16), 11, QColor(170, 170, 170));
    lock_ = new ui::ImageView(QRectF(296, 12, 12, 14));
    lock_->setImage(ui::Image::named(QStringLiteral("mainpage_lock")));
    c->addSubview(lock_);
    shadow_ = new ui::ImageView(QRectF(0, kRowHeight - 4, 320, 4));
    shadow_->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    shadow_->setHidden(true);
    c->addSubview(shadow_);
}

void FamilyRoomCell::cellForRoom(const Room &room) {
    cover_->enableHighlight(false);
    roomrow::loadPicture(cover_, room.imgpathNormal, ui::Image::named(QStringLiteral("mainpage_default_room")));
    lock_->setHidden(!room.needPwd);
    name_->setText(room.familyName);
    // A negative count is shown as zero: -3 gives "0人".
    count_->setText(QStringLiteral("%1人").arg(std::max(0, room.userCount)));
    welcome_->setText(room.welcome);
    video_->setHidden(!room.canVideo);
    // The video mark spans x 86 to 118, so a name at 120 clears it by 2 points. Without video the
    // name goes back to 86.
    const QRectF n = name_->frame();
    name_->setFrame(QRectF(room.canVideo ? 120 : 86, n.y(), n.width(), n.height()));
}
