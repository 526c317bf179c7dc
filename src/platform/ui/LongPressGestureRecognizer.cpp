/*
 * A single-shot timer decides when the press counts: touchesBegan starts it, and too long a move,
 * a release, a cancel or a reset stops it, so Began comes only from the timer's callback.
 */
#include "LongPressGestureRecognizer.h"

#include <QLineF>
#include <QTimer>

namespace ui {

void LongPressGestureRecognizer::touchesBegan(const Touch &touch) {
    GestureRecognizer::touchesBegan(touch);
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] {
            if (state() == Possible)
                setState(Began);
        });
    }
    // Calling start() on a running timer restarts the wait; the default 0.5 seconds becomes 500
    // ms.
    timer_->start(int(duration_ * 1000));
}

void LongPressGestureRecognizer::touchesMoved(const Touch &touch) {
    GestureRecognizer::touchesMoved(touch);
    if (state() == Possible) {
        // The limit is strict: a shift of (6, 8) is exactly 10 long and keeps waiting, while (8,
        // 8) is about 11.3 and fails.
        if (QLineF(startLocation_, touch.windowLocation()).length() > 10) {
            timer_->stop();
            fail();
        }
    } else if (state() == Began || state() == Changed) {
        setState(Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const Touch &touch) {
    GestureRecognizer::touchesEnded(touch);
    if (timer_)
        timer_->stop();
    if (state() == Began || state() == Changed)
        setState(Ended);
    else
        fail();
}

void LongPressGestureRecognizer::touchesCancelled(const Touch &touch) {
    if (timer_)
        timer_->stop();
    GestureRecognizer::touchesCancelled(touch);
}

void LongPressGestureRecognizer::reset() {
    if (timer_)
        timer_->stop();
    GestureRecognizer::reset();
}

}  // namespace ui
