#pragma once
// ui::ViewController: owns one view, loaded on first use (loadView, then viewDidLoad), and is told
// when it appears and disappears. It has a title and a navigation item, can present another
// controller modally and can contain child controllers. A memory warning unloads the view of a
// controller that is not on screen (viewWillUnload / viewDidUnload; it loads again when needed).
//
// A controller deletes its view when it goes. Containers (navigation, tab, presented
// controllers) own their children as QObject children.

#include "OwnedViews.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace ui {

class View;
class NavigationItem;
class NavigationController;
class TabBarController;
class TabBarItem;
class Touch;

class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;
    static QList<ViewController *> allControllers();

    View *view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Replaces the view (the navigation shell wraps a screen's view in a container this way).
    void setView(View *view);
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillUnload() {}
    virtual void viewDidUnload() {}
    virtual void didReceiveMemoryWarning();
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1; }
    // A desktop window never turns; containers pass these on to the screen they show.
    virtual void willRotateToInterfaceOrientation(int orientation, double duration) { (void)orientation; (void)duration; }
    virtual void willAnimateRotationToInterfaceOrientation(int orientation, double duration) { (void)orientation; (void)duration; }
    virtual void didRotateFromInterfaceOrientation(int fromOrientation) { (void)fromOrientation; }
    int interfaceOrientation() const { return 1; }

    QString title() const { return title_; }
    void setTitle(const QString &title);
    NavigationItem *navigationItem();
    TabBarItem *tabBarItem();
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }
    // The items the navigation controller's toolbar shows while this screen is on top. The
    // screen owns every item it was given (one left out may be shown again) until it goes.
    QList<View *> toolbarItems() const;
    void setToolbarItems(const QList<View *> &items, bool animated = false);

    ViewController *parentViewController() const { return parentController_; }
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;
    QList<ViewController *> childViewControllers() const;
    void addChildViewController(ViewController *child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController *) {}
    virtual void didMoveToParentViewController(ViewController *) {}

    // ---- modal presentation (slides up from the bottom over the key window) ----
    // The presented screen covers the presenter's outermost container: it and the screens it
    // shows get viewWillDisappear/viewDidDisappear, and viewWillAppear/viewDidAppear again on
    // dismissal, as for a push. Work that must go on under a modal is not tied to disappearing.
    void presentViewController(ViewController *controller, bool animated, std::function<void()> completion = {});
    void presentModalViewController(ViewController *controller, bool animated) { presentViewController(controller, animated); }
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
    ViewController *presentedViewController() const { return presented_; }
    ViewController *presentingViewController() const { return presenting_; }

    // ---- touches that reach the controller through its view ----
    virtual void touchesBegan(const Touch &touch);
    virtual void touchesMoved(const Touch &touch);
    virtual void touchesEnded(const Touch &touch);
    virtual void touchesCancelled(const Touch &touch);

    // ---- appearance, driven by containers ----
    enum Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appeared || appearance_ == Appearing; }
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    void setParentController(ViewController *p) { parentController_ = p; }

protected:
    virtual void childAppearance(bool appearing, bool animated, bool end);
    // Passes a container's own appearance call on to the one child it shows (none: nothing).
    static void forwardAppearance(ViewController *child, bool appearing, bool animated, bool end);
    // Shows `next` in place of `old` inside this controller's view: `next`'s view gets `frame` and
    // goes below `below` (on top when `below` is not in this view), `old`'s view leaves, and both
    // get their appearance calls when this controller is on screen.
    void switchShownChild(ViewController *old, ViewController *next, const QRectF &frame, View *below);
    // Runs `gone` when the window deletes this controller's view while the controller lives on
    // (late replies and timers then stop reaching the deleted views); never while the controller
    // itself is being destroyed, when its derived parts are already gone.
    void whenViewDestroyed(std::function<void()> gone);

private:
    QPointer<View> view_;
    QString title_;
    NavigationItem *navItem_ = nullptr;
    TabBarItem *tabItem_ = nullptr;
    QPointer<ViewController> parentController_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    // On a presented controller: the screen its presentation made disappear (null when that was
    // not on screen); it appears again when this one is dismissed.
    QPointer<ViewController> covered_;
    QList<QPointer<ViewController>> children_;
    QList<QPointer<View>> toolbarItems_;
    OwnedViews ownedToolbarItems_;
    Appearance appearance_ = Disappeared;
    bool appearAnimated_ = false;
    bool hidesBottomBar_ = false;
    bool loading_ = false;
    QMetaObject::Connection viewGone_;
};

}  // namespace ui
