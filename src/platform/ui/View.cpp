/*
 * Builds a tree of views on graphics items, with layout, drawing, touches and animation. The
 * subviews_ list is the order of the tree and is mirrored into item parents and z values.
 * Animatable properties exist twice: setters change the model value at once, while the
 * presentation value is what gets painted, and modelChanged either records the change with the
 * current Animator or copies it straight through. Layout is put off: setNeedsLayout queues a view
 * and flushLayouts runs the queue from a timer or on demand. Hit testing reads the model values,
 * and unhandled touches climb from view to superview until a controller takes them.
 */
#include "View.h"

#include "Animator.h"
#include "GestureRecognizer.h"
#include "OwnedViews.h"
#include "ViewController.h"
#include "Window.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

#include <algorithm>

namespace ui {
namespace {

// Views waiting for layoutSubviews; one pass per turn of the event loop.
QList<QPointer<View>> &pendingLayouts() {
    // The pointers are weak because a view may be deleted while it waits; its entry then turns
    // null and flushLayouts skips it.
    static QList<QPointer<View>> l;
    return l;
}
bool g_layoutScheduled = false;

int depthOf(const View *v) {
    int d = 0;
    for (const View *p = v->superview(); p; p = p->superview())
        ++d;
    return d;
}

}  // namespace

// The presentation values are set directly, not through modelChanged, so a view made inside an
// animation block does not animate into being. A frame of (10, 20, 100, 50) gives bounds (0, 0,
// 100, 50) and centre (60, 45).
View::View(const QRectF &frame) {
    setFlag(ItemUsesExtendedStyleOption, false);
    bounds_ = QRectF(0, 0, frame.width(), frame.height());
    center_ = frame.center();
    presBounds_ = bounds_;
    presCenter_ = center_;
    applyItemGeometry();
}

View::~View() {
    // From here on no holder owns this view: its holder no longer counts it as held.
    OwnedViews::viewGone(this);
    // This must run while superview_ is still set, since window() finds the window by climbing
    // those links.
    if (superview_)
        if (Window *w = window())
            w->forgetFirstResponder(this);
    // Children go first, while this is still a whole view. A child a holder owns (a bar's button
    // shown here) is only lent this place: it is taken off and left to its holder. The list is
    // read afresh for each child, as a child going may take a sibling with it (a bar deleting the
    // buttons it holds, wherever they show).
    while (!subviews_.isEmpty()) {
        View *v = subviews_.first();
        if (OwnedViews::isHeld(v))
            v->detach();
        else
            delete v;
        subviews_.removeOne(v);   // already gone from the list; only the address is compared
    }
    // Attached recognizers belong to the view and go with it.
    qDeleteAll(recognizers_);
    recognizers_.clear();
    // Leaving the parent's list here keeps the parent from reaching a dead view, whichever of the
    // two is deleted first.
    if (superview_) {
        superview_->subviews_.removeOne(this);
        superview_ = nullptr;
    }
    if (QGraphicsItem::parentItem())
        setParentItem(nullptr);
}

// ---------------------------------------------------------------- hierarchy

void View::insertSubview(View *view, int index) {
    // A view that is already a child here is only reordered: the move hooks, the window change and
    // the new layout are for views that come from elsewhere.
    if (!view || view == this)
        return;
    // Read before any link changes, because afterwards window() would already give the new window.
    Window *oldWindow = view->window();
    if (view->superview_ == this) {
        subviews_.removeOne(view);
    } else {
        view->willMoveToSuperview(this);
        if (view->superview_) {
            view->superview_->willRemoveSubview(view);
            view->superview_->subviews_.removeOne(view);
        }
    }
    // The limit is taken after the view has left the list, which may be one shorter than when the
    // caller worked out the index.
    index = std::clamp(index, 0, int(subviews_.size()));
    subviews_.insert(index, view);
    // Has to be noted before the next line overwrites superview_, or every insertion would look
    // like a reorder.
    const bool moved = view->superview_ != this;
    view->superview_ = this;
    if (view->parentItem() != this)
        view->setParentItem(this);
    applyZOrder();
    if (moved) {
        Window *newWindow = window();
        if (oldWindow != newWindow)
            view->propagateWindow(oldWindow, newWindow);
        view->didMoveToSuperview();
        didAddSubview(view);
        setNeedsLayout();
    }
}

// For a view already here the index allows for its own removal: adding A again to [A, B, C] asks
// for 2, the end of the remaining [B, C].
void View::addSubview(View *view) { insertSubview(view, subviews_.size() + (view && view->superview_ == this ? -1 : 0)); }

void View::insertSubviewAbove(View *view, View *sibling) {
    int i = subviews_.indexOf(sibling);
    // Without the sibling in the list there is nothing to be above, so the view goes on top.
    if (i < 0)
        return addSubview(view);
    // The index must fit the list as it is once the view has been taken out. Moving A above B in
    // [A, B, C]: i goes from 1 to 0, A is inserted at 1, and the result is [B, A, C].
    if (view && view->superview_ == this && subviews_.indexOf(view) < i)
        --i;
    insertSubview(view, i + 1);
}

void View::insertSubviewBelow(View *view, View *sibling) {
    int i = subviews_.indexOf(sibling);
    // A missing sibling puts the view on top here as well, not at the back.
    if (i < 0)
        return addSubview(view);
    if (view && view->superview_ == this && subviews_.indexOf(view) < i)
        --i;
    insertSubview(view, i);
}

// Unlinks the view without deleting it, so the caller has to keep or delete it. The two "will"
// hooks run while the view is still linked; the window hooks and didMoveToSuperview run once it is
// off, when window() no longer finds the old window.
void View::detach() {
    if (!superview_)
        return;
    Window *oldWindow = window();
    superview_->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    superview_->subviews_.removeOne(this);
    superview_ = nullptr;
    // Clearing the parent item alone would leave the view in the scene as a top-level item, still
    // painted; removeItem takes it out of both.
    if (scene())
        scene()->removeItem(this);
    else
        setParentItem(nullptr);
    if (oldWindow)
        propagateWindow(oldWindow, nullptr);
    didMoveToSuperview();
}

void View::removeFromSuperview() { detach(); }

// Deletion waits for the event loop, so a view can remove itself from within one of its own
// handlers.
void View::removeFromSuperviewAndDelete() {
    detach();
    deleteLater();
    setVisible(false);
}

// Each view gets willMoveToWindow before its subviews are visited and didMoveToWindow after them.
// The old window hears viewLeaving for the whole subtree, but only when there is no new window.
void View::propagateWindow(Window *oldWindow, Window *newWindow) {
    willMoveToWindow(newWindow);
    if (oldWindow && !newWindow)
        oldWindow->viewLeaving(this);
    for (View *v : subviews_)
        v->propagateWindow(oldWindow, newWindow);
    didMoveToWindow();
}

// A view that is not a child here is ignored: removeOne doubles as the test.
void View::bringSubviewToFront(View *view) {
    if (subviews_.removeOne(view)) {
        subviews_.append(view);
        applyZOrder();
    }
}

void View::sendSubviewToBack(View *view) {
    if (subviews_.removeOne(view)) {
        subviews_.prepend(view);
        applyZOrder();
    }
}

void View::exchangeSubviewAtIndex(int a, int b) {
    if (a < 0 || b < 0 || a >= subviews_.size() || b >= subviews_.size())
        return;
    subviews_.swapItemsAt(a, b);
    applyZOrder();
}

// The z value equals the list index, so the scene's painting order and the backwards walk in
// hitTest agree on what is in front. It has to run after each change to the order.
void View::applyZOrder() {
    for (int i = 0; i < subviews_.size(); ++i)
        subviews_[i]->setZValue(i);
}

// A view counts as its own descendant, which lets endEditing work on the first responder itself; a
// null argument gives false.
bool View::isDescendantOfView(const View *view) const {
    for (const View *v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

// Searches depth first, starting with the view itself and then its subviews from back to front,
// and returns the first match.
View *View::viewWithTag(int tag) {
    if (tag_ == tag)
        return this;
    for (View *v : subviews_)
        if (View *f = v->viewWithTag(tag))
            return f;
    return nullptr;
}

// Climbs to the top of the tree and gives null unless that top is a Window; a window returns
// itself.
Window *View::window() const {
    const View *v = this;
    while (v->superview_)
        v = v->superview_;
    return qobject_cast<Window *>(const_cast<View *>(v));
}

// Only the hidden flags up the tree and the presence of a window count; a fully transparent view
// still passes.
bool View::isShowing() const {
    for (const View *v = this; v; v = v->superview_)
        if (v->hidden_)
            return false;
    return window() != nullptr;
}

// ---------------------------------------------------------------- geometry

QTransform View::transformToSuperview() const {
    // The bounds' centre goes to the origin, transform_ is applied there, and the result is placed
    // at center_, so scaling and rotation turn about the middle. With bounds (0, 0, 100, 50) and
    // centre (60, 45), point (0, 0) becomes (-50, -25) and then (10, 20).
    const QPointF bc = bounds_.center();
    return QTransform::fromTranslate(-bc.x(), -bc.y()) * transform_ * QTransform::fromTranslate(center_.x(), center_.y());
}

QTransform View::transformToWindow() const {
    // Stops below the root, whose own centre and transform are left out: window coordinates are
    // the root's bounds coordinates.
    QTransform t;
    for (const View *v = this; v && v->superview_; v = v->superview_)
        t = t * v->transformToSuperview();
    return t;
}

// Computed from bounds, centre and transform, never stored; for a rotated view it is the upright
// box around it.
QRectF View::frame() const { return transformToSuperview().mapRect(bounds_); }

// The bounds keep their origin, so moving or resizing a scrolled view does not lose its scroll
// position.
void View::setFrame(const QRectF &frame) {
    const QSizeF oldSize = bounds_.size();
    setCenter(frame.center());
    if (frame.size() != oldSize)
        setBounds(QRectF(bounds_.topLeft(), frame.size()));
}

void View::setOrigin(const QPointF &origin) { setFrame(QRectF(origin, frame().size())); }
void View::setSize(const QSizeF &size) { setFrame(QRectF(frame().topLeft(), size)); }

void View::setBounds(const QRectF &bounds) {
    if (bounds == bounds_)
        return;
    // The starting point is what is on the screen now, so a new animation picks up smoothly from
    // one that is still under way.
    const QVariant from = presentationValue(PropBounds);
    const QSizeF oldSize = bounds_.size();
    bounds_ = bounds;
    modelChanged(PropBounds, from);
    // A change of origin alone, as in scrolling, moves the content without resizing subviews or
    // asking for layout.
    if (oldSize != bounds.size())
        boundsSizeChanged(oldSize);
}

void View::setCenter(const QPointF &center) {
    // Inside an animation block even an unchanged centre is recorded, since the view shown may
    // still be on its way there from an earlier animation.
    if (center == center_ && !Animator::current())
        return;
    const QVariant from = presentationValue(PropCenter);
    center_ = center;
    modelChanged(PropCenter, from);
}

void View::setTransform(const QTransform &transform) {
    const QVariant from = presentationValue(PropTransform);
    transform_ = transform;
    modelChanged(PropTransform, from);
}

// The subviews are resized at once, inside the caller's animation block if there is one, so they
// animate along with this view; layoutSubviews comes later.
void View::boundsSizeChanged(const QSizeF &oldSize) {
    if (autoresizesSubviews_)
        resizeSubviews(oldSize);
    setNeedsLayout();
}

void View::resizeSubviews(const QSizeF &oldSize) {
    const double dw = bounds_.width() - oldSize.width();
    const double dh = bounds_.height() - oldSize.height();
    for (View *v : subviews_) {
        const unsigned m = v->autoresizing_;
        if (m == AutoresizingNone)
            continue;
        QRectF f = v->frame();
        // Each axis: the flexible parts share the change in proportion to their sizes.
        auto share = [](double delta, double total, bool fa, double a, bool fb, double b, bool fc, double c,
                        double &da, double &db, double &dc) {
            da = db = dc = 0;
            const int n = int(fa) + int(fb) + int(fc);
            if (n == 0)
                return;
            const double sum = (fa ? a : 0) + (fb ? b : 0) + (fc ? c : 0);
            // A child 200 wide with 50 on either side and both margins flexible, in a parent going
            // from 300 to 400: sum is 100, each margin gains 100 * 50 / 100 = 50, and the child
            // stays centred. When the flexible parts add up to nothing, proportions mean nothing
            // and the change is split evenly.
            if (sum > 0) {
                if (fa) da = delta * a / sum;
                if (fb) db = delta * b / sum;
                if (fc) dc = delta * c / sum;
            } else {
                if (fa) da = delta / n;
                if (fb) db = delta / n;
                if (fc) dc = delta / n;
            }
            (void)total;
        };
        double dl, dwid, dr, dt, dhei, db;
        share(dw, oldSize.width(), m & FlexibleLeftMargin, f.left(), m & FlexibleWidth, f.width(),
              m & FlexibleRightMargin, oldSize.width() - f.right(), dl, dwid, dr);
        share(dh, oldSize.height(), m & FlexibleTopMargin, f.top(), m & FlexibleHeight, f.height(),
              m & FlexibleBottomMargin, oldSize.height() - f.bottom(), dt, dhei, db);
        // A parent that shrinks a lot could push the size below zero, so it stops at 0.
        f = QRectF(f.left() + dl, f.top() + dt, std::max(0.0, f.width() + dwid), std::max(0.0, f.height() + dhei));
        v->setFrame(f);
    }
}

// The conversions go by way of window coordinates, which a null view stands for in all four.
QPointF View::convertPointToView(const QPointF &point, const View *view) const {
    const QPointF w = transformToWindow().map(point);
    return view ? view->transformToWindow().inverted().map(w) : w;
}

QPointF View::convertPointFromView(const QPointF &point, const View *view) const {
    const QPointF w = view ? view->transformToWindow().map(point) : point;
    return transformToWindow().inverted().map(w);
}

QRectF View::convertRectToView(const QRectF &rect, const View *view) const {
    // Mapping a rectangle gives the upright box around the result, so between rotated views it can
    // come out larger than the original.
    const QRectF w = transformToWindow().mapRect(rect);
    return view ? view->transformToWindow().inverted().mapRect(w) : w;
}

QRectF View::convertRectFromView(const QRectF &rect, const View *view) const {
    const QRectF w = view ? view->transformToWindow().mapRect(rect) : rect;
    return transformToWindow().inverted().mapRect(w);
}

// ---------------------------------------------------------------- appearance

void View::setBackgroundColor(const QColor &color) {
    const QVariant from = presentationValue(PropBackground);
    // An invalid colour means no background, stored as transparent so that paint can test its
    // alpha.
    background_ = color.isValid() ? color : QColor(Qt::transparent);
    modelChanged(PropBackground, from);
}

void View::setAlpha(double alpha) {
    const QVariant from = presentationValue(PropAlpha);
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    modelChanged(PropAlpha, from);
}

// Takes effect at once even in an animation block, as it does not go through modelChanged. The
// window hears only of this view, not of each subview hidden with it.
void View::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    setVisible(!hidden);
    if (hidden)
        if (Window *w = window())
            w->viewLeaving(this);
}

void View::setClipsToBounds(bool clips) {
    clips_ = clips;
    layerChanged();
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    update();
}

// Needed after a change to clipping or corners, to bring the item's flags in line. Clipping the
// view's own drawing is only asked for with rounded corners, and not where the view rounds its
// drawing itself.
void View::layerChanged() {
    const bool clip = clips_ || layer_.masksToBounds();
    setFlag(ItemClipsChildrenToShape, clip);
    setFlag(ItemClipsToShape, clip && layer_.cornerRadius() > 0 && !roundsOwnDrawing());
    update();
}

// ---------------------------------------------------------------- model and presentation

QVariant View::modelValue(int property) const {
    switch (property) {
    case PropCenter: return center_;
    case PropBounds: return bounds_;
    case PropTransform: return QVariant::fromValue(transform_);
    case PropAlpha: return alpha_;
    case PropBackground: return background_;
    }
    return {};
}

QVariant View::presentationValue(int property) const {
    switch (property) {
    case PropCenter: return presCenter_;
    case PropBounds: return presBounds_;
    case PropTransform: return QVariant::fromValue(presTransform_);
    // The shown alpha has no field of its own; it is the graphics item's opacity.
    case PropAlpha: return opacity();
    case PropBackground: return presBackground_;
    }
    return {};
}

// Changes only what is painted and leaves the model value alone, so an animation can run through
// its steps while getters already give the final value.
void View::setPresentation(int property, const QVariant &value) {
    switch (property) {
    case PropCenter:
        presCenter_ = value.toPointF();
        applyItemGeometry();
        break;
    case PropBounds:
        // The scene must be told before the outline changes, or its index would go stale and old
        // pixels could stay behind.
        prepareGeometryChange();
        presBounds_ = value.toRectF();
        applyItemGeometry();
        update();
        break;
    case PropTransform:
        presTransform_ = value.value<QTransform>();
        applyItemGeometry();
        break;
    case PropAlpha:
        setOpacity(value.toDouble());
        break;
    case PropBackground:
        presBackground_ = value.value<QColor>();
        update();
        break;
    }
}

// The same mapping as transformToSuperview, made from the presentation values, with the last
// translation given as the item's position.
void View::applyItemGeometry() {
    const QPointF bc = presBounds_.center();
    QGraphicsItem::setTransform(QTransform::fromTranslate(-bc.x(), -bc.y()) * presTransform_);
    setPos(presCenter_);
}

void View::setAnimationOwner(int property, Animator *owner) { owners_[property] = owner; }
Animator *View::animationOwner(int property) const { return owners_[property]; }

// Setters of animatable properties end here. In an animation block the change is only recorded and
// the presentation is left to the Animator. Outside one, an animation still running on the
// property is told to drop it first, so that it does not write over the new value.
void View::modelChanged(int property, const QVariant &from) {
    if (Animator *a = Animator::current()) {
        a->record(this, property, from, modelValue(property));
        return;
    }
    if (Animator *owner = owners_[property])
        owner->drop(this, property);
    setPresentation(property, modelValue(property));
}

// ---------------------------------------------------------------- layout and drawing

void View::setNeedsLayout() {
    // The flag keeps a view from being queued twice, and one timer serves all the requests made
    // before it fires.
    if (needsLayout_)
        return;
    needsLayout_ = true;
    pendingLayouts().append(this);
    if (!g_layoutScheduled) {
        g_layoutScheduled = true;
        QTimer::singleShot(0, [] { View::flushLayouts(); });
    }
}

void View::flushLayouts() {
    // Cleared before the work, so a request made during it can set a new timer. Layouts may ask
    // for further layouts; after eight rounds the rest waits for that timer, so two views that
    // keep invalidating each other cannot hang the program.
    g_layoutScheduled = false;
    for (int round = 0; round < 8 && !pendingLayouts().isEmpty(); ++round) {
        QList<QPointer<View>> list;
        list.swap(pendingLayouts());
        // Parents come first, as their layout sets the sizes their children lay out in; views of
        // equal depth keep the order in which they asked.
        std::stable_sort(list.begin(), list.end(), [](const QPointer<View> &a, const QPointer<View> &b) {
            return (a ? depthOf(a) : 0) < (b ? depthOf(b) : 0);
        });
        for (const QPointer<View> &v : list)
            if (v)
                v->layoutIfNeeded();
    }
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so that a request made inside layoutSubviews is queued and not
        // lost.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Walks a copy because a child's layout may change this list. A waiting view below a child
    // that needs no layout is not reached here; it is laid out from its own place in the queue.
    const QList<View *> kids = subviews_;
    for (View *v : kids)
        if (v->needsLayout_)
            v->layoutIfNeeded();
}

void View::setNeedsDisplay() { update(); }

void View::drawRect(QPainter *, const QRectF &) {}

// The default answer is the present size, so sizeToFit changes nothing unless a subclass overrides
// this.
QSizeF View::sizeThatFits(const QSizeF &) const { return bounds_.size(); }

void View::sizeToFit() {
    const QSizeF s = sizeThatFits(bounds_.size());
    QRectF f = frame();
    setFrame(QRectF(f.topLeft(), s));
}

QPainterPath View::shape() const {
    return layer_.roundedPath(presBounds_, layer_.cornerRadius());
}

// Paints from back to front: shadow, background, the subclass's drawRect, then the border over its
// edges.
void View::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const QRectF r = presBounds_;
    const double radius = layer_.cornerRadius();
    painter->setRenderHint(QPainter::Antialiasing, radius > 0);
    if (layer_.shadowOpacity() > 0 && presBackground_.alpha() > 0) {
        QColor sc = layer_.shadowColor();
        sc.setAlphaF(float(sc.alphaF() * layer_.shadowOpacity() * 0.5));
        const QRectF sr = r.translated(layer_.shadowOffset());
        // The soft edge comes from three growing shapes laid over each other: a shadow radius of 6
        // gives 2, 4 and 6 points of growth. The overlap is darkest in the middle and fades
        // outwards.
        for (int i = 0; i < 3; ++i) {
            const double grow = layer_.shadowRadius() * (i + 1) / 3.0;
            painter->fillPath(layer_.roundedPath(sr.adjusted(-grow, -grow, grow, grow), radius + grow), sc);
        }
    }
    if (presBackground_.alpha() > 0) {
        if (radius > 0) {
            painter->fillPath(layer_.roundedPath(r, radius), presBackground_);
        } else {
            painter->fillRect(r, presBackground_);
        }
    }
    drawRect(painter, r);
    if (layer_.borderWidth() > 0) {
        const double bw = layer_.borderWidth();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(layer_.borderColor(), bw));
        painter->setBrush(Qt::NoBrush);
        // A pen draws half its width on each side of the path, so the path is moved in by that
        // half to keep the border inside the bounds. A 2-point border on a radius of 8 follows a
        // path 1 point in, with radius 7.
        const QRectF br = r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        if (radius > 0)
            painter->drawPath(layer_.roundedPath(br, std::max(0.0, radius - bw / 2)));
        else
            painter->drawRect(br);
    }
}

