#pragma once
// What a tap-detecting view reports: a single, double or triple tap ending on it. Every call is
// optional.

namespace ui {
class Touch;
class View;
}  // namespace ui

class QNTapDetectingViewDelegate {
public:
    virtual ~QNTapDetectingViewDelegate() = default;
    virtual void viewSingleTapDetected(ui::View *, const ui::Touch &) {}
    virtual void viewDoubleTapDetected(ui::View *, const ui::Touch &) {}
    virtual void viewTripleTapDetected(ui::View *, const ui::Touch &) {}
};
