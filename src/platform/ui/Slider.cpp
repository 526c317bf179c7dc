/*
 * Maps between a value and the thumb's place in both directions: thumbRect turns the value into a
 * rectangle, and follow turns a touch into a value. Tracking calls follow from the first touch on,
 * so a press away from the thumb moves it there at once. changed_ is cleared when tracking begins
 * and records any new value, so a slider that is not continuous sends value changed once at the
 * end, and only if the value moved.
 */
#include "Slider.h"

#include <QPainter>

#include <algorithm>

namespace ui {

Slider::Slider(const QRectF &frame) : Control(frame) {}

void Slider::setValue(double v, bool) {
    // std::clamp needs its low bound not above its high one, which may fail while the limits are
    // set one after the other. With a minimum of 5 and a maximum of 1 the value becomes 5.
    value_ = std::clamp(v, min_, std::max(min_, max_));
    update();
}

void Slider::setThumbImage(const Image &image, unsigned state) {
    // Images for other states are ignored.
    if (state == ControlStateNormal)
        thumb_ = image;
    update();
}

QRectF Slider::trackRect() const {
    const QRectF b = bounds();
    return QRectF(b.left() + 2, b.center().y() - 2, b.width() - 4, 4);
}

QRectF Slider::thumbRect() const {
    const QSizeF ts = thumb_.isNull() ? QSizeF(23, 23) : thumb_.size();
    const QRectF b = bounds();
    // The thumb travels the width less its own, so it stays inside at both ends. At 123 points
    // with the 23-point knob the span is 100, and 0.25 between 0 and 1 puts its left edge at 25.
    const double span = b.width() - ts.width();
    // Equal limits would divide by zero; the thumb then rests at the left.
    const double f = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    return QRectF(b.left() + span * f, b.center().y() - ts.height() / 2, ts.width(), ts.height());
}

void Slider::follow(const Touch &touch) {
    const QSizeF ts = thumbRect().size();
    // At least 1, so a thumb as wide as the slider does not cause a division by zero.
    const double span = std::max(1.0, width() - ts.width());
    // Taking off half the thumb puts its centre under the finger: at 123 points wide, x = 61.5
    // gives 50 / 100, the middle value.
    const double x = touch.locationInView(this).x() - bounds().left() - ts.width() / 2;
    const double v = min_ + std::clamp(x / span, 0.0, 1.0) * (max_ - min_);
    if (v != value_) {
        setValue(v);
        changed_ = true;
        if (continuous_)
            sendActionsForControlEvents(ControlEventValueChanged);
    }
}

bool Slider::beginTracking(const Touch &touch) {
    changed_ = false;
    follow(touch);
    return true;
}

bool Slider::continueTracking(const Touch &touch) {
    follow(touch);
    return true;
}

void Slider::endTracking(const Touch &) {
    if (!continuous_ && changed_)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::drawRect(QPainter *p, const QRectF &) {
    const QRectF track = trackRect();
    const QRectF thumb = thumbRect();
    // The two track parts meet under the thumb's centre, and the thumb is drawn last to cover the
    // join.
    const double split = thumb.center().x();
    // A track picture keeps its own height, centred on the track (it carries its bar where it
    // drew it); squeezed into the drawn track's 4 points a tall picture's bar would vanish.
    auto strip = [&](const Image &image, double from, double to) {
        const double h = image.isNull() ? track.height() : std::min(image.size().height(), bounds().height());
        return QRectF(from, track.center().y() - h / 2, to - from, h);
    };
    const QRectF left = strip(minTrack_, track.left(), split);
    const QRectF right = strip(maxTrack_, split, track.right());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (!maxTrack_.isNull()) maxTrack_.draw(p, right); else p->fillRect(right, maxColor_);
    if (!minTrack_.isNull()) minTrack_.draw(p, left); else p->fillRect(left, minColor_);
    if (!thumb_.isNull()) {
        thumb_.draw(p, thumb);
    } else {
        p->setPen(QPen(QColor(190, 190, 190), 0.5));
        p->setBrush(Qt::white);
        p->drawEllipse(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p->restore();
}

}  // namespace ui
