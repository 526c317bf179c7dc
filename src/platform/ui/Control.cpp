/*
 * Turns touches into state flags and control events, and delivers those events to the registered
 * actions. The touch handlers update the flags and call the tracking hooks first and send actions
 * afterwards, because an action may delete the control. The flag setters return early when nothing
 * changes and otherwise call stateChanged(), so subclasses react once per real change. state() is
 * computed from the flags on demand, so there is no second copy to keep in step.
 */
#include "Control.h"

namespace ui {

Control::Control(const QRectF &frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    stateChanged();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateChanged();
}

// Combines the flags as bits: highlighted and selected give 1 | 4 = 5, and a control with no flag
// raised gives 0.
unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

void Control::stateChanged() {
    setNeedsLayout();
    setNeedsDisplay();
}

void Control::addTarget(QObject *owner, Action action, unsigned events) {
    // Whether an owner was given is recorded now, since a QPointer that has gone null later looks
    // the same as one that was null from the start.
    targets_.append({owner, owner != nullptr, std::move(action), events});
}

void Control::removeTarget(QObject *owner, unsigned events) {
    // A null owner matches every entry. Only the given bits are cleared: an entry for 0x41 with
    // 0x40 removed stays on as 0x01, and it is dropped once its mask reaches 0.
    for (Target &t : targets_)
        if (!owner || t.owner == owner)
            t.events &= ~events;
    targets_.removeIf([](const Target &t) { return t.events == 0; });
}

bool Control::hasTargets(unsigned events) const {
    for (const Target &t : targets_)
        if ((t.events & events) && (!t.tracked || t.owner))
            return true;
    return false;
}

void Control::sendActionsForControlEvents(unsigned events) {
    QPointer<Control> self(this);
    // Iterates over a copy so that actions may add or remove targets. A target removed during the
    // send is still called in this round.
    const QList<Target> targets = targets_;
    for (const Target &t : targets) {
        if (!(t.events & events))
            continue;
        // Checked at each step, because an earlier action may have destroyed this owner.
        if (t.tracked && !t.owner)
            continue;
        if (t.action)
            t.action(this);
        if (!self)
            return;
    }
}

View *Control::hitTest(const QPointF &point) {
    // Returning before View::hitTest() keeps the subviews of a disabled control from being hit as
    // well.
    if (!enabled_)
        return nullptr;
    return View::hitTest(point);
}

bool Control::beginTracking(const Touch &) { return true; }
bool Control::continueTracking(const Touch &) { return true; }
void Control::endTracking(const Touch &) {}
void Control::cancelTracking() {}

void Control::touchesBegan(const Touch &touch) {
    if (!enabled_)
        return;
    QPointer<Control> self(this);
    tracking_ = true;
    touchInside_ = true;
    setHighlighted(true);
    // tracking_ is already true while the hook runs; its result then decides whether the later
    // hooks are called for this touch.
    tracking_ = beginTracking(touch);
    sendActionsForControlEvents(touch.tapCount() > 1 ? (ControlEventTouchDown | ControlEventTouchDownRepeat)
                                                     : ControlEventTouchDown);
}

void Control::touchesMoved(const Touch &touch) {
    if (!enabled_)
        return;
    // Inside means within 70 points of the bounds, so a finger may wander a little.
    const QPointF p = touch.locationInView(this);
    const QRectF slop = bounds().adjusted(-70, -70, 70, 70);
    const bool inside = slop.contains(p);
    const bool was = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    // Once a hook returns false it is not asked again during this touch, but highlighting and drag
    // events go on.
    if (tracking_)
        tracking_ = continueTracking(touch);
    unsigned ev = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    // Enter and exit are added to the same mask as the drag event, so an action registered for
    // both runs once per move.
    if (inside && !was)
        ev |= ControlEventTouchDragEnter;
    if (!inside && was)
        ev |= ControlEventTouchDragExit;
    sendActionsForControlEvents(ev);
}

void Control::touchesEnded(const Touch &touch) {
    if (!enabled_)
        return;
    const QPointF p = touch.locationInView(this);
    touchInside_ = bounds().adjusted(-70, -70, 70, 70).contains(p);
    QPointer<Control> self(this);
    if (tracking_)
        endTracking(touch);
    tracking_ = false;
    // The highlight is cleared before sending, so actions see the control already released.
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
    // An action may have deleted the control, so the member is written only if it still exists.
    if (self)
        touchInside_ = false;
}

// Has no enabled check, unlike the other handlers, so a control disabled in mid-touch still drops
// its highlight and tracking.
void Control::touchesCancelled(const Touch &) {
    if (tracking_)
        cancelTracking();
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace ui
