/*
 * Runs the stored callback from the destructor, unless disarm() cleared it.
 */
#include "ScreenRootView.h"

ScreenRootView::ScreenRootView(const QRectF &frame, std::function<void()> going) : ui::View(frame), going_(std::move(going)) {}

ScreenRootView::~ScreenRootView() {
    if (going_)
        going_();
}
