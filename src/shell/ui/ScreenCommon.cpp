/*
 * Gives screens their shared operations: the calls take the screen and look up the controllers
 * around it, and a push or pop without a navigation controller does nothing. Inside a
 * KNViewController, bar items and animation dictionaries go to its wrappers and drawn bars;
 * elsewhere bar items go to the navigation item, and only a ready-made transition is used. The
 * busy box is found again by the screen's identity as its tag, so showing, moving and hiding it
 * need no stored pointer.
 */
#include "ScreenCommon.h"

#include "ActivityIndicatorView.h"
#include "Application.h"
#include "KNViewController.h"
#include "NavigationBar.h"
#include "NavigationBarFake.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "Screen.h"
#include "SystemLog.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Toolbar.h"
#include "UIParentView.h"
#include "View.h"
#include "Window.h"

namespace common {
namespace {
const char *kHideTag = "hideActvityIndicator";
}

// Keeps the low 31 bits of the address, which gives a non-negative int that cannot clash with the
// spinner's tag of -3: 0x80001234 becomes 0x1234. Addresses that differ only in higher bits give
// the same number.
int identity(const QObject *object) { return int(quintptr(object) & 0x7fffffff); }

// The windows are only logged; the answer comes from the application alone.
bool isKeyboardOnScreen() {
    for (ui::Window *w : ui::Application::sharedApplication()->windows())
        fnd::systemLog(QString("[keyboardWindow description] %1, class is %2").arg(w->description(), "Window"));
    return ui::Application::sharedApplication()->isKeyboardOnScreen();
}

ui::View *activityIndicatorBox(ui::ViewController *screen) {
    // The loaded check keeps a mere question from building the screen's view.
    return screen && screen->isViewLoaded() ? screen->view()->viewWithTag(identity(screen)) : nullptr;
}

void showActivityIndicatorWithTime(ui::ViewController *screen, int seconds) {
    if (!screen)
        return;
    ui::View *view = screen->view();
    // A box already up stays as it is, along with its time limit; the new `seconds` is not used.
    if (view->viewWithTag(identity(screen)))
        return;
    // Centres the 100 x 100 box: a 480 high view puts it at y 190, or 130 when the keyboard is up
    // on a screen that is not tall.
    double y = view->height() / 2 - 50;
    if (isKeyboardOnScreen() && !ui::Screen::mainScreen().isTallMode())
        y -= 60;
    auto *box = new ui::View(QRectF(view->width() / 2 - 50, y, 100, 100));
    box->setBackgroundColor(QColor(0, 0, 0, 128));
    box->layer()->setCornerRadius(4);
    box->setClipsToBounds(true);
    box->setAutoresizingMask(ui::AutoresizingNone);
    box->setTag(identity(screen));
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::WhiteLarge);
    spinner->setTag(-3);
    spinner->setCenter(QPointF(50, 50));
    box->addSubview(spinner);
    spinner->startAnimating();
    view->addSubview(box);
    // Below 1 there is no timer, and the box stays until a call hides it. The QPointer covers a
    // screen deleted during the wait.
    if (seconds >= 1) {
        QPointer<ui::ViewController> s(screen);
        fnd::afterDelay(screen, seconds, [s] { if (s) hideActvityIndicator(s); }, kHideTag);
    }
}

void showActivityIndicator(ui::ViewController *screen) { showActivityIndicatorWithTime(screen, 10); }

void hideActvityIndicator(ui::ViewController *screen) {
    if (!screen || !screen->isViewLoaded())
        return;
    // A pending timed hide belongs to the box going now; it must not hide a later one.
    fnd::cancelPrevious(screen, kHideTag);
    while (ui::View *box = screen->view()->viewWithTag(identity(screen))) {
        if (auto *spinner = qobject_cast<ui::ActivityIndicatorView *>(box->viewWithTag(-3)))
            spinner->stopAnimating();
        box->removeFromSuperviewAndDelete();
        box->setTag(0);
    }
}

