/*
 * Keeps a list of child controllers and shows the selected one's view along with a tab bar.
 * Selection from code and from the bar both end in setSelectedIndex, which moves the highlight and
 * has showSelected swap the views. Taps come through userSelect, which asks the delegate first and
 * tells it afterwards. Until the view is loaded only the list, index and hidden flag are stored;
 * loadView then applies them.
 */
#include "TabBarController.h"

#include "Screen.h"
#include "TabBar.h"
#include "TabBarItem.h"
#include "View.h"
#include "Window.h"

namespace ui {

TabBarController::TabBarController(QObject *parent) : ViewController(parent) {}

QList<ViewController *> TabBarController::viewControllers() const {
    QList<ViewController *> out;
    for (const auto &c : controllers_)
        if (c)
            out << c;
    return out;
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers, bool) {
    controllers_.clear();
    for (ViewController *c : controllers) {
        addChildViewController(c);
        controllers_ << c;
    }
    // An index past the end of a shorter list falls back to the first tab.
    if (selected_ >= controllers_.size())
        selected_ = 0;
    if (bar_) {
        QList<TabBarItem *> items;
        for (ViewController *c : viewControllers())
            items << c->tabBarItem();
        bar_->setItems(items);
    }
    // showSelected calls view(), so it waits until the view is loaded rather than forcing it to
    // load early.
    if (isViewLoaded())
        showSelected();
}

ViewController *TabBarController::selectedViewController() const {
    return selected_ >= 0 && selected_ < controllers_.size() ? controllers_[selected_].data() : nullptr;
}

void TabBarController::setSelectedViewController(ViewController *c) {
    // A controller that is not in the list gives -1 and leaves the selection alone.
    const int i = viewControllers().indexOf(c);
    if (i >= 0)
        setSelectedIndex(i);
}

void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= controllers_.size())
        return;
    selected_ = index;
    if (bar_)
        bar_->setSelectedIndex(index);
    if (isViewLoaded())
        showSelected();
}

TabBarControllerDelegate *TabBarController::delegate() const {
    return delegate_;
}

void TabBarController::setDelegate(TabBarControllerDelegate *d) {
    delegate_ = d;
}

void TabBarController::userSelect(int index) {
    if (index < 0 || index >= controllers_.size())
        return;
    ViewController *c = controllers_[index];
    if (auto *d = delegate(); d && !d->shouldSelectViewController(this, c))
        return;
    // A tap on the tab already selected comes through here too: showSelected finds nothing to
    // swap, but the delegate is still told.
    setSelectedIndex(index);
    // Looked up again because the switch may run code that replaces or clears the delegate.
    if (auto *d = delegate())
        d->didSelectViewController(this, c);
}

TabBar *TabBarController::tabBar() {
    // bar_ is created in loadView, so the view is loaded first; otherwise an early caller would
    // get nullptr.
    view();
    return bar_;
}

void TabBarController::setTabBarHidden(bool hidden) {
    barHidden_ = hidden;
    if (!bar_)
        return;
    bar_->setHidden(hidden);
    // The visible child takes over the bar's height when the bar hides and gives it back when it
    // returns. Other children get their frame from showSelected when they are chosen.
    if (shown_ && shown_->isViewLoaded())
        shown_->view()->setFrame(QRectF(0, 0, view()->width(), view()->height() - (hidden ? 0 : kBarHeight)));
}

void TabBarController::loadView() {
    auto *v = new View(Screen::mainScreen().bounds());
    v->setBackgroundColor(Qt::black);
    // Must come before showSelected below, which reads the size through view().
    setView(v);
    bar_ = new TabBar(QRectF(0, v->height() - kBarHeight, v->width(), kBarHeight));
    // Keeps the bar at the bottom and at full width when the view is resized.
    bar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    bar_->onSelect = [this](int i) { userSelect(i); };
    QList<TabBarItem *> items;
    for (ViewController *c : viewControllers())
        items << c->tabBarItem();
    bar_->setItems(items);
    bar_->setSelectedIndex(selected_);
    bar_->setHidden(barHidden_);
    v->addSubview(bar_);
    showSelected();
}

void TabBarController::showSelected() {
    ViewController *next = selectedViewController();
    // Stops the same child from being taken out and put back, for example when setViewControllers
    // keeps the selected one.
    if (next == shown_)
        return;
    ViewController *old = shown_;
    // Updated before the swap, so code that runs during it already finds the new child in shown_.
    shown_ = next;
    switchShownChild(old, next, QRectF(0, 0, view()->width(), view()->height() - (barHidden_ ? 0 : kBarHeight)), bar_);
}

void TabBarController::childAppearance(bool appearing, bool animated, bool end) {
    // Only the child on screen is passed on, so the other tabs are not told when the container
    // appears or goes.
    forwardAppearance(shown_, appearing, animated, end);
}

}  // namespace ui
