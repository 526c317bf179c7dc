#include "LiveRoomGrideView.h"

#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "Room.h"
#include "RoomCoverCache.h"
#include "RoomRowParts.h"
#include "UIAsyncImageView.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
const QString kDefaultCover = QStringLiteral("mainpage_default_room");
constexpr double kTextHeight = 16;
}

LiveRoomGrideView::LiveRoomGrideView(const QRectF &frame) : ui::View(frame) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Qt::white);
    // Whole pixels wide (a third of the row is not), so a finished cover is drawn as a plain copy
    // of its pixels rather than resampled every frame.
    const double coverW = std::floor(w * 2) / 2;
    cover_ = new UIAsyncImageView(QRectF(0, 0, coverW, h - 2 * kTextHeight - 4));
    // Covers come finished to the tile's size (RoomCoverCache): shown as they are.
    cover_->setImageLoadStype(0);
    cover_->setDefaultImage(RoomCoverCache::placeholder(kDefaultCover, cover_->bounds().size()));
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

LiveRoomGrideView::~LiveRoomGrideView() { RoomCoverCache::cancel(coverLoad_); }

void LiveRoomGrideView::fill(const std::shared_ptr<Room> &room) {
    room_ = room;
    setHidden(!room);
    showCover(room ? room->imgpathNormal : QString());
    if (!room)
        return;
    name_->setText(room->name);
    count_->setText(QStringLiteral("%1人").arg(std::max(0, room->userCount)));
    lock_->setHidden(!room->needPwd);
}

void LiveRoomGrideView::showCover(const QString &url) {
    // A reused tile forgets the cover it was waiting for.
    RoomCoverCache::cancel(coverLoad_);
    coverLoad_ = 0;
    cover_->setUrl(url);
    const QSizeF size = cover_->bounds().size();
    const ui::Image ready = RoomCoverCache::find(url, size);
    if (!ready.isNull()) {
        cover_->setImage(ready);
        return;
    }
    // The default until the room's own cover is ready; a cover that fails keeps it.
    cover_->setImage(ui::Image());
    cover_->setDefaultImage();
    if (url.isEmpty())
        return;
    QPointer<LiveRoomGrideView> self(this);
    coverLoad_ = RoomCoverCache::load(url, size, this, [self, url](const ui::Image &image) {
        if (!self || self->cover_->url() != url)
            return;
        self->coverLoad_ = 0;
        self->cover_->setImage(image);
    });
}
