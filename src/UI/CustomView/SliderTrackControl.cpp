/*
 * Maps a value to a thumb position and a finger position back to a value. Each tracking step goes
 * through moveTo, which stores the result with setValue and reports it; setValue alone sends no
 * action, so changes made by code stay silent. thumbRect derives the position from the value each
 * time, so drawing needs no stored position.
 */
#include "SliderTrackControl.h"

#include <QPainter>

#include <algorithm>

SliderTrackControl::SliderTrackControl(const QRectF &frame) : ui::Control(frame) {}

void SliderTrackControl::setValue(double v, bool) {
    // The ends are sorted because std::clamp needs low <= high, and setting a minimum of 5 while
    // the maximum is still 1 reverses them for a while.
    value_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    update();
}

void SliderTrackControl::setThumbImage(const ui::Image &image, unsigned) {
    thumb_ = image;
    update();
}

QSizeF SliderTrackControl::thumbSize() const { return thumb_.isNull() ? QSizeF(23, 23) : thumb_.size(); }

QRectF SliderTrackControl::thumbRect() const {
    const QSizeF t = thumbSize();
    const double range = max_ - min_;
    const double f = range != 0 ? (value_ - min_) / range : 0;
    // The thumb's left edge travels over the width less the thumb: 123 wide with a 23 thumb and a
    // value of 0.25 in 0..1 gives x = 25.
    const double x = f * (width() - t.width());
    return QRectF(x, (height() - t.height()) / 2, t.width(), t.height());
}

void SliderTrackControl::drawRect(QPainter *painter, const QRectF &) {
    const QRectF thumb = thumbRect();
    const double trackH = std::min(9.0, height());
    const double y = (height() - trackH) / 2;
    if (!minTrack_.isNull())
        minTrack_.draw(painter, QRectF(0, y, thumb.center().x(), trackH));
    if (!maxTrack_.isNull())
        maxTrack_.draw(painter, QRectF(thumb.center().x(), y, width() - thumb.center().x(), trackH));
    if (!thumb_.isNull()) {
        thumb_.draw(painter, thumb);
    } else {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0, 0, 0, 60), 0.5));
        painter->setBrush(Qt::white);
        painter->drawEllipse(thumb.adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

void SliderTrackControl::moveTo(const QPointF &p) {
    const double t = thumbSize().width();
    const double span = width() - t;
    // The inverse of thumbRect, with the finger at the thumb's centre: x 36.5 gives (36.5 - 11.5)
    // / 100 = 0.25. Without room to travel the minimum is taken.
    const double f = span > 0 ? std::clamp((p.x() - t / 2) / span, 0.0, 1.0) : 0;
    const double before = value_;
    setValue(min_ + f * (max_ - min_));
    if (continuous_ && value_ != before)
        sendActionsForControlEvents(ui::ControlEventValueChanged);
}

bool SliderTrackControl::beginTracking(const ui::Touch &touch) {
    moveTo(touch.locationInView(this));
    return true;
}

bool SliderTrackControl::continueTracking(const ui::Touch &touch) {
    moveTo(touch.locationInView(this));
    return true;
}

void SliderTrackControl::endTracking(const ui::Touch &) {
    if (!continuous_)
        sendActionsForControlEvents(ui::ControlEventValueChanged);
}
