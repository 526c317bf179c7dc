#pragma once
// The stage of the screen tests: a shown phone window whose navigation starts at a plain screen,
// as a tab does in the app, so the screens under test are pushed and pop back to something.
//
// Fixtures inherit it, so `window`, `root` and `nav` read as their own, and open and close it in
// their set-up and tear-down (closing is safe twice; the destructor closes what is still open).

#include <QPointer>

class KBaseViewController;

namespace ui {
class NavigationController;
class Window;
}  // namespace ui

namespace sv::test {

class NavigationWindow {
public:
    enum class Bar {
        App,     // the app's own navigation: drawn bars, back buttons and its transitions
        Plain,   // the platform's navigation controller alone
    };

    NavigationWindow() = default;
    NavigationWindow(const NavigationWindow &) = delete;
    NavigationWindow &operator=(const NavigationWindow &) = delete;
    ~NavigationWindow();

    void openWindow(Bar bar = Bar::App);
    // The window does not own its root controller: the navigation goes first with the screens
    // still on it, then the screens popped before (their deletion pending), then the window, so
    // no screen outlives its test.
    void closeWindow();

    ui::Window *window = nullptr;
    KBaseViewController *root = nullptr;
    ui::NavigationController *nav = nullptr;

private:
    QPointer<ui::NavigationController> navAlive_;   // a test may have deleted it itself
};

}  // namespace sv::test
