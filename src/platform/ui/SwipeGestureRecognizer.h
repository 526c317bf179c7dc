#pragma once
// Recognizes a quick stroke of at least 50 points in one of the allowed directions.

#include "GestureRecognizer.h"

namespace ui {

class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    using GestureRecognizer::GestureRecognizer;
    unsigned direction() const { return direction_; }
    void setDirection(unsigned d) { direction_ = d; }
    void touchesMoved(const Touch &touch) override;
    void touchesEnded(const Touch &touch) override;

private:
    unsigned direction_ = Right;
};

}  // namespace ui
