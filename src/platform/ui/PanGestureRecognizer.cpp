/*
 * Follows the touch in window coordinates and converts to a view's when asked, so one drag can be
 * read in several views. The first touch resets the origin and the speed, moves update the speed
 * and then the state, and the release decides whether the speed still counts.
 */
#include "PanGestureRecognizer.h"

#include "View.h"

#include <QLineF>

namespace ui {

// Maps both points and subtracts, so the view's position cancels out and its scale and rotation
// remain: 10 window points read as 5 in a view scaled by 2.
static QPointF mapDelta(const View *view, const QPointF &a, const QPointF &b) {
    if (!view)
        return b - a;
    const QTransform inv = view->transformToWindow().inverted();
    return inv.map(b) - inv.map(a);
}

QPointF PanGestureRecognizer::translationInView(const View *view) const {
    return mapDelta(view, origin_, touch_.windowLocation());
}

void PanGestureRecognizer::setTranslation(const QPointF &translation, const View *view) {
    // Moves the origin so that the current location reads as `translation`.
    const QPointF now = touch_.windowLocation();
    const QTransform t = view ? view->transformToWindow() : QTransform();
    const QPointF nowLocal = t.inverted().map(now);
    origin_ = t.map(nowLocal - translation);
}

QPointF PanGestureRecognizer::velocityInView(const View *view) const {
    return mapDelta(view, QPointF(0, 0), velocity_);
}

void PanGestureRecognizer::touchesBegan(const Touch &touch) {
    GestureRecognizer::touchesBegan(touch);
    origin_ = touch.windowLocation();
    prevLocation_ = touch.windowLocation();
    prevTime_ = touch.timestamp();
    velocity_ = {};
}

void PanGestureRecognizer::touchesMoved(const Touch &touch) {
    GestureRecognizer::touchesMoved(touch);
    const double dt = touch.timestamp() - prevTime_;
    // Samples closer together than this are not divided by a tiny time; the previous point stays,
    // so the next sample covers their movement too.
    if (dt > 0.0005) {
        const QPointF v = (touch.windowLocation() - prevLocation_) / dt;
        // Smooths out jitter: from rest, a steady 100 points per second reads 70 after one sample
        // and 91 after two.
        velocity_ = velocity_ * 0.3 + v * 0.7;
        prevTime_ = touch.timestamp();
        prevLocation_ = touch.windowLocation();
    }
    if (state() == Possible) {
        if (QLineF(startLocation_, touch.windowLocation()).length() >= 10) {
            if (beginTest && !beginTest(mapDelta(view(), startLocation_, touch.windowLocation()))) {
                fail();
                return;
            }
            // Measuring starts again here, so the content does not jump by the distance spent on
            // recognition.
            origin_ = touch.windowLocation();
            setState(Began);
        }
    } else if (state() == Began || state() == Changed) {
        setState(Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touch &touch) {
    GestureRecognizer::touchesEnded(touch);
    // A finger that rested before lifting leaves no speed, so the release is not taken for a
    // flick.
    if (touch.timestamp() - prevTime_ > 0.1)
        velocity_ = {};
    if (state() == Began || state() == Changed)
        setState(Ended);
    else
        fail();
}

}  // namespace ui
