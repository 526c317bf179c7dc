/*
 * Scrolls by moving the origin of the view's own bounds. Drags, slides, direct steps and zooms all
 * end in the one-argument setContentOffset, which asks for layout and tells the delegate. One
 * animation at a time, kept in offsetAnim_, moves the offset, and a new slide or a drag stops it
 * first. A drag remembers where it began, follows the finger, and on release picks a target to
 * slide to. Zooming scales the view the delegate names and sets the content size to match.
 */
#include "ScrollView.h"

#include "Animator.h"
#include "PanGestureRecognizer.h"
#include "ScrollViewDelegate.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

ScrollView::ScrollView(const QRectF &frame) : View(frame) {
    setClipsToBounds(true);
    pan_ = new PanGestureRecognizer(this, [this](GestureRecognizer *) { handlePan(); });
    // Decides whether a movement is this view's to take. When one axis scrolls, the movement must
    // lean along it, ties included: a vertical list refuses (8, 7) and takes (7, 8).
    pan_->beginTest = [this](const QPointF &d) {
        if (!scrollEnabled_)
            return false;
        const bool x = canScrollX(), y = canScrollY();
        if (x && y)
            return true;
        if (y)
            return std::abs(d.y()) >= std::abs(d.x());
        if (x)
            return std::abs(d.x()) >= std::abs(d.y());
        return false;
    };
    addGestureRecognizer(pan_);
}

// The animation is a child object, deleted by the base destructor after this class's members are
// gone, so it is stopped while they still exist.
ScrollView::~ScrollView() { stopOffsetAnimation(); }

ScrollViewDelegate *ScrollView::delegate() const {
    return delegate_;
}

void ScrollView::setDelegate(ScrollViewDelegate *d) {
    delegate_ = d;
}

bool ScrollView::canCancelContentTouches() const { return pan_->cancelsTouchesInView(); }
void ScrollView::setCanCancelContentTouches(bool c) { pan_->setCancelsTouchesInView(c); }

// Changes the range but not the offset, which stays where it is until something moves it.
void ScrollView::setContentSize(const QSizeF &size) {
    contentSize_ = size;
    update();
}

void ScrollView::setContentInset(const EdgeInsets &inset) {
    inset_ = inset;
}

// Insets widen the range: a top inset of 64 lets the content rest at y -64.
QPointF ScrollView::minimumOffset() const { return QPointF(-inset_.left, -inset_.top); }

// Content 1000 high in a view 400 high, without insets, stops at 600. Content smaller than the
// view would give a maximum below the minimum; the outer max makes them equal, which clampOffset
// needs for std::clamp.
QPointF ScrollView::maximumOffset() const {
    const double mx = std::max(-inset_.left, contentSize_.width() + inset_.right - width());
    const double my = std::max(-inset_.top, contentSize_.height() + inset_.bottom - height());
    return QPointF(mx, my);
}

// With its bounce flag set, an axis can be dragged even when the content fits.
bool ScrollView::canScrollX() const { return bounceH_ || contentSize_.width() + inset_.left + inset_.right > width(); }
bool ScrollView::canScrollY() const { return bounceV_ || contentSize_.height() + inset_.top + inset_.bottom > height(); }

QPointF ScrollView::clampOffset(const QPointF &p) const {
    const QPointF lo = minimumOffset(), hi = maximumOffset();
    return QPointF(std::clamp(p.x(), lo.x(), hi.x()), std::clamp(p.y(), lo.y(), hi.y()));
}

// In a range of 0 to 600, a wanted 640 shows as 620 and -50 as -25.
QPointF ScrollView::rubberBand(const QPointF &p) const {
    const QPointF c = clampOffset(p);
    if (!bounces_)
        return c;
    // Past an edge the content follows the finger at half speed.
    return QPointF(c.x() + (p.x() - c.x()) / 2, c.y() + (p.y() - c.y()) / 2);
}

// Leaves a running animation alone, because the animation calls this for its own steps. The early
// return keeps the delegate from being told of a move that did not happen, and ends the recursion
// when it sets the same offset again from its callback.
void ScrollView::setContentOffset(const QPointF &offset) {
    if (offset == contentOffset())
        return;
    setBounds(QRectF(offset, bounds().size()));
    setNeedsLayout();
    didScroll();
}

