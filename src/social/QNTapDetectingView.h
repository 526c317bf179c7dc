#pragma once
// QNTapDetectingView: a view that reports the taps ending on it (by their count) to its delegate
// and passes the touch on as any view does.

#include "View.h"

class QNTapDetectingViewDelegate;

class QNTapDetectingView : public ui::View {
    Q_OBJECT
public:
    explicit QNTapDetectingView(const QRectF &frame = QRectF());
    // Not owned; the page that sets it owns this view.
    void setTapDelegate(QNTapDetectingViewDelegate *delegate) { tapDelegate_ = delegate; }
    void touchesEnded(const ui::Touch &touch) override;

private:
    QNTapDetectingViewDelegate *tapDelegate_ = nullptr;
};
