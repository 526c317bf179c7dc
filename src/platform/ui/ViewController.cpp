/*
 * Runs the life of a screen controller: its view is loaded on first use, its appearance moves
 * through four states, and it can hold child controllers or present another controller over the
 * window. Each appearance change comes in two halves: beginAppearance makes the "will" call and
 * endAppearance the matching "did" call once the views have settled. Presenting, dismissing and
 * swapping children all wrap their view changes in such a pair. The controller deletes its view,
 * while removing the view from its superview only detaches it.
 */
#include "ViewController.h"

#include "Application.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Toolbar.h"
#include "Screen.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "View.h"
#include "WeakRef.h"
#include "Window.h"

#include <utility>

namespace ui {
namespace {
// A function-local static is built on first use, so the list exists even for a controller
// constructed during static initialisation.
QList<ViewController *> &registry() {
    static QList<ViewController *> r;
    return r;
}
}  // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) { registry().append(this); }

ViewController::~ViewController() {
    // Must come before the view is deleted below, or the whenViewDestroyed callback would run from
    // inside this destructor.
    disconnect(viewGone_);
    registry().removeOne(this);
    ownedToolbarItems_.deleteAll();
    if (view_) {
        View *v = view_;
        view_ = nullptr;
        delete v;
    }
}

QList<ViewController *> ViewController::allControllers() { return registry(); }

// Loads the view if there is none yet and watches that view alone. A second call replaces the
// earlier callback.
void ViewController::whenViewDestroyed(std::function<void()> gone) {
    disconnect(viewGone_);
    viewGone_ = connect(view(), &QObject::destroyed, this, [gone = std::move(gone)] { gone(); });
}

QList<View *> ViewController::toolbarItems() const { return liveObjects(toolbarItems_); }

// Ownership is recorded for each non-null item, also when this controller is not on top. A visible
// toolbar is updated at once only for the top controller of a navigation whose view is loaded.
void ViewController::setToolbarItems(const QList<View *> &items, bool animated) {
    toolbarItems_.clear();
    for (View *v : items)
        if (v) {
            toolbarItems_ << v;
            ownedToolbarItems_.own(v);
        }
    NavigationController *nav = navigationController();
    if (nav && nav->isViewLoaded() && nav->topViewController() == this && nav->toolbar())
        nav->toolbar()->setItems(items, animated);
}

// While loadView runs, loading_ makes a nested view() call return null instead of recursing. It is
// cleared before viewDidLoad, which can therefore use view() normally. A loadView that sets
// nothing gets a plain view of the screen's size.
View *ViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_)
            setView(new View(Screen::mainScreen().bounds()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(View *view) {
    if (view_ == view)
        return;
    // The old view may have been given to another controller meanwhile, and that link must
    // survive. The old view is not deleted here; that is left to the caller.
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
    view_ = view;
    if (view)
        view->setViewController(this);
}

void ViewController::loadView() {
    auto *v = new View(Screen::mainScreen().bounds());
    v->setBackgroundColor(Qt::white);
    setView(v);
}

void ViewController::didReceiveMemoryWarning() {
    // A view that is not on screen can go; it is loaded again when needed.
    if (view_ && !view_->window() && appearance_ == Disappeared) {
        // The order matters: viewWillUnload can still reach the view, then the link is cut so that
        // nothing finds it during the delete. The next view() call loads afresh and calls
        // viewDidLoad again.
        viewWillUnload();
        View *v = view_;
        setView(nullptr);
        delete v;
        viewDidUnload();
    }
}

void ViewController::setTitle(const QString &title) {
    title_ = title;
    // This creates the navigation item if needed, but a tab item is updated only if it exists,
    // since tabBarItem() copies title_ when it creates one.
    navigationItem()->setTitle(title);
    if (tabItem_)
        tabItem_->setTitle(title);
}

NavigationItem *ViewController::navigationItem() {
    if (!navItem_) {
        navItem_ = new NavigationItem(this);
        navItem_->setTitle(title_);
    }
    return navItem_;
}

TabBarItem *ViewController::tabBarItem() {
    if (!tabItem_) {
        tabItem_ = new TabBarItem(this);
        tabItem_->setTitle(title_);
    }
    return tabItem_;
}

// The search starts at the parent, so a navigation controller never finds itself, and the nearest
// one wins when they are nested.
NavigationController *ViewController::navigationController() const {
    for (ViewController *p = parentController_; p; p = p->parentController_)
        if (auto *n = qobject_cast<NavigationController *>(p))
            return n;
    return nullptr;
}

TabBarController *ViewController::tabBarController() const {
    for (ViewController *p = parentController_; p; p = p->parentController_)
        if (auto *t = qobject_cast<TabBarController *>(p))
            return t;
    return nullptr;
}

QList<ViewController *> ViewController::childViewControllers() const {
    QList<ViewController *> out;
    for (const auto &c : children_)
        if (c)
            out << c;
    return out;
}

void ViewController::addChildViewController(ViewController *child) {
    if (!child || child == this)
        return;
    // Leaving the old parent comes first, so the child hears of the move to null before the move
    // to this one. Adding a child again keeps its place in the list.
    if (child->parentController_ && child->parentController_ != this)
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    if (!children_.contains(child))
        children_.append(child);
    child->parentController_ = this;
    child->setParent(this);
}

// Cuts only the container link: the child's view stays where it is and its QObject parent is not
// changed here.
void ViewController::removeFromParentViewController() {
    if (!parentController_)
        return;
    parentController_->children_.removeAll(this);
    parentController_ = nullptr;
    didMoveToParentViewController(nullptr);
}

namespace {
// The screen a full-screen presentation from `presenter` covers: the outermost container it sits
// in, which passes the appearance calls on to the child it shows (a tab, then a navigation, then
// its top screen), as a push does. A presented screen has no parent container: presenting over it
// covers only it.
ViewController *outermostContainer(ViewController *presenter) {
    ViewController *c = presenter;
    while (c->parentViewController())
        c = c->parentViewController();
    return c;
}
}  // namespace

// Does nothing, and never calls completion, if a controller is already presented or no window is
// found.
void ViewController::presentViewController(ViewController *controller, bool animated, std::function<void()> completion) {
    if (!controller || presented_)
        return;
    Window *w = view() ? view()->window() : nullptr;
    if (!w)
        w = Application::sharedApplication()->keyWindow();
    if (!w)
        return;
    presented_ = controller;
    controller->presenting_ = this;
    controller->setParent(this);
    // The screen below disappears while the presented one covers it, and appears again when it is
    // dismissed; one that is not on screen is left as it is.
    ViewController *under = outermostContainer(this);
    controller->covered_ = under->isVisible() ? under : nullptr;
    View *v = controller->view();
    const QRectF b = w->bounds();
    // An animated presentation starts just below the window: with a height of 480 the view slides
    // from y = 480 to 0.
    v->setFrame(QRectF(0, animated ? b.height() : 0, b.width(), b.height()));
    if (controller->covered_)
        controller->covered_->beginAppearance(false, animated);
    controller->beginAppearance(true, animated);
    w->addSubview(v);
    // Either controller may be deleted before the animation ends, so the closure holds guarded
    // pointers.
    QPointer<ViewController> c(controller), covered(controller->covered_);
    auto done = [c, covered, completion](bool) {
        if (covered)
            covered->endAppearance();
        if (c)
            c->endAppearance();
        if (completion)
            completion();
    };
    if (animated)
        View::animate(0.3, [v, b] { v->setFrame(b); }, done);
    else
        done(true);
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    // Called on the presented controller, or on the one that presented it.
    ViewController *target = presented_ ? presented_.data() : this;
    ViewController *presenter = target->presenting_;
    if (!presenter)
        return;
    // The links are cut before any appearance callback runs, so a repeated dismiss from one of
    // them finds no presenter and returns.
    presenter->presented_ = nullptr;
    target->presenting_ = nullptr;
    QPointer<ViewController> covered = std::exchange(target->covered_, nullptr);
    target->beginAppearance(false, animated);
    if (covered)
        covered->beginAppearance(true, animated);
    QPointer<ViewController> t(target);
    auto done = [t, covered, completion](bool) {
        if (t) {
            if (t->isViewLoaded())
                t->view()->removeFromSuperview();
            t->endAppearance();
            // Deferred because done can run synchronously while a method of this very controller
            // is still on the stack.
            t->deleteLater();
        }
        if (covered)
            covered->endAppearance();
        if (completion)
            completion();
    };
    View *v = target->isViewLoaded() ? target->view() : nullptr;
    if (animated && v && v->window()) {
        const double h = v->window()->bounds().height();
        View::animate(0.3, [v, h] { v->setFrame(QRectF(0, h, v->width(), v->height())); }, done);
    } else {
        done(true);
    }
}

// Passes the touch to the superview, not to the view itself, whose default handler would hand it
// straight back here.
void ViewController::touchesBegan(const Touch &touch) {
    if (view_ && view_->superview())
        view_->superview()->touchesBegan(touch);
}
void ViewController::touchesMoved(const Touch &touch) {
    if (view_ && view_->superview())
        view_->superview()->touchesMoved(touch);
}
void ViewController::touchesEnded(const Touch &touch) {
    if (view_ && view_->superview())
        view_->superview()->touchesEnded(touch);
}
void ViewController::touchesCancelled(const Touch &touch) {
    if (view_ && view_->superview())
        view_->superview()->touchesCancelled(touch);
}

// Repeating the current direction is ignored, but a transition can be reversed midway: Appearing
// may turn into Disappearing, and endAppearance then reports only the disappearance.
void ViewController::beginAppearance(bool appearing, bool animated) {
    appearAnimated_ = animated;
    if (appearing) {
        if (appearance_ == Appeared || appearance_ == Appearing)
            return;
        // Loads the view first, so that viewDidLoad comes before viewWillAppear.
        view();
        appearance_ = Appearing;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Disappeared || appearance_ == Disappearing)
            return;
        appearance_ = Disappearing;
        viewWillDisappear(animated);
    }
    childAppearance(appearing, animated, false);
}

// Without a begun transition this does nothing. The state is settled before the callback, so code
// called from there sees the final one.
void ViewController::endAppearance() {
    if (appearance_ == Appearing) {
        appearance_ = Appeared;
        viewDidAppear(appearAnimated_);
        childAppearance(true, appearAnimated_, true);
    } else if (appearance_ == Disappearing) {
        appearance_ = Disappeared;
        viewDidDisappear(appearAnimated_);
        childAppearance(false, appearAnimated_, true);
    }
}

// Empty here, so a plain controller passes no appearance calls on to its children.
void ViewController::childAppearance(bool, bool, bool) {}

void ViewController::forwardAppearance(ViewController *child, bool appearing, bool animated, bool end) {
    if (!child)
        return;
    if (end)
        child->endAppearance();
    else
        child->beginAppearance(appearing, animated);
}

void ViewController::switchShownChild(ViewController *old, ViewController *next, const QRectF &frame, View *below) {
    // Read once before anything changes, so the begin and end calls below stay paired. Off screen
    // only the views are swapped.
    const bool onScreen = view()->window() != nullptr && isVisible();
    QPointer<ViewController> leaving = old;
    if (leaving && onScreen)
        leaving->beginAppearance(false, false);
    if (next) {
        View *nv = next->view();
        nv->setFrame(frame);
        if (onScreen)
            next->beginAppearance(true, false);
        // Keeps the new view beneath a sibling such as a bar; if that is not a direct subview of
        // this view, the new one goes on top.
        if (below && below->superview() == view())
            view()->insertSubviewBelow(nv, below);
        else
            view()->addSubview(nv);
    }
    if (leaving && leaving->isViewLoaded())
        leaving->view()->removeFromSuperview();
    if (onScreen) {
        if (leaving)
            leaving->endAppearance();
        if (next)
            next->endAppearance();
    }
}

}  // namespace ui