// A jump stops the running slide first, or its next step would undo the move. A caller that asked
// for animation gets the end callback even when animations are instant, so code waiting for it
// still goes on.
void ScrollView::setContentOffset(const QPointF &offset, bool animated) {
    if (!animated || Animator::instant()) {
        stopOffsetAnimation();
        setContentOffset(offset);
        if (animated)
            if (auto *d = delegate())
                d->scrollViewDidEndScrollingAnimation(this);
        return;
    }
    animateOffset(offset, 0.3, false);
}

void ScrollView::setContentOffsetLinearly(const QPointF &offset, double duration) {
    animateOffset(offset, duration, false, true);
}

void ScrollView::setContentOffsetEased(const QPointF &offset, double duration) { animateOffset(offset, duration, false); }

void ScrollView::didScroll() {
    update();
    if (auto *d = delegate())
        d->scrollViewDidScroll(this);
}

void ScrollView::stopOffsetAnimation() {
    // Forget the animation before stopping it: stopped on its last step it still says it finished,
    // and whatever that runs (a delegate moving the offset) must find no animation to stop again.
    if (QVariantAnimation *anim = offsetAnim_) {
        offsetAnim_ = nullptr;
        anim->stop();
        anim->deleteLater();
    }
    decelerating_ = false;
}

// Replaces whatever slide is running. `deceleration` picks the ease-out curve and which delegate
// call marks the end; that call is made on an instant jump too.
void ScrollView::animateOffset(const QPointF &target, double duration, bool deceleration, bool linear) {
    stopOffsetAnimation();
    if (Animator::instant() || duration <= 0) {
        setContentOffset(target);
        if (deceleration) {
            if (auto *d = delegate())
                d->scrollViewDidEndDecelerating(this);
        } else if (auto *d = delegate()) {
            d->scrollViewDidEndScrollingAnimation(this);
        }
        return;
    }
    // Set after stopOffsetAnimation, which clears it.
    decelerating_ = deceleration;
    const QPointF from = contentOffset();
    offsetAnim_ = new QVariantAnimation(this);
    offsetAnim_->setStartValue(0.0);
    offsetAnim_->setEndValue(1.0);
    offsetAnim_->setDuration(int(duration * 1000));
    offsetAnim_->setEasingCurve(linear ? QEasingCurve::Linear : deceleration ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad);
    // The value is the eased fraction of the way: from 100 to 300, 0.25 gives 150.
    connect(offsetAnim_, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant &v) {
        const double t = v.toDouble();
        setContentOffset(from + (target - from) * t);
    });
    QVariantAnimation *anim = offsetAnim_;
    connect(offsetAnim_, &QVariantAnimation::finished, this, [this, anim, target, deceleration] {
        // An animation already stopped or replaced may still report its end; it must not touch the
        // state of the one that followed.
        if (offsetAnim_ != anim)
            return;
        // Cleared before the delegate is called, so a new slide started from the callback does not
        // find this one still in place.
        offsetAnim_ = nullptr;
        anim->deleteLater();
        setContentOffset(target);
        decelerating_ = false;
        if (auto *d = delegate()) {
            if (deceleration)
                d->scrollViewDidEndDecelerating(this);
            else
                d->scrollViewDidEndScrollingAnimation(this);
        }
    });
    offsetAnim_->start();
}

