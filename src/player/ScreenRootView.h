#pragma once
// The root view of a screen whose replies, timers and notifications may outlive its views (the
// window or the navigation stack can take the views away first): it tells its screen as soon as
// it starts to go, before its subviews are deleted, so the screen stops touching them.

#include "View.h"

#include <functional>

class ScreenRootView : public ui::View {
    Q_OBJECT
public:
    ScreenRootView(const QRectF &frame, std::function<void()> going);
    ~ScreenRootView() override;
    // The screen is going first: the view no longer tells it anything.
    void disarm() { going_ = nullptr; }

private:
    std::function<void()> going_;
};
