/*
 * Sorts ended touches by tap count into the delegate's single, double and triple tap calls,
 * ignoring higher counts.
 */
#include "QNTapDetectingView.h"

#include "QNTapDetectingViewDelegate.h"
#include "Touch.h"

QNTapDetectingView::QNTapDetectingView(const QRectF &frame) : ui::View(frame) { setUserInteractionEnabled(true); }

void QNTapDetectingView::touchesEnded(const ui::Touch &touch) {
    if (tapDelegate_) {
        switch (touch.tapCount()) {
        case 1: tapDelegate_->viewSingleTapDetected(this, touch); break;
        case 2: tapDelegate_->viewDoubleTapDetected(this, touch); break;
        case 3: tapDelegate_->viewTripleTapDetected(this, touch); break;
        default: break;
        }
    }
    // Outside the delegate test, so a view without a delegate still handles its touch.
    ui::View::touchesEnded(touch);
}
