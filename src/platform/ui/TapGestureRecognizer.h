#pragma once
// Recognizes one or more quick taps that stay within 10 points.

#include "GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    void touchesBegan(const Touch &touch) override;
    void touchesMoved(const Touch &touch) override;
    void touchesEnded(const Touch &touch) override;

private:
    int taps_ = 1;
};

}  // namespace ui
