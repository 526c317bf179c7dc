#pragma once
// Recognizes a drag: Began once the finger has moved 10 points, Changed on every move, Ended on
// release. Translation and velocity are reported in a view's coordinates.

#include "GestureRecognizer.h"

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    bool isContinuous() const override { return true; }
    QPointF translationInView(const View *view) const;
    void setTranslation(const QPointF &translation, const View *view);
    QPointF velocityInView(const View *view) const;   // points per second
    // Lets a subclass (the scroll view's) refuse to begin for a given movement.
    std::function<bool(const QPointF &deltaInView)> beginTest;

    void touchesBegan(const Touch &touch) override;
    void touchesMoved(const Touch &touch) override;
    void touchesEnded(const Touch &touch) override;

private:
    QPointF origin_;            // window point the translation is measured from
    QPointF velocity_;          // window points per second
    double prevTime_ = 0;
    QPointF prevLocation_;
};

}  // namespace ui
