/*
 * Turns the tap count of an ended touch into one of three delegate calls; a count of four or more
 * reports nothing.
 */
#include "QNTapDetectingImageView.h"

#include "QNTapDetectingImageViewDelegate.h"
#include "Touch.h"

QNTapDetectingImageView::QNTapDetectingImageView(const QRectF &frame) : ui::ImageView(frame) { setUserInteractionEnabled(true); }

void QNTapDetectingImageView::touchesEnded(const ui::Touch &touch) {
    if (tapDelegate_) {
        switch (touch.tapCount()) {
        case 1: tapDelegate_->imageViewSingleTapDetected(this, touch); break;
        case 2: tapDelegate_->imageViewDoubleTapDetected(this, touch); break;
        case 3: tapDelegate_->imageViewTripleTapDetected(this, touch); break;
        default: break;
        }
    }
    // Runs with or without a delegate, so the base class still gets the touch.
    ui::ImageView::touchesEnded(touch);
}
