#pragma once
// ui::NavigationController: a stack of screens with push and pop (animated or not), a delegate
// told before and after a screen is shown, and a navigation bar (hideable). While a transition
// runs, further pushes and pops wait in a queue and run one after another when it ends, so none
// is lost. Popped screens are deleted once their transition has finished.

#include "ViewController.h"
#include "WeakRef.h"

#include <QRectF>

#include <deque>
#include <functional>

namespace ui {

class NavigationBar;
class NavigationController;
class Toolbar;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController *, ViewController *, bool /*animated*/) {}
    virtual void didShowViewController(NavigationController *, ViewController *, bool /*animated*/) {}
};

class NavigationController : public ViewController {
    Q_OBJECT
public:
    static constexpr double kBarHeight = 44;
    static constexpr double kPushDuration = 0.35;

    explicit NavigationController(ViewController *root = nullptr, QObject *parent = nullptr);
    ~NavigationController() override;

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    ViewController *visibleViewController() const;

    virtual void pushViewController(ViewController *controller, bool animated);
    virtual ViewController *popViewControllerAnimated(bool animated);
    virtual QList<ViewController *> popToViewController(ViewController *controller, bool animated);
    virtual QList<ViewController *> popToRootViewControllerAnimated(bool animated);
    virtual void setViewControllers(const QList<ViewController *> &controllers, bool animated = false);

    NavigationControllerDelegate *delegate() const;
    void setDelegate(NavigationControllerDelegate *delegate);   // weak when a QObject

    NavigationBar *navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    virtual void setNavigationBarHidden(bool hidden);
    virtual void setNavigationBarHidden(bool hidden, bool animated);
    // The toolbar at the bottom, showing the top screen's toolbarItems; hidden until asked for.
    // While it shows, the screens stand above it.
    Toolbar *toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);

    bool isTransitioning() const { return transitioning_; }
    int pendingOperations() const { return int(queue_.size()); }
    // Where the top screen's view sits in this controller's view.
    QRectF contentFrame() const;

    void loadView() override;
    void viewDidLoad() override;

protected:
    // Called before the delegate, with the screen about to be shown.
    virtual void willShowViewController(ViewController *controller, bool animated);
    virtual void didShowViewController(ViewController *controller, bool animated);
    void childAppearance(bool appearing, bool animated, bool end) override;

private:
    void enqueue(std::function<void()> op);
    void runNext();
    void transition(ViewController *from, ViewController *to, bool animated, bool push,
                    QList<ViewController *> removed);
    void adopt(ViewController *c);
    void updateBar();
    QList<QPointer<ViewController>> stack_;
    std::deque<std::function<void()>> queue_;
    bool transitioning_ = false;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    NavigationBar *bar_ = nullptr;
    Toolbar *toolbar_ = nullptr;
    WeakRef<NavigationControllerDelegate> delegate_;
};

}  // namespace ui
