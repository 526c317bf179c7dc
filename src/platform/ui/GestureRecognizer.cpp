/*
 * Keeps the state of a gesture and reports its changes to targets. wantsTouch() decides whether a
 * touch is taken, and the base touch handlers only store it; subclasses move the gesture on
 * through setState(), which runs the targets' actions. After Failed or Cancelled, setState() does
 * nothing until reset().
 */
#include "GestureRecognizer.h"

#include "View.h"

namespace ui {

GestureRecognizer::GestureRecognizer(QObject *owner, std::function<void(GestureRecognizer *)> action) {
    addTarget(owner, std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

View *GestureRecognizer::view() const { return static_cast<View *>(view_.data()); }
void GestureRecognizer::setView(View *v) { view_ = v; }

void GestureRecognizer::addTarget(QObject *owner, std::function<void(GestureRecognizer *)> action) {
    // The flag tells an action added without an owner, which still runs, from one whose owner has
    // since been destroyed.
    targets_.append({owner, owner != nullptr, std::move(action)});
}

void GestureRecognizer::removeTarget(QObject *owner) {
    targets_.removeIf([owner](const Target &t) { return t.owner == owner; });
}

GestureRecognizerDelegate *GestureRecognizer::delegate() const {
    return delegate_;
}

void GestureRecognizer::setDelegate(GestureRecognizerDelegate *d) {
    delegate_ = d;
}

QPointF GestureRecognizer::locationInView(const View *view) const { return touch_.locationInView(view); }

bool GestureRecognizer::wantsTouch(const Touch &touch) {
    if (!enabled_ || !view())
        return false;
    if (auto *d = delegate())
        return d->shouldReceiveTouch(this, touch);
    return true;
}

void GestureRecognizer::touchesBegan(const Touch &touch) {
    touch_ = touch;
    startLocation_ = lastLocation_ = touch.windowLocation();
    lastTime_ = touch.timestamp();
}
void GestureRecognizer::touchesMoved(const Touch &touch) { touch_ = touch; }
void GestureRecognizer::touchesEnded(const Touch &touch) { touch_ = touch; }
void GestureRecognizer::touchesCancelled(const Touch &touch) {
    touch_ = touch;
    // Targets hear of a cancel only if the gesture had begun; from Possible it fails silently.
    if (state_ == Began || state_ == Changed)
        setState(Cancelled);
    else
        state_ = Failed;
}

void GestureRecognizer::reset() { state_ = Possible; }

void GestureRecognizer::setState(State s) {
    if (state_ == Failed || state_ == Cancelled)
        return;
    // Recognized equals Ended, so going straight from Possible to Ended asks the delegate too.
    if (state_ == Possible && (s == Began || s == Recognized)) {
        if (auto *d = delegate(); d && !d->gestureRecognizerShouldBegin(this)) {
            state_ = Failed;
            return;
        }
    }
    state_ = s;
    if (s == Failed)
        return;
    // An action may delete this recognizer or change its targets, hence the guard and the copied
    // list.
    QPointer<GestureRecognizer> self(this);
    const QList<Target> targets = targets_;
    for (const Target &t : targets) {
        if (t.tracked && !t.owner)
            continue;
        if (t.action)
            t.action(this);
        if (!self)
            return;
    }
}

}  // namespace ui
