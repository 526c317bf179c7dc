#pragma once
// ui::ScrollView: a view whose bounds origin is the content offset. Dragging (its own pan
// recognizer) moves the content, with rubber-band bounce past the edges, deceleration after a
// flick, paging one page at a time and zooming of the delegate's view. The delegate hears every
// scroll, the end of a drag and the end of deceleration. While a drag starts, the touch is taken
// from the view under the finger (touchesCancelled), as canCancelContentTouches says.
// Offsets are driven frame by frame (didScroll on each), and complete at once in instant mode.

#include "View.h"
#include "WeakRef.h"

class QVariantAnimation;

namespace ui {

class ScrollViewDelegate;
class PanGestureRecognizer;

class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(const QRectF &frame = QRectF());
    ~ScrollView() override;

    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF &size);
    QPointF contentOffset() const { return bounds().topLeft(); }
    void setContentOffset(const QPointF &offset);
    void setContentOffset(const QPointF &offset, bool animated);
    // Moves the content to `offset` over `duration` seconds at an even pace (a linear animation
    // block around a plain offset change).
    void setContentOffsetLinearly(const QPointF &offset, double duration);
    // Moves the content to `offset` over `duration` seconds, easing in and out.
    void setContentOffsetEased(const QPointF &offset, double duration);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets &inset);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInset_; }
    void setScrollIndicatorInsets(const EdgeInsets &i) { indicatorInset_ = i; }
    void scrollRectToVisible(const QRectF &rect, bool animated);
    // The offsets the content may rest at.
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return bounceV_; }
    void setAlwaysBounceVertical(bool b) { bounceV_ = b; }
    bool alwaysBounceHorizontal() const { return bounceH_; }
    void setAlwaysBounceHorizontal(bool b) { bounceH_ = b; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; }
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; }
    bool canCancelContentTouches() const;
    void setCanCancelContentTouches(bool c);
    bool delaysContentTouches() const { return delays_; }
    void setDelaysContentTouches(bool d) { delays_ = d; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }
    double decelerationRate() const { return deceleration_; }
    void setDecelerationRate(double r) { deceleration_ = r; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return dragging_; }

    // Zooming scales the delegate's viewForZoomingInScrollView (kept at the content's top-left)
    // between the minimum and maximum scale; the content size follows it. setZoomScale keeps
    // the middle of what shows in place; zoomToRect makes a rectangle of the zoomed view (in
    // its own, unscaled coordinates) fill the scroll view. A pinch zooms about the point between
    // the fingers: the window feeds it from a pinch gesture, a touchpad pinch or Ctrl and the
    // wheel. The delegate hears scrollViewDidZoom on each change and scrollViewDidEndZooming at
    // the end of each zoom (after the animation when animated).
    double zoomScale() const { return zoom_; }
    void setZoomScale(double scale, bool animated = false);
    void zoomToRect(const QRectF &rect, bool animated);
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double s) { minZoom_ = s; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double s) { maxZoom_ = s; }
    bool isZooming() const { return zooming_; }
    // The delegate's view for zooming when the scales leave room to zoom, else nullptr.
    View *zoomableView() const;
    // A pinch: the factor multiplies the scale so far; the centre is in own coordinates.
    void pinchBegan();
    void pinchChanged(double factor, const QPointF &center);
    void pinchEnded();

    ScrollViewDelegate *delegate() const;
    void setDelegate(ScrollViewDelegate *delegate);   // weak when a QObject
    PanGestureRecognizer *panGestureRecognizer() const { return pan_; }

    // Mouse wheel: scrolls by the given points (the window host sends wheel turns here).
    void scrollBy(const QPointF &delta);
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    // Subclasses (tables) hear every offset change before the delegate.
    virtual void didScroll();

private:
    void handlePan();
    void animateOffset(const QPointF &target, double duration, bool deceleration, bool linear = false);
    void stopOffsetAnimation();
    // Scales the zoom view to `scale` with the content under `anchor` (own coordinates) staying
    // under it, or with `offset` as the new content offset when one is given.
    void zoomTo(double scale, const QPointF &anchor, const QPointF *offset, bool animated, bool ends);
    QPointF clampOffset(const QPointF &p) const;
    QPointF rubberBand(const QPointF &p) const;
    bool canScrollX() const;
    bool canScrollY() const;

    QSizeF contentSize_;
    EdgeInsets inset_, indicatorInset_;
    bool paging_ = false, bounces_ = true, bounceV_ = false, bounceH_ = false, scrollEnabled_ = true;
    bool showsH_ = true, showsV_ = true, delays_ = true, scrollsToTop_ = true;
    bool dragging_ = false, decelerating_ = false, zooming_ = false;
    double deceleration_ = 0.998;
    double zoom_ = 1.0, minZoom_ = 1.0, maxZoom_ = 1.0;
    QPointF dragStart_;
    PanGestureRecognizer *pan_ = nullptr;
    QVariantAnimation *offsetAnim_ = nullptr;
    WeakRef<ScrollViewDelegate> delegate_;
};

}  // namespace ui
