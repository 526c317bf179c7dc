/*
 * A repeating timer polls the player, and a changed frame is kept and a repaint requested;
 * painting uses only the kept frame and never asks the player.
 */
#include "MoviePlayerView.h"

#include "MoviePlayer.h"

#include <QImage>
#include <QPainter>

namespace ui {

namespace {
constexpr double kRefresh = 1.0 / 60;
}

MoviePlayerView::MoviePlayerView(media::MoviePlayer *player, const QRectF &frame) : View(frame) {
    setBackgroundColor(Qt::black);
    setPlayer(player);
    timer_.start(this, kRefresh, true, [this] {
        if (!isHidden() && window()) refresh();
    });
}

// The timer's callback captures this, so it must not outlive the view.
MoviePlayerView::~MoviePlayerView() { timer_.invalidate(); }

void MoviePlayerView::setPlayer(media::MoviePlayer *player) {
    player_ = player;
    frame_.reset();
    setNeedsDisplay();
}

void MoviePlayerView::refresh() {
    std::shared_ptr<const media::VideoFrame> f = player_ ? player_->currentFrame() : nullptr;
    // Comparing pointers is enough: holding frame_ keeps its address from being reused by a newer
    // picture.
    if (f == frame_) return;
    frame_ = std::move(f);
    setNeedsDisplay();
}

void MoviePlayerView::drawRect(QPainter *painter, const QRectF &rect) {
    View::drawRect(painter, rect);
    if (!frame_ || frame_->width <= 0 || frame_->height <= 0) return;
    // The QImage wraps the pixels without copying; frame_ keeps them alive while drawing.
    const QImage image(reinterpret_cast<const uchar *>(frame_->pixels.data()), frame_->width, frame_->height,
                       frame_->width * 4, QImage::Format_RGB32);
    const QRectF b = bounds();
    QSizeF size(frame_->width, frame_->height);
    // A 1920 x 1080 frame in 800 x 600 bounds becomes 800 x 450, placed 75 down.
    size.scale(b.size(), Qt::KeepAspectRatio);
    const QRectF target(b.x() + (b.width() - size.width()) / 2, b.y() + (b.height() - size.height()) / 2, size.width(),
                        size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    ++painted_;
}

}  // namespace ui