void adjustIndicator(ui::ViewController *screen) {
    if (ui::View *box = activityIndicatorBox(screen)) {
        ui::View *view = screen->view();
        // Centres the box anew for the view's present size; the keyboard shift is not applied
        // here.
        box->setFrame(QRectF(view->width() / 2 - 50, view->height() / 2 - 50, 100, 100));
    }
}

void pushView(ui::ViewController *screen, ui::ViewController *next) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->pushViewController(next, true);
}

void popView(ui::ViewController *screen) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->popViewControllerAnimated(true);
}

// Inside a KNViewController a screen pushed with an animation dictionary still plays its
// transition here, since that override goes by the stored info and not by the flag.
void popViewWithoutAnimation(ui::ViewController *screen) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->popViewControllerAnimated(false);
}

void popView(ui::ViewController *screen, ui::ViewController *target, bool animated) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->popToViewController(target, animated);
}

void popToSelf(ui::ViewController *screen, bool animated) { popView(screen, screen, animated); }

void popToRoot(ui::ViewController *screen, bool animated) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->popToRootViewControllerAnimated(animated);
}

void tabToIndex(ui::ViewController *screen, int index) {
    if (auto *tabs = screen ? screen->tabBarController() : nullptr)
        tabs->setSelectedIndex(index);
}

void gotoHome(ui::ViewController *screen) {
    popToRoot(screen, true);
    if (auto *tabs = screen ? screen->tabBarController() : nullptr) {
        tabs->setSelectedIndex(0);
        tabs->tabBar()->setNeedsDisplay();
    }
}

// In a KNViewController this hides the drawn bar of the stack's top screen, which need not be
// `screen`.
void hideNavBar(ui::ViewController *screen, bool hidden) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->setNavigationBarHidden(hidden);
}

void hideTabBar(ui::ViewController *screen, bool hidden) {
    auto *tabs = screen ? screen->tabBarController() : nullptr;
    // With no tab controller around, the wish goes out as a notification that carries the flag.
    if (!tabs)
        fnd::NotificationCenter::defaultCenter().post("hideTabBar", nullptr, fnd::Value(hidden));
    if (tabs)
        tabs->setTabBarHidden(hidden);
}

// Tried in order: the drawn bar through the stack, the drawn bar of a wrapper still held, then the
// system item. The first way wraps the screen if that has not happened yet, which needs its view.
QObject *navBarItem(ui::ViewController *screen) {
    if (!screen)
        return nullptr;
    if (auto *kn = qobject_cast<KNViewController *>(screen->navigationController()))
        return kn->navItemForViewController(screen);
    // A screen off its stack (going, with a reply still arriving) keeps the drawn bar it shows:
    // what it hands over lands on that bar, which already holds it, not somewhere else as well.
    if (screen->isViewLoaded())
        if (auto *wrapped = qobject_cast<UIParentView *>(screen->view()); wrapped && wrapped->navFake)
            return wrapped->navFake;
    return screen->navigationItem();
}

void setNavBarItem(ui::ViewController *screen, QObject *item) {
    QObject *bar = navBarItem(screen);
    // Equal meta-objects show that both are of exactly the same class, which the static_casts
    // below rely on; a subclass is turned away too.
    if (!bar || !item || bar->metaObject() != item->metaObject() || bar == item)
        return;
    if (auto *fake = qobject_cast<NavigationBarFake *>(bar)) {
        auto *from = static_cast<NavigationBarFake *>(item);
        if (from->leftBarButtonItem())
            fake->setLeftBarButtonItem(from->leftBarButtonItem());
        if (from->rightBarButtonItem())
            fake->setRightBarButtonItem(from->rightBarButtonItem());
        if (from->titleView())
            fake->setTitleView(from->titleView());
    } else if (auto *navItem = qobject_cast<ui::NavigationItem *>(bar)) {
        auto *from = static_cast<ui::NavigationItem *>(item);
        if (from->leftBarButtonItem())
            navItem->setLeftBarButtonItem(from->leftBarButtonItem());
        if (from->rightBarButtonItem())
            navItem->setRightBarButtonItem(from->rightBarButtonItem());
        if (from->titleView())
            navItem->setTitleView(from->titleView());
    }
}

