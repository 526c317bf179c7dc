/*
 * Judges a stroke by its distance from the start and decides once it is long and straight enough:
 * recognized if that direction is allowed, failed if not.
 */
#include "SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesMoved(const Touch &touch) {
    GestureRecognizer::touchesMoved(touch);
    if (state() != Possible)
        return;
    const QPointF d = touch.windowLocation() - startLocation_;
    const double ax = std::abs(d.x()), ay = std::abs(d.y());
    unsigned dir = 0;
    // 60 across and 20 down is horizontal, as 20 < 30; 60 and 40 fits neither axis, so the stroke
    // stays undecided.
    if (ax >= 50 && ay < ax / 2)
        dir = d.x() > 0 ? Right : Left;
    else if (ay >= 50 && ax < ay / 2)
        dir = d.y() > 0 ? Down : Up;
    if (dir && (dir & direction_))
        setState(Recognized);
    else if (dir)
        fail();
}

void SwipeGestureRecognizer::touchesEnded(const Touch &touch) {
    GestureRecognizer::touchesEnded(touch);
    fail();
}

}  // namespace ui
