/*
 * Picks one picture out of the still, highlighted and animation images and paints it where the
 * content mode puts it. drawRect() takes the place from rectForContentMode(), tries the pre-masked
 * drawing for a rounded view, and otherwise clips and draws. The animation works through frame_
 * alone: a timer moves it on and asks for a redraw, and -1 hands the drawing back to the still
 * images.
 */
#include "ImageView.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace ui {

ImageView::ImageView(const QRectF &frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(const Image &image) : View(QRectF(QPointF(0, 0), image.size())) {
    setUserInteractionEnabled(false);
    image_ = image;
}

void ImageView::setImage(const Image &image) {
    image_ = image;
    update();
}

QSizeF ImageView::sizeThatFits(const QSizeF &) const { return image_.size(); }

QRectF ImageView::rectForContentMode(ContentMode mode, const QSizeF &is, const QRectF &b) {
    // An image without area would divide by zero in the scales below, so it gets the whole bounds.
    if (is.isEmpty())
        return b;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200x100 image in 100x100 bounds has sx 0.5 and sy 1: fit takes 0.5 and gives 100x50 at
        // y 25, fill takes 1 and gives 200x100 at x -50, which drawRect() then clips.
        const double sx = b.width() / is.width(), sy = b.height() / is.height();
        const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const QSizeF sz(is.width() * s, is.height() * s);
        return QRectF(b.center().x() - sz.width() / 2, b.center().y() - sz.height() / 2, sz.width(), sz.height());
    }
    default: break;
    }
    // The remaining modes keep the image's own size. They start centred, and the switch moves just
    // the axes its mode names: 40x20 in 100x100 starts at (30, 40), and Top changes only y, to 0.
    double x = b.center().x() - is.width() / 2, y = b.center().y() - is.height() / 2;
    switch (mode) {
    case ContentMode::Top: y = b.top(); break;
    case ContentMode::Bottom: y = b.bottom() - is.height(); break;
    case ContentMode::Left: x = b.left(); break;
    case ContentMode::Right: x = b.right() - is.width(); break;
    case ContentMode::TopLeft: x = b.left(); y = b.top(); break;
    case ContentMode::TopRight: x = b.right() - is.width(); y = b.top(); break;
    case ContentMode::BottomLeft: x = b.left(); y = b.bottom() - is.height(); break;
    case ContentMode::BottomRight: x = b.right() - is.width(); y = b.bottom() - is.height(); break;
    default: break;
    }
    return QRectF(QPointF(x, y), is);
}

// A rounded picture that clips (a round face in a list) is drawn from pixels masked once rather
// than under a clip path each frame; the shadow a layer draws outside the corners still needs the
// scene's clip.
bool ImageView::roundsOwnDrawing() const { return layer()->shadowOpacity() <= 0; }

void ImageView::drawRect(QPainter *painter, const QRectF &rect) {
    Image img = image_;
    // An animation frame wins over the highlight. The range check also covers a shorter list set
    // while the timer runs: the still images show until the next tick.
    if (frame_ >= 0 && frame_ < frames_.size())
        img = frames_[frame_];
    else if (highlighted_ && !highlightedImage_.isNull())
        img = highlightedImage_;
    if (img.isNull())
        return;
    const QRectF target = img.isStretchable() ? rect : rectForContentMode(contentMode(), img.size(), rect);
    const bool rounded = (flags() & ItemClipsChildrenToShape) && layer()->cornerRadius() > 0;
    const QPainterPath outline = rounded ? shape() : QPainterPath();
    // The darkening below fills the whole target, corners included, so it needs the real clip and
    // cannot follow drawInside().
    if (rounded && !darkened_ && img.drawInside(painter, target, rect, outline))
        return;
    painter->save();
    // Without rounding, only modes that can reach past the bounds are clipped. The test goes by
    // the order of ContentMode, so a new mode's place in that enum decides whether it is clipped
    // here.
    if (rounded)
        painter->setClipPath(outline, Qt::IntersectClip);
    else if (contentMode() == ContentMode::ScaleAspectFill || contentMode() >= ContentMode::Center)
        painter->setClipRect(rect, Qt::IntersectClip);
    img.draw(painter, target);
    if (darkened_) {
        // SourceAtop keeps the destination's alpha, so fully transparent pixels stay transparent
        // under the black.
        painter->setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter->fillRect(target, QColor(0, 0, 0, 100));
    }
    painter->restore();
}

void ImageView::startAnimating() {
    if (frames_.isEmpty())
        return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] {
            ++frame_;
            if (frame_ >= frames_.size()) {
                ++played_;
                // A count of 2 stops at the end of the second pass; 0 or less never stops by
                // itself.
                if (repeat_ > 0 && played_ >= repeat_) {
                    stopAnimating();
                    return;
                }
                frame_ = 0;
            }
            update();
        });
    }
    // Without a duration the frames run at 30 a second. The interval is worked out only here, so a
    // duration set later counts from the next start: 4 frames in 1 second tick every 250 ms.
    const double total = frameDuration_ > 0 ? frameDuration_ : frames_.size() / 30.0;
    frame_ = 0;
    played_ = 0;
    timer_->start(std::max(1, int(total * 1000 / frames_.size())));
    update();
}

void ImageView::stopAnimating() {
    if (timer_)
        timer_->stop();
    frame_ = -1;
    update();
}

bool ImageView::isAnimating() const { return timer_ && timer_->isActive(); }

}  // namespace ui
