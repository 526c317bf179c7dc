#pragma once
// Gesture recognizers: attached to a view, they see the touches that start in that view or its
// subviews before the view does. When one recognizes, the others on the same touch fail, and the
// touched view gets touchesCancelled when cancelsTouchesInView is set (the default). A tap on
// a control inside the recognizer's view goes to the control, not to the tap recognizer.
// Targets are weak: an action whose owner is gone is never called.

#include "Touch.h"
#include "WeakRef.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace ui {

class View;
class GestureRecognizer;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer *) { return true; }
    virtual bool shouldReceiveTouch(GestureRecognizer *, const Touch &) { return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer *, GestureRecognizer *) { return false; }
};

class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum State { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

    GestureRecognizer() = default;
    GestureRecognizer(QObject *owner, std::function<void(GestureRecognizer *)> action);
    ~GestureRecognizer() override;

    void addTarget(QObject *owner, std::function<void(GestureRecognizer *)> action);
    template <class T>
    void addTarget(T *target, void (T::*method)(GestureRecognizer *)) {
        addTarget(target, [target, method](GestureRecognizer *g) { (target->*method)(g); });
    }
    void removeTarget(QObject *owner);

    View *view() const;
    void setView(View *v);
    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
    GestureRecognizerDelegate *delegate() const;
    void setDelegate(GestureRecognizerDelegate *d);
    QPointF locationInView(const View *view) const;
    virtual bool isContinuous() const { return false; }

    // The window drives these.
    virtual void touchesBegan(const Touch &touch);
    virtual void touchesMoved(const Touch &touch);
    virtual void touchesEnded(const Touch &touch);
    virtual void touchesCancelled(const Touch &touch);
    virtual void reset();
    bool wantsTouch(const Touch &touch);
    void fail() { if (state_ == Possible) state_ = Failed; }
    bool isActive() const { return state_ == Began || state_ == Changed || state_ == Ended; }

protected:
    // Moves to a new state; Began/Recognized first ask the delegate, then targets are called.
    void setState(State s);
    QPointF startLocation_, lastLocation_;
    double lastTime_ = 0;
    Touch touch_;

private:
    struct Target {
        QPointer<QObject> owner;
        bool tracked;
        std::function<void(GestureRecognizer *)> action;
    };
    QList<Target> targets_;
    QPointer<QObject> view_;
    State state_ = Possible;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    WeakRef<GestureRecognizerDelegate> delegate_;
};

}  // namespace ui
