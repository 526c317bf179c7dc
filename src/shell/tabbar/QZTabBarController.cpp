/*
 * Holds a list of screens, tracks which one is selected and puts its view into the container.
 * selected_ is the choice and can be set before the view exists; shown_ is what the container
 * displays, and showSelected brings it up to date with selected_. Tabs are built in the order of
 * the screens, so an index reported by the bar picks the screen at the same position. A new
 * selection updates the content first and the bar afterwards.
 */
#include "QZTabBarController.h"

#include "NavigationController.h"
#include "QZTab.h"
#include "QZTabBar.h"
#include "QZTabBarView.h"
#include "Screen.h"

QZTabBarController::QZTabBarController(QObject *parent) : ui::ViewController(parent) {}

QZTabBarController::~QZTabBarController() = default;

QZTabBar *QZTabBarController::tabBar() const { return tabBar_.data(); }

QZTabBarView *QZTabBarController::tabBarView() const { return tabBarView_.data(); }

// Goes down through nested stacks to the first screen; an empty stack or any other controller
// gives an empty name.
QString QZTabBarController::iconImageName(ui::ViewController *controller) {
    if (auto *nav = qobject_cast<ui::NavigationController *>(controller)) {
        const QList<ui::ViewController *> stack = nav->viewControllers();
        return stack.isEmpty() ? QString() : iconImageName(stack.first());
    }
    return QString();
}

void QZTabBarController::loadView() {
    // The desktop window has no status bar: the container fills the screen.
    auto *v = new QZTabBarView(ui::Screen::mainScreen().bounds());
    tabBarView_ = v;
    // The bar has no height and sits on the bottom edge, so its y equals the view's height and
    // content measured down to it fills the whole view.
    auto *bar = new QZTabBar(QRectF(0, v->height(), v->width(), 0));
    bar->setDelegate(this);
    bar->setHidden(true);
    tabBar_ = bar;
    v->setBackgroundColor(Qt::transparent);
    v->setTabBar(bar);
    setView(v);
    loadTabs();
    // With shown_ cleared, showSelected does not take the selected screen for one already in place
    // and attaches it to the new view.
    shown_ = nullptr;
    showSelected();
}

void QZTabBarController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    visible_ = true;
}

void QZTabBarController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    visible_ = false;
}

// Only the view side is forgotten: the screens and the selection stay, and the next loadView
// builds the bar and the content from them.
void QZTabBarController::viewDidUnload() {
    tabBar_ = nullptr;
    tabBarView_ = nullptr;
    shown_ = nullptr;
    ui::ViewController::viewDidUnload();
}

QList<ui::ViewController *> QZTabBarController::viewControllers() const { return ui::liveObjects(controllers_); }

void QZTabBarController::setViewControllers(const QList<ui::ViewController *> &controllers) {
    controllers_.clear();
    for (ui::ViewController *c : controllers) {
        addChildViewController(c);
        controllers_ << c;
    }
    if (!controllers.isEmpty())
        loadTabs();
    // The tabs are rebuilt before this call, so the selection finds the new tab to mark.
    setSelectedIndex(0);
}

// Does nothing until the bar exists; loadView calls it again once it does. The selection is set
// without animation, and a selected screen outside the list leaves no tab marked.
void QZTabBarController::loadTabs() {
    if (!tabBar_)
        return;
    QList<QZTab *> tabs;
    for (ui::ViewController *c : viewControllers())
        tabs << new QZTab(iconImageName(c));
    tabBar_->setTabs(tabs);
    const int index = selectedIndex();
    tabBar_->setSelectedTab(index >= 0 && index < tabs.size() ? tabs[index] : nullptr, false);
}

// Gives -1 when nothing is selected or the selected screen is not in the list.
int QZTabBarController::selectedIndex() const { return viewControllers().indexOf(selected_.data()); }

void QZTabBarController::setSelectedIndex(int index) {
    const QList<ui::ViewController *> all = viewControllers();
    if (index >= 0 && index < all.size())
        setSelectedViewController(all[index]);
}

void QZTabBarController::setSelectedViewController(ui::ViewController *controller) {
    if (controller == selected_)
        return;
    selected_ = controller;
    // Before the view is loaded the choice is only remembered; loadView shows it later.
    if (isViewLoaded())
        showSelected();
    if (tabBar_) {
        const QList<QZTab *> tabs = tabBar_->tabs();
        const int index = selectedIndex();
        // selectedOnce_ is still false at the first selection, so the arrow jumps to its place
        // then and slides on later changes.
        tabBar_->setSelectedTab(index >= 0 && index < tabs.size() ? tabs[index] : nullptr, selectedOnce_);
    }
    selectedOnce_ = true;
}

void QZTabBarController::showSelected() {
    ui::ViewController *next = selected_;
    if (next == shown_)
        return;
    ui::ViewController *old = shown_;
    // Updated before the switch, so an appearance call that reaches childAppearance from here on
    // goes to the new screen.
    shown_ = next;
    const double contentHeight = tabBar_ ? tabBar_->frame().y() : view()->height();
    switchShownChild(old, next, QRectF(0, 0, view()->width(), contentHeight), nullptr);
    if (tabBarView_)
        tabBarView_->setContentView(next ? next->view() : nullptr);
}

void QZTabBarController::childAppearance(bool appearing, bool animated, bool end) {
    forwardAppearance(shown_, appearing, animated, end);
}

void QZTabBarController::tabBarDidSelectTabAtIndex(QZTabBar *, int index) {
    const QList<ui::ViewController *> all = viewControllers();
    if (index < 0 || index >= all.size())
        return;
    // Choosing the current tab again changes no selection: a navigation stack goes back to its
    // root, and other screens ignore it.
    if (all[index] == selected_) {
        if (auto *nav = qobject_cast<ui::NavigationController *>(all[index]))
            nav->popToRootViewControllerAnimated(true);
        return;
    }
    setSelectedIndex(index);
}

bool QZTabBarController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return selected_ ? selected_->shouldAutorotateToInterfaceOrientation(orientation)
                     : ui::ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void QZTabBarController::willRotateToInterfaceOrientation(int orientation, double duration) {
    if (selected_)
        selected_->willRotateToInterfaceOrientation(orientation, duration);
}

void QZTabBarController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
    if (selected_)
        selected_->willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void QZTabBarController::didRotateFromInterfaceOrientation(int fromOrientation) {
    if (selected_)
        selected_->didRotateFromInterfaceOrientation(fromOrientation);
}
