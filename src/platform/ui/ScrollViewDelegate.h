/*
 * Gives each callback an empty or permissive body, so a delegate overrides just the ones it needs.
 * The scroll view passed first lets one delegate serve several views.
 */
#pragma once
// What a scroll view tells its delegate. Every call is optional.

#include <QPointF>

namespace ui {

class ScrollView;
class View;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView *) {}
    virtual void scrollViewWillBeginDragging(ScrollView *) {}
    virtual void scrollViewDidEndDragging(ScrollView *, bool /*decelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView *) {}
    virtual void scrollViewDidEndDecelerating(ScrollView *) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView *) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView *) { return true; }
    // The nullptr default names no view to zoom, so zooming stays off until a delegate returns
    // one.
    virtual View *viewForZoomingInScrollView(ScrollView *) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView *, View *) {}
    virtual void scrollViewDidZoom(ScrollView *) {}
    virtual void scrollViewDidEndZooming(ScrollView *, View *, double /*scale*/) {}
};

}  // namespace ui
