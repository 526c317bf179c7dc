/*
 * Turns a touch's stored window positions into a view's own coordinates by inverting that view's
 * transform to the window; a null view gets the window position unchanged.
 */
#include "Touch.h"

#include "View.h"
#include "Window.h"

namespace ui {

View *Touch::view() const { return static_cast<View *>(view_.data()); }
Window *Touch::window() const { return static_cast<Window *>(window_.data()); }

QPointF Touch::locationInView(const View *view) const {
    return view ? view->transformToWindow().inverted().map(location_) : location_;
}

QPointF Touch::previousLocationInView(const View *view) const {
    return view ? view->transformToWindow().inverted().map(previous_) : previous_;
}

}  // namespace ui
