#pragma once
// ui::TabBarController: several screens, one shown at a time, chosen from a 49-point bar at the
// bottom (which can be hidden). A delegate may refuse a selection and is told of each one.

#include "ViewController.h"
#include "WeakRef.h"

namespace ui {

class TabBar;
class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController *, ViewController *) { return true; }
    virtual void didSelectViewController(TabBarController *, ViewController *) {}
};

class TabBarController : public ViewController {
    Q_OBJECT
public:
    static constexpr double kBarHeight = 49;
    explicit TabBarController(QObject *parent = nullptr);

    QList<ViewController *> viewControllers() const;
    void setViewControllers(const QList<ViewController *> &controllers, bool animated = false);
    int selectedIndex() const { return selected_; }
    virtual void setSelectedIndex(int index);
    ViewController *selectedViewController() const;
    void setSelectedViewController(ViewController *c);
    TabBar *tabBar();
    bool isTabBarHidden() const { return barHidden_; }
    void setTabBarHidden(bool hidden);
    TabBarControllerDelegate *delegate() const;
    void setDelegate(TabBarControllerDelegate *d);

    void loadView() override;

protected:
    void childAppearance(bool appearing, bool animated, bool end) override;

private:
    void showSelected();
    void userSelect(int index);
    QList<QPointer<ViewController>> controllers_;
    int selected_ = 0;
    bool barHidden_ = false;
    TabBar *bar_ = nullptr;
    QPointer<ViewController> shown_;
    WeakRef<TabBarControllerDelegate> delegate_;
};

}  // namespace ui
