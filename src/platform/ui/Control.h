/*
 * Declares the state and event masks and the base class that Button and DatePicker build on. State
 * and event values are single bits, so one registration can cover several events and state() can
 * report several conditions at once. A subclass follows a touch through the protected tracking
 * hooks without replacing the touch handlers, and reacts to flag changes by overriding
 * stateChanged(). Control stores the targets and alignments itself.
 */
#pragma once
// ui::Control: a view with states (normal, highlighted, disabled, selected) that tracks a touch
// and sends actions to targets for control events (target-action). Targets are weak: an action
// whose owner was destroyed is never called. A disabled control gets no touches.

#include "View.h"

#include <functional>

namespace ui {

enum ControlState : unsigned {
    // Normal is the absence of the other bits, so it has to be compared with ==; a test with &
    // always gives 0.
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum ControlEvent : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    // Covers bits 0 to 11. ValueChanged is bit 12 (0x1000), so it and the editing events fall
    // outside this mask.
    ControlEventAllTouchEvents = 0x0FFF,
    ControlEventAllEvents = 0xFFFFFFFF,
};

// Control only stores the alignments; a subclass applies them when it lays out its content, as
// Button::layoutSubviews() does.
enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
    Q_OBJECT
public:
    using Action = std::function<void(Control *sender)>;
    explicit Control(const QRectF &frame = QRectF());

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    // Alignment moves content but changes no state, so this asks for layout only and does not go
    // through stateChanged().
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); }
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); }

    // `owner` is weak (nullptr: the action has no owner and is always called).
    void addTarget(QObject *owner, Action action, unsigned events);
    // The target is also registered as the owner, so T must derive from QObject. The lambda holds
    // a raw pointer, and the owner check made before each call keeps it from being used after the
    // target is destroyed. The target must not be null, because a null owner means the action is
    // always called.
    template <class T>
    void addTarget(T *target, void (T::*method)(Control *), unsigned events) {
        addTarget(target, [target, method](Control *c) { (target->*method)(c); }, events);
    }
    template <class T>
    void addTarget(T *target, void (T::*method)(), unsigned events) {
        addTarget(target, [target, method](Control *) { (target->*method)(); }, events);
    }
    void removeTarget(QObject *owner, unsigned events = ControlEventAllEvents);
    bool hasTargets(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    View *hitTest(const QPointF &point) override;
    void touchesBegan(const Touch &touch) override;
    void touchesMoved(const Touch &touch) override;
    void touchesEnded(const Touch &touch) override;
    void touchesCancelled(const Touch &touch) override;

protected:
    // Subclasses follow the touch (sliders, switches); return false to stop tracking.
    virtual bool beginTracking(const Touch &touch);
    virtual bool continueTracking(const Touch &touch);
    virtual void endTracking(const Touch &touch);
    virtual void cancelTracking();
    // Runs after a flag has changed. An override has to call this version too, as Button's does at
    // its end, because it requests the layout and redraw.
    virtual void stateChanged();

private:
    struct Target {
        QPointer<QObject> owner;
        // Separates an action registered without an owner (false, always called) from one whose
        // owner has died (true with a null owner, skipped).
        bool tracked;
        Action action;
        // A mask of ControlEvent bits; removeTarget() drops entries whose mask has become 0.
        unsigned events;
    };
    QList<Target> targets_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    // tracking_ may turn false while the finger is still down, when a hook declines the touch.
    // touchInside_ uses the bounds widened by 70 points, not the bounds themselves.
    bool tracking_ = false, touchInside_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
