/*
 * Runs a stack of child screens whose changes are queued and carried out one at a time. Push, pop
 * and setViewControllers() enqueue a closure that edits stack_ and passes the old and new top to
 * transition(), which places the views, animates and cleans up. While transitioning_ is set the
 * queue waits; the finish callback clears it and calls runNext(). Before the view is loaded only
 * the stack changes, and viewDidLoad() later puts the current top on screen. Stack entries are
 * guarded pointers, so a screen deleted elsewhere reads as null.
 */
#include "NavigationController.h"

#include "Dispatch.h"

#include "NavigationBar.h"
#include "NavigationItem.h"
#include "Screen.h"
#include "Toolbar.h"
#include "View.h"
#include "Window.h"

namespace ui {

NavigationController::NavigationController(ViewController *root, QObject *parent) : ViewController(parent) {
    if (root) {
        adopt(root);
        stack_.append(root);
    }
}

NavigationController::~NavigationController() = default;

// Skips a screen that is already a child, since setViewControllers() may pass screens that are in
// the stack now.
void NavigationController::adopt(ViewController *c) {
    if (c->parentViewController() != this) {
        addChildViewController(c);
    }
}

QList<ViewController *> NavigationController::viewControllers() const {
    QList<ViewController *> out;
    for (const auto &c : stack_)
        if (c)
            out << c;
    return out;
}

// Searches down from the end past entries whose screen was deleted; returns null when none is
// left.
ViewController *NavigationController::topViewController() const {
    for (int i = stack_.size() - 1; i >= 0; --i)
        if (stack_[i])
            return stack_[i];
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const {
    ViewController *top = topViewController();
    if (top && top->presentedViewController())
        return top->presentedViewController();
    return top;
}

NavigationControllerDelegate *NavigationController::delegate() const {
    return delegate_;
}

void NavigationController::setDelegate(NavigationControllerDelegate *d) {
    // A navigation controller that is its own delegate is not watched: it asks only while alive.
    if (dynamic_cast<QObject *>(d) == this)
        delegate_.resetUntracked(d);
    else
        delegate_ = d;
}

// view() must come first: it loads the view on first use, and bar_ is created in loadView().
NavigationBar *NavigationController::navigationBar() {
    view();
    return bar_;
}

void NavigationController::loadView() {
    auto *v = new View(Screen::mainScreen().bounds());
    v->setBackgroundColor(Qt::black);
    v->setClipsToBounds(true);
    setView(v);
    bar_ = new NavigationBar(QRectF(0, 0, v->width(), kBarHeight));
    bar_->setAutoresizingMask(FlexibleWidth);
    // Both hidden flags can be set before the view exists; they are applied to the new bars here.
    bar_->setHidden(barHidden_);
    connect(bar_, &NavigationBar::backTapped, this, [this] { popViewControllerAnimated(true); });
    v->addSubview(bar_);
    toolbar_ = new Toolbar(QRectF(0, v->height() - Toolbar::kHeight, v->width(), Toolbar::kHeight));
    toolbar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    toolbar_->setHidden(toolbarHidden_);
    v->addSubview(toolbar_);
}

Toolbar *NavigationController::toolbar() {
    view();
    return toolbar_;
}

void NavigationController::setToolbarHidden(bool hidden, bool animated) {
    if (hidden == toolbarHidden_)
        return;
    // Set before anything moves, because contentFrame() reads this flag to work out the top
    // screen's new height.
    toolbarHidden_ = hidden;
    if (!isViewLoaded() || !toolbar_)
        return;
    View *v = view();
    const QRectF shown(0, v->height() - Toolbar::kHeight, v->width(), Toolbar::kHeight);
    ViewController *top = topViewController();
    View *topView = top && top->isViewLoaded() && top->view()->superview() == v ? top->view() : nullptr;
    if (!hidden)
        toolbar_->setHidden(false);
    // Hiding slides the toolbar down by its own height, out of the container, while the top
    // screen's view is resized in the same step.
    auto move = [this, shown, topView, hidden] {
        toolbar_->setFrame(hidden ? shown.translated(0, Toolbar::kHeight) : shown);
        if (topView)
            topView->setFrame(contentFrame());
    };
    QPointer<Toolbar> bar(toolbar_);
    auto done = [bar, this](bool) {
        // Reads the flag when the animation ends, not when it began: if the toolbar was asked back
        // in the meantime, it stays visible.
        if (bar && toolbarHidden_)
            bar->setHidden(true);
    };
    if (animated && !View::animationsInstant()) {
        // Showing starts from the place below the edge where hiding ends, so the toolbar slides up
        // into view.
        if (!hidden)
            toolbar_->setFrame(shown.translated(0, Toolbar::kHeight));
        View::animate(0.3, move, fnd::weakly(this, done));
    } else {
        move();
        done(true);
    }
}

// Shows the screen that was on top of the stack before the view existed, a case transition()
// leaves to this method.
void NavigationController::viewDidLoad() {
    if (ViewController *top = topViewController()) {
        willShowViewController(top, false);
        if (auto *d = delegate())
            d->willShowViewController(this, top, false);
        View *tv = top->view();
        tv->setFrame(contentFrame());
        view()->insertSubviewBelow(tv, bar_);
        updateBar();
    }
}

// The area between the bars: a hidden bar takes no space, so with both hidden the whole view is
// used. The cast is needed because view() may load the view.
QRectF NavigationController::contentFrame() const {
    View *v = const_cast<NavigationController *>(this)->view();
    const double top = barHidden_ ? 0 : kBarHeight;
    const double bottom = toolbarHidden_ ? 0 : Toolbar::kHeight;
    return QRectF(0, top, v->width(), v->height() - top - bottom);
}

void NavigationController::setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (!isViewLoaded())
        return;
    bar_->setHidden(hidden);
    // Only a view that sits in this container is resized; otherwise viewDidLoad() or transition()
    // sets its frame when it is placed.
    if (ViewController *top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == view())
        top->view()->setFrame(contentFrame());
}

void NavigationController::updateBar() {
    if (!bar_)
        return;
    ViewController *top = topViewController();
    bar_->showItem(top ? top->navigationItem() : nullptr, stack_.size() > 1);
    toolbar_->setItems(top ? top->toolbarItems() : QList<View *>());
}

void NavigationController::willShowViewController(ViewController *, bool) {}
void NavigationController::didShowViewController(ViewController *, bool) {}

// When idle, the operation runs before this returns; during a transition it waits for the finish
// callback.
void NavigationController::enqueue(std::function<void()> op) {
    queue_.push_back(std::move(op));
    if (!transitioning_)
        runNext();
}

void NavigationController::runNext() {
    while (!transitioning_ && !queue_.empty()) {
        // The operation is taken off the queue before it runs, because it may enqueue more or call
        // runNext() again through an unanimated finish.
        auto op = std::move(queue_.front());
        queue_.pop_front();
        op();
    }
}

void NavigationController::pushViewController(ViewController *controller, bool animated) {
    if (!controller)
        return;
    adopt(controller);
    // The operation may run much later, so it holds a guarded pointer and checks again that the
    // screen is alive and not already in the stack.
    QPointer<ViewController> c(controller);
    enqueue([this, c, animated] {
        if (!c || stack_.contains(c))
            return;
        ViewController *from = topViewController();
        stack_.append(c);
        transition(from, c, animated, true, {});
    });
}

ViewController *NavigationController::popViewControllerAnimated(bool animated) {
    // The screen that will go (as far as can be told now: queued operations run first).
    ViewController *top = transitioning_ || !queue_.empty() ? nullptr : topViewController();
    if (!transitioning_ && queue_.empty() && stack_.size() < 2)
        return nullptr;
    enqueue([this, animated] {
        // Checked again here, since operations queued earlier may have shortened the stack; the
        // root is never popped.
        if (stack_.size() < 2)
            return;
        ViewController *from = stack_.takeLast();
        transition(from, topViewController(), animated, false, {from});
    });
    return top;
}

// With the stack A, B, C, D and target B, the returned list is C, D, while the operation takes off
// D and then C and animates from D to B. The list is empty if the target is not in the stack or
// other work is pending.
QList<ViewController *> NavigationController::popToViewController(ViewController *controller, bool animated) {
    QList<ViewController *> popped;
    const int idx = stack_.indexOf(controller);
    if (idx >= 0 && !transitioning_ && queue_.empty())
        for (int i = idx + 1; i < stack_.size(); ++i)
            popped << stack_[i];
    QPointer<ViewController> target(controller);
    enqueue([this, target, animated] {
        const int i = stack_.indexOf(target);
        if (!target || i < 0 || i == stack_.size() - 1)
            return;
        ViewController *from = topViewController();
        QList<ViewController *> removed;
        while (stack_.size() > i + 1)
            removed << stack_.takeLast();
        transition(from, target, animated, false, removed);
    });
    return popped;
}

QList<ViewController *> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack_.isEmpty())
        return {};
    return popToViewController(stack_.first(), animated);
}

