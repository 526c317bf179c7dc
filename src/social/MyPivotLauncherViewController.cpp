/*
 * Hosts the tile grid and answers its three delegate calls. Editing puts up a button that ends it;
 * selecting a tile opens that tile's screen in its own navigation controller, zooming in over a
 * darkening overlay, and closeView plays this backwards before dismissing.
 * launcherNavigationController_ is set while a screen is open and keeps a second one from opening.
 */
#include "MyPivotLauncherViewController.h"

#include "Button.h"
#include "KNViewController.h"
#include "MyPivotLauncherItem.h"
#include "MyPivotLauncherView.h"
#include "NavigationBarFake.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"

#include <QTransform>

MyPivotLauncherViewController::MyPivotLauncherViewController(QObject *parent) : KBaseViewController(parent) {}

void MyPivotLauncherViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    launcherView_ = new MyPivotLauncherView(view()->bounds());
    launcherView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    launcherView_->setDelegate(this);
    view()->addSubview(launcherView_);
}

void MyPivotLauncherViewController::launcherViewDidBeginEditing(MyPivotLauncherView *) {
    auto *done = new ui::Button(QRectF(0, 0, 50, 30));
    done->setTitle(QStringLiteral("完成"));
    done->addTarget(this, [this](ui::Control *) {
        if (launcherView_)
            launcherView_->endEditing();
    }, ui::ControlEventTouchUpInside);
    doneButton_ = done;
    // Without a bar of this kind the button goes straight into the view, so editing can still be
    // ended.
    if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this)))
        bar->setRightBarButtonItem(done);
    else
        view()->addSubview(done);
}

void MyPivotLauncherViewController::launcherViewDidEndEditing(MyPivotLauncherView *) {
    // The bar's right item is cleared only if it is still this button; one set by someone else
    // meanwhile stays.
    if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this)); bar && bar->rightBarButtonItem() == doneButton_)
        bar->setRightBarButtonItem(nullptr);
    if (doneButton_)
        doneButton_->removeFromSuperviewAndDelete();
}

void MyPivotLauncherViewController::launcherViewItemSelected(MyPivotLauncherItem *item) {
    // The controller name comes with the tile, so a name the factory does not know is ignored.
    if (!item || launcherNavigationController_ || !ScreenFactory::isRegistered(item->targetController()))
        return;
    KBaseViewController *screen = ScreenFactory::create(item->targetController());
    if (!screen)
        return;
    screen->setTitle(item->title());
    auto *nav = new KNViewController(screen);
    launcherNavigationController_ = nav;
    auto *back = new ui::Button(QRectF(0, 0, 40, 30));
    back->setImage(ui::Image::named(QStringLiteral("launcher")));
    back->addTarget(this, [this](ui::Control *) { closeView(); }, ui::ControlEventTouchUpInside);
    // With no bar to take the button, nothing else would own it, so it is deleted here.
    if (NavigationBarFake *bar = nav->navItemForViewController(screen))
        bar->setLeftBarButtonItem(back);
    else
        delete back;
    // The overlay joins this controller's view before the screen is presented; the presentation
    // itself is not animated because the zoom below takes its place.
    overlay_ = new ui::View(view()->bounds());
    overlay_->setBackgroundColor(Qt::black);
    overlay_->setAlpha(0);
    view()->addSubview(overlay_);
    // The tile's screen grows out of nothing over the darkening grid.
    presentViewController(nav, false);
    ui::View *shown = nav->view();
    shown->setTransform(QTransform::fromScale(kZoomedOutScale, kZoomedOutScale));
    const QPointer<ui::View> overlay(overlay_), zoomed(shown);
    ui::View::animate(kZoomSeconds, [overlay, zoomed] {
        if (overlay)
            overlay->setAlpha(kOverlayAlpha);
        if (zoomed)
            zoomed->setTransform(QTransform());
    });
}

void MyPivotLauncherViewController::closeView() {
    // The member is cleared at once, but the screen must last until the animation ends, so the
    // finishing step carries its own weak pointer to it.
    ui::ViewController *nav = launcherNavigationController_;
    launcherNavigationController_ = nullptr;
    // The view is asked for only if already loaded, so that closing does not create one.
    const QPointer<ui::View> overlay(overlay_), zoomed(nav && nav->isViewLoaded() ? nav->view() : nullptr);
    const QPointer<MyPivotLauncherViewController> self(this);
    // The screen shrinks back to nothing while the overlay clears; then both go.
    ui::View::animate(kZoomSeconds, [overlay, zoomed] {
        if (overlay)
            overlay->setAlpha(0);
        if (zoomed)
            zoomed->setTransform(QTransform::fromScale(kZoomedOutScale, kZoomedOutScale));
    }, [self, overlay, presented = QPointer<ui::ViewController>(nav)](bool) {
        // The overlay is removed even if this controller is gone. Dismissal needs the controller,
        // and happens only if it still presents that same screen.
        if (overlay)
            overlay->removeFromSuperviewAndDelete();
        if (!self)
            return;
        // Dismissing tells the screens it covered (this one among them) that they show again.
        if (presented && self->presentedViewController() == presented)
            self->dismissViewControllerAnimated(false);
    });
}
