#pragma once
// Operations every screen uses (the "common" group): the busy box with its time limit, one-line
// navigation, the drawn bar of KNViewController (or the system navigation item elsewhere),
// custom push and pop transitions, and the top screen of the app.
//
// The busy box is tagged with the screen's identity, so each screen has at most one; its timed
// hide runs on fnd::Scheduler (tests step it with the test clock).

#include "AnimationInfo.h"
#include "Transition.h"

#include <QObject>
#include <QRectF>
#include <QString>

namespace ui {
class ViewController;
class Toolbar;
class View;
}

namespace common {

// The integer identity of an object (its address), as the tags of per-object views use it.
int identity(const QObject *object);

void showActivityIndicatorWithTime(ui::ViewController *screen, int seconds);
void showActivityIndicator(ui::ViewController *screen);
void hideActvityIndicator(ui::ViewController *screen);
void adjustIndicator(ui::ViewController *screen);
ui::View *activityIndicatorBox(ui::ViewController *screen);   // the busy box, or nullptr
bool isKeyboardOnScreen();

void pushView(ui::ViewController *screen, ui::ViewController *next);
void popView(ui::ViewController *screen);
void popViewWithoutAnimation(ui::ViewController *screen);
void popView(ui::ViewController *screen, ui::ViewController *target, bool animated = true);
void popToSelf(ui::ViewController *screen, bool animated = true);
void popToRoot(ui::ViewController *screen, bool animated = true);
void tabToIndex(ui::ViewController *screen, int index);
void gotoHome(ui::ViewController *screen);
void hideNavBar(ui::ViewController *screen, bool hidden);
void hideTabBar(ui::ViewController *screen, bool hidden);

// The screen's bar: its NavigationBarFake inside a KNViewController (also once the screen has left
// it), else its navigation item.
QObject *navBarItem(ui::ViewController *screen);
// Copies the item's left button, right button and title view (each when present) onto the
// screen's bar; ignored unless the item is of the bar's own kind.
void setNavBarItem(ui::ViewController *screen, QObject *item);
void setNavBarTitle(ui::ViewController *screen, ui::View *titleView);

void pushController(ui::ViewController *screen, ui::ViewController *next, const AnimationInfo &info);
void pushController(ui::ViewController *screen, ui::ViewController *next, const std::optional<ui::Transition> &animation);
void popControllerWithAnimation(ui::ViewController *screen, const AnimationInfo &info);
void popWithAnimation(ui::ViewController *screen, const std::optional<ui::Transition> &animation);

// A tab container gives its selected screen's top, a navigation controller its top screen.
ui::ViewController *topController(ui::ViewController *controller);

// The screen's toolbar items become the toolbar's items.
void setToolBar(ui::ViewController *screen, ui::Toolbar *toolbar);
void hideToolBar(ui::ViewController *screen, bool hidden);
void setNavBarFrame(ui::ViewController *screen, const QRectF &frame);
void setNavBarFrameHeight(ui::ViewController *screen, double y);
void setTopHeight(ui::ViewController *screen, double value);
void setNavBarBackground(ui::ViewController *screen, const ui::Image &image);

}  // namespace common