void NavigationController::setViewControllers(const QList<ViewController *> &controllers, bool animated) {
    for (ViewController *c : controllers)
        if (c)
            adopt(c);
    QList<QPointer<ViewController>> list;
    for (ViewController *c : controllers)
        list << c;
    enqueue([this, list, animated] {
        ViewController *from = topViewController();
        QList<ViewController *> removed;
        for (const auto &c : stack_)
            if (c && !list.contains(c))
                removed << c;
        stack_ = list;
        ViewController *to = topViewController();
        // The top stays the same, so nothing moves: the dropped screens are deleted and the bar is
        // refreshed, as the count of screens may now change the back button.
        if (from == to) {
            for (ViewController *r : removed)
                r->deleteLater();
            updateBar();
            return;
        }
        // isViewLoaded() is tested before view(), so that asking for the window does not itself
        // load the view.
        transition(from, to, animated && isViewLoaded() && view()->window(), !removed.contains(from) || true, removed);
    });
}

void NavigationController::transition(ViewController *from, ViewController *to, bool animated, bool push,
                                      QList<ViewController *> removed) {
    if (!isViewLoaded()) {
        // Not on screen yet: the stack changes, the view will show its top when loaded.
        for (ViewController *r : removed)
            if (r != to)
                r->deleteLater();
        return;
    }
    // Set before the will-show calls, so a push or pop made from one of them is queued instead of
    // starting inside this transition.
    transitioning_ = true;
    View *container = view();
    const bool onScreen = container->window() != nullptr && isVisible();
    animated = animated && onScreen && !View::animationsInstant();
    if (to) {
        willShowViewController(to, animated);
        if (auto *d = delegate())
            d->willShowViewController(this, to, animated);
    }
    QPointer<ViewController> f(from), t(to);
    View *toView = to ? to->view() : nullptr;
    View *fromView = from && from->isViewLoaded() ? from->view() : nullptr;
    const QRectF cf = contentFrame();
    const double w = cf.width();
    if (toView) {
        // With a width of 320, a pushed view starts at x = 320 and the old one ends near -107; a
        // pop starts the lower view near -107 and sends the old one to 320. Without animation the
        // view is placed at its final frame at once.
        toView->setFrame(cf.translated(animated ? (push ? w : -w / 3) : 0, 0));
        if (fromView && fromView->superview() == container) {
            // The screen with the higher place in the stack is drawn on top, so a push covers the
            // old view and a pop uncovers the new one.
            if (push)
                container->insertSubviewAbove(toView, fromView);
            else
                container->insertSubviewBelow(toView, fromView);
        } else {
            container->insertSubviewBelow(toView, bar_);
        }
    }
    if (onScreen) {
        if (from)
            from->beginAppearance(false, animated);
        if (to)
            to->beginAppearance(true, animated);
    }
    updateBar();
    // Guarded pointers, because a removed screen may be deleted elsewhere before the animation
    // ends.
    QList<QPointer<ViewController>> gone;
    for (ViewController *r : removed)
        gone << r;
    // Ends the transition in order: the old view leaves, the appearance calls begun above are
    // closed, and the removed screens are detached and deleted. This waits for the end because the
    // old view is still visible while it slides out.
    auto finish = [this, f, t, gone, animated, onScreen](bool) {
        if (f && f != t && f->isViewLoaded())
            f->view()->removeFromSuperview();
        if (onScreen) {
            if (f && f != t)
                f->endAppearance();
            if (t)
                t->endAppearance();
        }
        for (const auto &g : gone)
            if (g && g != t) {
                g->removeFromParentViewController();
                g->deleteLater();
            }
        // Cleared before the did-show calls, so a push or pop made there can start right away;
        // runNext() then continues with what is still queued.
        transitioning_ = false;
        if (t) {
            didShowViewController(t, animated);
            if (auto *d = delegate())
                d->didShowViewController(this, t, animated);
        }
        runNext();
    };
    if (animated) {
        View::animate(kPushDuration, 0, AnimationOptionCurveEaseOut, [&] {
            if (toView)
                toView->setFrame(cf);
            if (fromView && fromView->superview() == container)
                fromView->setFrame(cf.translated(push ? -w / 3 : w, 0));
        }, fnd::weakly(this, finish));
    } else {
        finish(true);
    }
}

// Passes this controller's own appearance on to the top screen alone; covered screens get theirs
// from transition() when they come back.
void NavigationController::childAppearance(bool appearing, bool animated, bool end) {
    forwardAppearance(topViewController(), appearing, animated, end);
}

}  // namespace ui