void View::renderTree(QPainter *painter) const {
    // Paints like the scene does, but for this subtree only: children in z order, clipped where
    // the view clips, opacity multiplied.
    QList<QGraphicsItem *> kids = childItems();
    // The list also holds items that are not views, such as embedded widgets, which are painted
    // directly below.
    std::stable_sort(kids.begin(), kids.end(), [](QGraphicsItem *a, QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    QStyleOptionGraphicsItem opt;
    opt.exposedRect = presBounds_;
    // A rounded view that clips keeps its own drawing (an image, a gradient) inside its corners,
    // as the scene draws it.
    if (flags() & ItemClipsToShape) {
        painter->save();
        painter->setClipPath(shape(), Qt::IntersectClip);
        const_cast<View *>(this)->paint(painter, &opt, nullptr);
        painter->restore();
    } else {
        const_cast<View *>(this)->paint(painter, &opt, nullptr);
    }
    const bool clip = flags() & ItemClipsChildrenToShape;
    for (QGraphicsItem *child : kids) {
        if (!child->isVisible() || child->opacity() <= 0)
            continue;
        painter->save();
        if (clip)
            painter->setClipPath(shape(), Qt::IntersectClip);
        // Leads from the child's coordinates to this view's and on to the picture's. The clip is
        // set before it because shape() is in this view's coordinates.
        painter->setTransform(child->itemTransform(this) * painter->transform());
        painter->setOpacity(painter->opacity() * child->opacity());
        if (auto *v = dynamic_cast<View *>(child)) {
            v->renderTree(painter);
        } else {
            QStyleOptionGraphicsItem o;
            o.exposedRect = child->boundingRect();
            child->paint(painter, &o, nullptr);
        }
        painter->restore();
    }
}

Image View::snapshot(double scale) const {
    // Layouts still waiting are run first so the picture shows them. The view's own opacity,
    // transform and hidden state do not count, as renderTree applies those only to children.
    flushLayouts();
    const QSizeF s = presBounds_.size();
    // At least one pixel each way, as a painter cannot work on an empty image.
    QImage img(qMax(1, qRound(s.width() * scale)), qMax(1, qRound(s.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    // Brings the visible part of scrolled content to the picture's corner: with a bounds origin of
    // (0, 300), content at y = 300 lands in the top row.
    p.translate(-presBounds_.topLeft());
    renderTree(&p);
    p.end();
    return Image(img, scale);
}

// ---------------------------------------------------------------- touches

ViewController *View::viewController() const { return static_cast<ViewController *>(controller_.data()); }
void View::setViewController(ViewController *c) { controller_ = c; }

bool View::pointInside(const QPointF &p) const {
    // The right and bottom edges are outside, so a point on the line between two adjoining views
    // belongs to just one of them.
    return p.x() >= bounds_.left() && p.x() < bounds_.right() && p.y() >= bounds_.top() && p.y() < bounds_.bottom();
}

// Takes the point in this view's own coordinates and tries the front subview first. A subview's
// part outside these bounds cannot be hit, even if it is drawn, and a view being animated is hit
// where it is going, not where it appears.
View *View::hitTest(const QPointF &point) {
    if (hidden_ || !interaction_ || alpha_ <= 0.01)
        return nullptr;
    if (!pointInside(point))
        return nullptr;
    for (int i = subviews_.size() - 1; i >= 0; --i) {
        View *child = subviews_[i];
        const QPointF local = child->transformToSuperview().inverted().map(point);
        if (View *hit = child->hitTest(local))
            return hit;
    }
    return this;
}

// The default for a view that does not handle touches: its controller takes the touch if it has
// one, and otherwise the superview does. At the top, with neither, it is dropped. The three
// methods below follow the same path.
void View::touchesBegan(const Touch &touch) {
    if (controller_)
        viewController()->touchesBegan(touch);
    else if (superview_)
        superview_->touchesBegan(touch);
}
void View::touchesMoved(const Touch &touch) {
    if (controller_)
        viewController()->touchesMoved(touch);
    else if (superview_)
        superview_->touchesMoved(touch);
}
void View::touchesEnded(const Touch &touch) {
    if (controller_)
        viewController()->touchesEnded(touch);
    else if (superview_)
        superview_->touchesEnded(touch);
}
void View::touchesCancelled(const Touch &touch) {
    if (controller_)
        viewController()->touchesCancelled(touch);
    else if (superview_)
        superview_->touchesCancelled(touch);
}

void View::addGestureRecognizer(GestureRecognizer *recognizer) {
    if (!recognizer || recognizers_.contains(recognizer))
        return;
    // A recognizer serves one view at a time, so it leaves the old one's list; otherwise both
    // views would delete it.
    if (View *old = recognizer->view())
        old->recognizers_.removeOne(recognizer);
    recognizers_.append(recognizer);
    recognizer->setView(this);
}

// Deletes the recognizer, so the caller's pointer is dead afterwards; one that is not attached
// here is left alone.
void View::removeGestureRecognizer(GestureRecognizer *recognizer) {
    if (recognizers_.removeOne(recognizer)) {
        recognizer->setView(nullptr);
        delete recognizer;
    }
}

QList<GestureRecognizer *> View::gestureRecognizers() const { return recognizers_; }

// ---------------------------------------------------------------- first responder

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder())
        return false;
    Window *w = window();
    if (!w)
        return false;
    return w->setFirstResponder(this);
}

// Agrees even when the view was not first responder; a subclass that may refuse has to override
// it.
bool View::resignFirstResponder() {
    Window *w = window();
    if (w && w->firstResponder() == this)
        w->setFirstResponder(nullptr);
    return true;
}

bool View::isFirstResponder() const {
    Window *w = window();
    return w && w->firstResponder() == this;
}

// The argument is ignored: a first responder inside this view may refuse, and its answer is
// returned. With none, or one elsewhere, there is nothing to end and the result is true.
bool View::endEditing(bool) {
    Window *w = window();
    if (!w || !w->firstResponder())
        return true;
    View *fr = w->firstResponder();
    if (fr->isDescendantOfView(this))
        return fr->resignFirstResponder();
    return true;
}

// ---------------------------------------------------------------- animations

void View::animate(double duration, const std::function<void()> &animations, std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptionNone, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()> &animations,
                   std::function<void(bool)> completion) {
    auto *a = new Animator(duration, delay, options);
    // While the animator is pushed, setters called from the block find it through
    // Animator::current() and record their changes with it. It is popped before it starts, so
    // later changes are no longer added to it.
    Animator::push(a);
    if (animations)
        animations();
    Animator::pop();
    a->start(std::move(completion));
}

void View::setAnimationsInstant(bool instant) { Animator::setInstant(instant); }
bool View::animationsInstant() { return Animator::instant(); }
bool View::isAnimating() { return Animator::current() != nullptr; }

}  // namespace ui
