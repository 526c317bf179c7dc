#pragma once
// KNViewController: the navigation controller of one tab. It never shows the system bar;
// instead each screen, the first time it is shown (or its bar is asked for), is wrapped in a
// UIParentView with a black status strip and a drawn NavigationBarFake, and pushed screens get
// a "nav_back" button that pops. Pushes and pops may carry an AnimationInfo whose "type" bits
// choose the transition: 1 fade (0.3 s), 2 zoom overlay, 4 slide from the top (0.2 s; pops slide
// towards the bottom), 8 "cube" and 16 "rippleEffect" (0.5 s). Requests made while a transition
// runs wait in the base's queue.

#include "AnimationInfo.h"
#include "NavigationController.h"

class NavigationBarFake;
class UIParentView;

class KNViewController : public ui::NavigationController {
    Q_OBJECT
public:
    static constexpr double kStatusBarHeight = 20;
    explicit KNViewController(ui::ViewController *root = nullptr, QObject *parent = nullptr);

    UIParentView *fakedView(ui::ViewController *controller);
    NavigationBarFake *navItemForViewController(ui::ViewController *controller);
    NavigationBarFake *topNavItem();
    void setTopNavTitle(const QString &title);
    void setNavTitle(const QString &title, ui::ViewController *controller);
    void setNavigationBarHidden(bool hidden) override;
    void setNavigationBarHidden(bool hidden, bool animated) override;
    void leftButtonClicked();

    void pushController(ui::ViewController *controller, const AnimationInfo &info);
    ui::ViewController *popViewControllerAnimated(bool animated) override;
    void popControllerWithAnimation(const AnimationInfo &info);
    void setAnimationForController(ui::ViewController *controller);
    bool shouldAutorotateToInterfaceOrientation(int orientation) override { return orientation == 1; }

    void viewDidLoad() override;

protected:
    void willShowViewController(ui::ViewController *controller, bool animated) override;

private:
    void zoomOverlay(const AnimationInfo &info);
};
