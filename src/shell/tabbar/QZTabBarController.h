#pragma once
// QZTabBarController: several screens, one shown at a time in the content view of a QZTabBarView,
// with a bar of QZTab buttons below it (the app keeps that bar hidden and navigates with its own
// floating bar). Choosing the tab that is already shown takes its navigation stack back to its
// root. Rotation calls go on to the shown screen.

#include "QZTabBarDelegate.h"
#include "ViewController.h"

#include <QList>
#include <QPointer>

class QZTabBar;
class QZTabBarView;

class QZTabBarController : public ui::ViewController, public QZTabBarDelegate {
    Q_OBJECT
public:
    explicit QZTabBarController(QObject *parent = nullptr);
    ~QZTabBarController() override;

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;

    QList<ui::ViewController *> viewControllers() const;
    void setViewControllers(const QList<ui::ViewController *> &controllers);
    void loadTabs();
    int selectedIndex() const;
    virtual void setSelectedIndex(int index);
    ui::ViewController *selectedViewController() const { return selected_; }
    void setSelectedViewController(ui::ViewController *controller);
    bool isTabBarHidden() const { return tabBarHidden_; }
    virtual void setTabBarHidden(bool hidden) { (void)hidden; }
    bool isVisibleNow() const { return visible_; }
    QZTabBar *tabBar() const;
    QZTabBarView *tabBarView() const;

    void tabBarDidSelectTabAtIndex(QZTabBar *tabBar, int index) override;

    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int fromOrientation) override;

    // The icon a screen gives its tab: a navigation stack's is its root screen's; none by default.
    static QString iconImageName(ui::ViewController *controller);

protected:
    void childAppearance(bool appearing, bool animated, bool end) override;

private:
    void showSelected();
    QList<QPointer<ui::ViewController>> controllers_;
    QPointer<ui::ViewController> selected_;
    QPointer<ui::ViewController> shown_;
    QPointer<QZTabBar> tabBar_;
    QPointer<QZTabBarView> tabBarView_;
    bool tabBarHidden_ = false;
    bool visible_ = false;
    bool selectedOnce_ = false;
};
