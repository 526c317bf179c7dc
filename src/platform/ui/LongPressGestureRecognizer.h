#pragma once
// Recognizes a finger held still (within 10 points) for minimumPressDuration seconds; then
// reports Began, Changed on moves and Ended on release.

#include "GestureRecognizer.h"

class QTimer;

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration() const { return duration_; }
    void setMinimumPressDuration(double s) { duration_ = s; }
    bool isContinuous() const override { return true; }
    void touchesBegan(const Touch &touch) override;
    void touchesMoved(const Touch &touch) override;
    void touchesEnded(const Touch &touch) override;
    void touchesCancelled(const Touch &touch) override;
    void reset() override;

private:
    double duration_ = 0.5;
    QTimer *timer_ = nullptr;
};

}  // namespace ui
