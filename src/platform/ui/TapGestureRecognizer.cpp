/*
 * Fails the gesture as soon as the touch drifts too far, and judges the tap count only when it
 * ends.
 */
#include "TapGestureRecognizer.h"

#include <QLineF>

namespace ui {

void TapGestureRecognizer::touchesBegan(const Touch &touch) { GestureRecognizer::touchesBegan(touch); }

void TapGestureRecognizer::touchesMoved(const Touch &touch) {
    GestureRecognizer::touchesMoved(touch);
    if (QLineF(startLocation_, touch.windowLocation()).length() > 10)
        fail();
}

void TapGestureRecognizer::touchesEnded(const Touch &touch) {
    GestureRecognizer::touchesEnded(touch);
    // With taps_ at 2, tap counts 2 and 4 are recognized, while 1 and 3 fail.
    if (state() == Possible && touch.tapCount() >= taps_ && (taps_ == 1 || touch.tapCount() % taps_ == 0))
        setState(Recognized);
    else
        fail();
}

}  // namespace ui