void ScrollView::handlePan() {
    switch (pan_->state()) {
    case GestureRecognizer::Began:
        // Stopping before reading the offset lets content caught in mid-slide be dragged from
        // where it is.
        stopOffsetAnimation();
        dragging_ = true;
        dragStart_ = contentOffset();
        if (auto *d = delegate())
            d->scrollViewWillBeginDragging(this);
        break;
    case GestureRecognizer::Changed: {
        QPointF t = pan_->translationInView(this);
        if (!canScrollX())
            t.setX(0);
        if (!canScrollY())
            t.setY(0);
        // Counted from the start of the drag, not from the last step, so the halving past an edge
        // does not add up and a returning finger brings the content back the same way.
        setContentOffset(rubberBand(dragStart_ - t));
        break;
    }
    case GestureRecognizer::Ended:
    case GestureRecognizer::Cancelled: {
        // A cancelled drag settles like a finished one, so the content is not left hanging past an
        // edge.
        dragging_ = false;
        QPointF v = pan_->velocityInView(this);
        if (!canScrollX())
            v.setX(0);
        if (!canScrollY())
            v.setY(0);
        const QPointF now = contentOffset();
        QPointF target;
        // The page step divides by the view's size, so an empty view takes the other branch.
        if (paging_ && width() > 0 && height() > 0) {
            // One page at most, in the direction of the flick or to the nearest page.
            auto page = [](double offset, double size, double start, double vel) {
                // With pages 320 wide, a drag from 320 let go at 400 rounds back to page 1; a
                // forward flick faster than 200 goes to page 2, at 640.
                const double startPage = std::round(start / size);
                double p = std::round(offset / size);
                if (vel < -200) p = std::min(p, startPage - 1);
                else if (vel > 200) p = std::max(p, startPage + 1);
                p = std::clamp(p, startPage - 1, startPage + 1);
                return p * size;
            };
            // The speed is negated because the offset grows as the finger moves left or up.
            target = QPointF(page(now.x(), width(), dragStart_.x(), -v.x()), page(now.y(), height(), dragStart_.y(), -v.y()));
            target = clampOffset(target);
        } else {
            const double tau = 0.325;
            // A finger speed of -1000 carries the offset 325 points further, as far as the range
            // allows.
            target = clampOffset(now - v * tau);
            // Let go at -30 with that same flick, the sum would be 295, but the content returns to
            // 0 instead.
            if (clampOffset(now) != now)
                target = clampOffset(now);   // back from a bounce
        }
        // When this is false no deceleration calls follow, so for the delegate the end of the drag
        // is the end of the scroll.
        const bool moves = (target - now).manhattanLength() > 0.5;
        if (auto *d = delegate())
            d->scrollViewDidEndDragging(this, moves);
        if (moves) {
            if (auto *d = delegate())
                d->scrollViewWillBeginDecelerating(this);
            const double dist = std::hypot(target.x() - now.x(), target.y() - now.y());
            // Longer slides take longer: 400 points take 0.75 seconds, and from 1000 points on it
            // is 1.5.
            animateOffset(target, paging_ ? 0.3 : std::clamp(dist / 800.0 + 0.25, 0.3, 1.5), true);
        }
        break;
    }
    default:
        break;
    }
}

// Moves at once and without bouncing, then reports a finished drag with no slide to follow. The
// report is made even when the offset was already at the edge.
void ScrollView::scrollBy(const QPointF &delta) {
    if (!scrollEnabled_)
        return;
    QPointF d = delta;
    if (!canScrollX()) d.setX(0);
    if (!canScrollY()) d.setY(0);
    if (d.isNull())
        return;
    setContentOffset(clampOffset(contentOffset() + d));
    if (auto *dl = delegate()) {
        dl->scrollViewDidEndDragging(this, false);
    }
}

// Moves no further than needed: with 0 to 400 visible, a rect from 450 to 500 gives offset 100.
// The top and left edges are tested first, so they win when a rect sticks out on both sides.
void ScrollView::scrollRectToVisible(const QRectF &rect, bool animated) {
    QPointF o = contentOffset();
    const QRectF visible(o, bounds().size());
    if (rect.top() < visible.top()) o.setY(rect.top());
    else if (rect.bottom() > visible.bottom()) o.setY(rect.bottom() - height());
    if (rect.left() < visible.left()) o.setX(rect.left());
    else if (rect.right() > visible.right()) o.setX(rect.right() - width());
    setContentOffset(clampOffset(o), animated);
}

// Null when the zoom limits leave no room, which keeps a pinch from starting.
View *ScrollView::zoomableView() const {
    ScrollViewDelegate *d = delegate();
    return d && maxZoom_ > minZoom_ ? d->viewForZoomingInScrollView(const_cast<ScrollView *>(this)) : nullptr;
}

// Zooms around the middle of what is visible, given as a content point.
void ScrollView::setZoomScale(double scale, bool animated) {
    zoomTo(scale, contentOffset() + QPointF(width() / 2, height() / 2), nullptr, animated, true);
}

void ScrollView::zoomToRect(const QRectF &rect, bool animated) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The smaller ratio makes the whole rect fit: 100 x 50 in a 320 x 480 view gives 3.2, not 9.6,
    // before the limits apply.
    const double scale = std::clamp(std::min(width() / rect.width(), height() / rect.height()), minZoom_,
                                    std::max(minZoom_, maxZoom_));
    // The rect is in unscaled coordinates: a centre of (200, 300) at scale 2 lies at (400, 600),
    // so a 320 x 480 view needs offset (240, 360).
    const QPointF offset = rect.center() * scale - QPointF(width() / 2, height() / 2);
    zoomTo(scale, QPointF(), &offset, animated, true);
}

