#pragma once
// QNTapDetectingImageView: an image view that takes touches and reports the taps ending on it
// (by their count) to its delegate, then passes the touch on.

#include "ImageView.h"

class QNTapDetectingImageViewDelegate;

class QNTapDetectingImageView : public ui::ImageView {
    Q_OBJECT
public:
    explicit QNTapDetectingImageView(const QRectF &frame = QRectF());
    // Not owned; the page that sets it owns this view.
    void setTapDelegate(QNTapDetectingImageViewDelegate *delegate) { tapDelegate_ = delegate; }
    void touchesEnded(const ui::Touch &touch) override;

private:
    QNTapDetectingImageViewDelegate *tapDelegate_ = nullptr;
};
