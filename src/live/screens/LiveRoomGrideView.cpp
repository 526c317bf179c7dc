#include "LiveRoomGrideView.h"

#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "Room.h"
#include "RoomRowParts.h"
#include "UIAsyncImageView.h"

#include <algorithm>

namespace {
const QString kDefaultCover = QStringLiteral("mainpage_default_room");
constexpr double kTextHeight = 16;
}

LiveRoomGrideView::LiveRoomGrideView(const QRectF &frame) : ui::View(frame) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Qt::white);
    cover_ = new UIAsyncImageView(QRectF(0, 0, w, h - 2 * kTextHeight - 4));
    cover_->setDefaultImage(ui::Image::named(kDefaultCover));
    cover_->setDefaultImage();
    cover_->m_pImageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    cover_->m_pImageView()->setClipsToBounds(true);
    addSubview(cover_);
    lock_ = new ui::ImageView(QRectF(w - 16, 4, 12, 14));
    lock_->setImage(ui::Image::named(QStringLiteral("mainpage_lock")));
    lock_->setUserInteractionEnabled(false);
    lock_->setHidden(true);
    addSubview(lock_);
    name_ = roomrow::label(this, QRectF(3, h - 2 * kTextHeight - 2, w - 6, kTextHeight), 12, QColor(60, 60, 60));
    count_ = roomrow::label(this, QRectF(3, h - kTextHeight - 1, w - 6, kTextHeight), 10, QColor(150, 150, 150));
}

void LiveRoomGrideView::fill(const std::shared_ptr<Room> &room) {
    room_ = room;
    setHidden(!room);
    if (!room) {
        cover_->setUrl(QString());
        return;
    }
    // The picture is cropped to the tile's aspect; a cover that fails keeps the default.
    cover_->setImageLoadStype(UIAsyncImageView::StyleCropTop);
    roomrow::loadPicture(cover_, room->imgpathNormal, ui::Image::named(kDefaultCover));
    name_->setText(room->name);
    count_->setText(QStringLiteral("%1人").arg(std::max(0, room->userCount)));
    lock_->setHidden(!room->needPwd);
}
