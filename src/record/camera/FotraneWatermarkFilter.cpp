/*
 * Scales each frame into one rectangle of an otherwise transparent picture of the same size.
 * process takes a copy of the position under the lock and paints without holding it, so a
 * setPosition during painting counts from the next frame.
 */
#include "FotraneWatermarkFilter.h"

#include <QPainter>

#include <cmath>

FotraneWatermarkFilter::FotraneWatermarkFilter() : ImageFilter(1) {}

QRectF FotraneWatermarkFilter::position() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return position_;
}

void FotraneWatermarkFilter::setPosition(const QRectF &position) {
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = position;
}

QRect FotraneWatermarkFilter::pixelRect(const QRectF &p, QSize size) {
    // Device y grows upwards: the rectangle's bottom edge is at y, its top at y + height.
    const int left = int(std::lround(p.x() * size.width()));
    const int right = int(std::lround((p.x() + p.width()) * size.width()));
    const int top = int(std::lround((1.0 - p.y() - p.height()) * size.height()));
    const int bottom = int(std::lround((1.0 - p.y()) * size.height()));
    // QRect's corner points are inclusive, hence the - 1: position (0.5, 0, 0.5, 0.25) on 480 x
    // 640 covers columns 240 to 479 and rows 480 to 639, the lower right.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage FotraneWatermarkFilter::process(const QImage &frame) {
    QImage out(frame.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRect target = pixelRect(position(), frame.size());
    // A width or height that rounds to zero makes the rectangle invalid, and the output stays
    // fully transparent.
    if (target.isValid()) {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, frame);
    }
    return out;
}