void setNavBarTitle(ui::ViewController *screen, ui::View *titleView) {
    if (!screen || !titleView)
        return;
    if (auto *kn = qobject_cast<KNViewController *>(screen->navigationController())) {
        // The view goes to the bar of the stack's top screen, unlike setNavBarItem, which uses the
        // screen's own bar.
        if (NavigationBarFake *bar = kn->topNavItem())
            bar->setTitleView(titleView);
        return;
    }
    screen->navigationItem()->setTitleView(titleView);
}

void pushController(ui::ViewController *screen, ui::ViewController *next, const AnimationInfo &info) {
    auto *nav = screen ? screen->navigationController() : nullptr;
    if (auto *kn = qobject_cast<KNViewController *>(nav)) {
        kn->pushController(next, info);
        return;
    }
    // Outside a KNViewController the type bits have no effect; just the ready-made transition is
    // passed on.
    pushController(screen, next, info.animation);
}

void pushController(ui::ViewController *screen, ui::ViewController *next, const std::optional<ui::Transition> &animation) {
    auto *nav = screen ? screen->navigationController() : nullptr;
    if (!nav)
        return;
    // The transition has to be on the layer before the unanimated push, which is the change it
    // shows. With none, the push runs without animation.
    if (animation)
        nav->view()->layer()->addAnimation(*animation);
    nav->pushViewController(next, false);
}

void popControllerWithAnimation(ui::ViewController *screen, const AnimationInfo &info) {
    auto *nav = screen ? screen->navigationController() : nullptr;
    if (auto *kn = qobject_cast<KNViewController *>(nav)) {
        kn->popControllerWithAnimation(info);
        return;
    }
    popWithAnimation(screen, info.animation);
}

void popWithAnimation(ui::ViewController *screen, const std::optional<ui::Transition> &animation) {
    auto *nav = screen ? screen->navigationController() : nullptr;
    if (!nav)
        return;
    if (animation)
        nav->view()->layer()->addAnimation(*animation);
    nav->popViewControllerAnimated(false);
}

ui::ViewController *topController(ui::ViewController *controller) {
    if (!controller)
        return nullptr;
    // Goes down through nested tab containers, while a navigation controller ends the search at
    // its top screen. A tab container with nothing selected is returned itself.
    if (auto *tabs = qobject_cast<ui::TabBarController *>(controller))
        return tabs->selectedViewController() ? topController(tabs->selectedViewController()) : tabs;
    if (auto *nav = qobject_cast<ui::NavigationController *>(controller))
        return nav->topViewController();
    return controller;
}

void setToolBar(ui::ViewController *screen, ui::Toolbar *toolbar) {
    if (screen && toolbar)
        toolbar->setItems(screen->toolbarItems());
}

void hideToolBar(ui::ViewController *screen, bool hidden) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->setToolbarHidden(hidden, true);
}

void setNavBarFrame(ui::ViewController *screen, const QRectF &frame) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->navigationBar()->setFrame(frame);
}

void setNavBarFrameHeight(ui::ViewController *screen, double y) {
    if (auto *nav = screen ? screen->navigationController() : nullptr) {
        ui::View *bar = nav->navigationBar();
        QRectF f = bar->frame();
        // moveTop shifts the bar and keeps its size, where setTop would stretch it; `y` is the new
        // top edge, not a height.
        f.moveTop(y);
        bar->setFrame(f);
    }
}

void setTopHeight(ui::ViewController *screen, double value) {
    setNavBarFrameHeight(screen, value);
    if (!screen)
        return;
    const QRectF f = screen->view()->frame();
    // The height gives up what the new top takes: a 480 high view at y 0 with value 20 ends up at
    // y 20, 460 high.
    screen->view()->setFrame(QRectF(f.x(), value, f.width(), f.height() - value));
}

void setNavBarBackground(ui::ViewController *screen, const ui::Image &image) {
    if (auto *nav = screen ? screen->navigationController() : nullptr)
        nav->navigationBar()->setBackgroundImage(image);
}

}  // namespace common
