/*
 * Builds a shown window with a navigation controller on a root screen, and takes them down again
 * in a fixed order.
 */
#include "NavigationWindow.h"

#include "KBaseViewController.h"
#include "KNViewController.h"
#include "NavigationController.h"
#include "Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QTest>

namespace sv::test {

NavigationWindow::~NavigationWindow() { closeWindow(); }

void NavigationWindow::openWindow(Bar bar) {
    // A second opening first clears away the previous window and its screens.
    closeWindow();
    window = new ui::Window;
    window->setBackgroundColor(Qt::white);
    window->makeKeyAndVisible();
    (void)QTest::qWaitForWindowExposed(window->hostView());
    root = new KBaseViewController;
    nav = bar == Bar::App ? new KNViewController(root) : new ui::NavigationController(root);
    navAlive_ = nav;
    window->setRootViewController(nav);
}

void NavigationWindow::closeWindow() {
    if (!window && !navAlive_)
        return;
    // `nav` would dangle if the test had deleted the navigation; the QPointer is null then, and
    // deleting null does nothing.
    delete navAlive_.data();
    nav = nullptr;
    root = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window;
    window = nullptr;
}

}  // namespace sv::test