// The common path of all zooms. A given `offset` takes the place of the anchor; `ends` is false
// during a pinch, whose end pinchEnded reports.
void ScrollView::zoomTo(double scale, const QPointF &anchor, const QPointF *offset, bool animated, bool ends) {
    scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
    ScrollViewDelegate *d = delegate();
    View *z = d ? d->viewForZoomingInScrollView(this) : nullptr;
    // What the view shows now may differ from zoom_ when its owner reset its transform.
    const QTransform now = z ? z->transform() : QTransform();
    const double before = z && now.m11() > 0 ? now.m11() : zoom_;
    // Kept even when there is no view to zoom; in that case nothing else changes and the delegate
    // is not told.
    zoom_ = scale;
    if (!z)
        return;
    const QSizeF size = z->bounds().size() * scale;
    // Has to come before clampOffset below, which takes its range from the content size.
    setContentSize(size);
    // The content point under the anchor stays under it.
    const QPointF target = clampOffset(offset ? *offset : anchor / before * scale - (anchor - contentOffset()));
    auto apply = [z, scale, size, target, this] {
        z->setTransform(QTransform::fromScale(scale, scale));
        z->setCenter(QPointF(size.width() / 2, size.height() / 2));
        setContentOffset(target);
    };
    // An animated zoom ends later, when either view may be gone: without the scroll view nothing
    // is reported, and a zoomed view that has gone reaches the delegate as null.
    QPointer<ScrollView> self(this);
    QPointer<View> zoomed(z);
    auto ended = [self, zoomed, scale](bool) {
        if (self)
            if (auto *dl = self->delegate())
                dl->scrollViewDidEndZooming(self, zoomed, scale);
    };
    if (animated && !Animator::instant()) {
        // A slide still running would pull the offset away from the zoom's target.
        stopOffsetAnimation();
        View::animate(0.3, apply, ends ? std::function<void(bool)>(ended) : std::function<void(bool)>());
        if (auto *dl = delegate())
            dl->scrollViewDidZoom(this);
        return;
    }
    apply();
    if (auto *dl = delegate())
        dl->scrollViewDidZoom(this);
    if (ends)
        ended(true);
}

// Has to come first: pinchChanged and pinchEnded do nothing until zooming_ is set here.
void ScrollView::pinchBegan() {
    View *z = zoomableView();
    if (!z || zooming_)
        return;
    stopOffsetAnimation();
    zooming_ = true;
    if (auto *d = delegate())
        d->scrollViewWillBeginZooming(this, z);
}

void ScrollView::pinchChanged(double factor, const QPointF &center) {
    if (!zooming_ || factor <= 0)
        return;
    // The factor is relative to the previous call, since zoom_ already holds that result: two
    // calls with 1.1 make 1.21 times the scale, within the limits.
    zoomTo(zoom_ * factor, center, nullptr, false, false);
}

void ScrollView::pinchEnded() {
    if (!zooming_)
        return;
    zooming_ = false;
    if (auto *d = delegate())
        d->scrollViewDidEndZooming(this, d->viewForZoomingInScrollView(this), zoom_);
}

void ScrollView::drawRect(QPainter *painter, const QRectF &rect) {
    // Thin indicators while the content moves.
    if (!(dragging_ || decelerating_))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor c(0, 0, 0, 110);
    if (showsV_ && contentSize_.height() > height()) {
        // The length shows the visible share: 400 of 1600 points gives 100, and long content still
        // gets 20.
        const double h = std::max(20.0, height() * height() / contentSize_.height());
        // Halfway through the scroll that 100-point indicator sits 150 below the top. The clamp
        // holds it at the end during a bounce, and the max avoids dividing by almost nothing.
        const double y = rect.top() + (height() - h) * std::clamp(contentOffset().y() / std::max(1.0, contentSize_.height() - height()), 0.0, 1.0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c);
        painter->drawRoundedRect(QRectF(rect.right() - 4, y, 2.5, h), 1.25, 1.25);
    }
    painter->restore();
}

}  // namespace ui
