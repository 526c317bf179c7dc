/*
 * Wraps the screens of one navigation stack in containers that carry a drawn bar, and plays custom
 * transitions on pushes and pops. fakedView builds a wrapper on first request, and the bar, title
 * and transition methods go through it. The AnimationInfo given at the push is kept in the wrapper
 * for the later pop; setAnimationForController reads it there, so it has to be stored first. The
 * transition goes onto this controller's layer, and the base then switches screens without its own
 * animation.
 */
#include "KNViewController.h"

#include "Application.h"
#include "Button.h"
#include "ImageView.h"
#include "NavigationBarFake.h"
#include "NavigationItem.h"
#include "UIParentView.h"
#include "Window.h"

KNViewController::KNViewController(ui::ViewController *root, QObject *parent)
    : ui::NavigationController(root, parent) {
    // The system bar never shows; each screen carries a drawn one.
    ui::NavigationController::setNavigationBarHidden(true, false);
}

void KNViewController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    // The base version is named outright, since the overrides here hide the drawn bar of the top
    // screen and not the system bar.
    ui::NavigationController::setNavigationBarHidden(true, false);
    fakedView(topViewController());
}

void KNViewController::willShowViewController(ui::ViewController *controller, bool animated) {
    ui::NavigationController::willShowViewController(controller, animated);
    fakedView(controller);
}

UIParentView *KNViewController::fakedView(ui::ViewController *controller) {
    if (!controller)
        return nullptr;
    ui::View *view = controller->view();
    // The wrapper's type is the mark of a finished job: a second call returns the same wrapper and
    // does not stack another bar.
    if (auto *existing = qobject_cast<UIParentView *>(view))
        return existing;
    const double barWidth = isViewLoaded() ? this->view()->width() : view->width();
    auto *strip = new ui::View(QRectF(0, 0, barWidth, kStatusBarHeight));
    strip->setBackgroundColor(Qt::black);
    const double statusHeight = kStatusBarHeight;
    auto *bar = new NavigationBarFake(QRectF(0, statusHeight, barWidth, NavigationBarFake::kHeight));
    bar->setAutoresizingMask(ui::AutoresizingNone);
    // Only the root, at index 0, goes without a back button; a screen not in the list yet gives -1
    // and gets one.
    if (viewControllers().indexOf(controller) != 0) {
        // The stand-in back button is the bar's, also once the screen puts its own in its place.
        auto *back = new ui::Button;
        back->setImage(ui::Image::named("nav_back"));
        back->setShowsTouchWhenHighlighted(true);
        back->addTarget(this, [this](ui::Control *) { leftButtonClicked(); }, ui::ControlEventTouchUpInside);
        bar->setLeftBarButtonItem(back);
    }
    const QString title = controller->navigationItem()->title();
    if (!title.isEmpty())
        bar->setTitle(title);
    view->setAutoresizingMask(ui::FlexibleHeight | ui::FlexibleBottomMargin);
    const QRectF f = view->frame();
    auto *container = new UIParentView(f);
    container->setBackgroundColor(Qt::transparent);
    container->addSubview(view);
    container->vcView = view;
    container->navFake = bar;
    const double down = bar->frame().y() + bar->height();
    // The content gives up the room above it: status strip 20 plus bar 40 makes 60, so a 480 high
    // screen keeps 420 from y 60.
    view->setFrame(QRectF(0, down, f.width(), f.height() - down));
    container->addSubview(bar);
    // From here controller->view() is the container, and the screen's own view is reached through
    // vcView.
    controller->setView(container);
    container->addSubview(strip);
    container->statusBar = strip;
    container->statusBarHeight = statusHeight;
    return container;
}

NavigationBarFake *KNViewController::navItemForViewController(ui::ViewController *controller) {
    UIParentView *p = fakedView(controller);
    return p ? p->navFake : nullptr;
}

NavigationBarFake *KNViewController::topNavItem() { return navItemForViewController(topViewController()); }

void KNViewController::setTopNavTitle(const QString &title) {
    if (NavigationBarFake *bar = topNavItem())
        bar->setTitle(title);
}

void KNViewController::setNavTitle(const QString &title, ui::ViewController *controller) {
    if (NavigationBarFake *bar = navItemForViewController(controller))
        bar->setTitle(title);
}

void KNViewController::setNavigationBarHidden(bool hidden) {
    UIParentView *p = fakedView(topViewController());
    // Without the check for an unchanged state, a repeated call would move the content's top edge
    // a second time.
    if (!p || !p->navFake || p->navFake->isHidden() == hidden)
        return;
    p->navFake->setHidden(hidden);
    const double h = p->navFake->height();
    QRectF f = p->vcView->frame();
    // Only the top edge moves: hiding takes the content from y 60, height 420, to y 20, height
    // 460, and showing reverses that.
    if (hidden)
        f.adjust(0, -h, 0, 0);
    else
        f.adjust(0, h, 0, 0);
    p->vcView->setFrame(f);
}

void KNViewController::setNavigationBarHidden(bool hidden, bool) { setNavigationBarHidden(hidden); }

void KNViewController::leftButtonClicked() { popViewControllerAnimated(true); }

void KNViewController::pushController(ui::ViewController *controller, const AnimationInfo &info) {
    if (!controller)
        return;
    // The screen joins this stack before its view is built, so a screen that puts buttons in its
    // bar while it builds finds its own bar (not a loose navigation item).
    if (controller->parentViewController() != this)
        addChildViewController(controller);
    UIParentView *p = fakedView(controller);
    p->animationInfo = info;
    setAnimationForController(controller);
    const bool custom = info.type() != 0 || info.animation.has_value();
    pushViewController(controller, !custom);
}

ui::ViewController *KNViewController::popViewControllerAnimated(bool animated) {
    ui::ViewController *top = topViewController();
    UIParentView *p = fakedView(top);
    // With one screen left there is nothing to go back to, so no transition is added. Otherwise
    // stored info decides, whatever `animated` says.
    if (p && !p->animationInfo.isEmpty() && viewControllers().size() > 1) {
        AnimationInfo info = p->animationInfo;
        info.values.set("isPop", "1");
        p->animationInfo = info;
        setAnimationForController(top);
        return ui::NavigationController::popViewControllerAnimated(false);
    }
    return ui::NavigationController::popViewControllerAnimated(animated);
}

void KNViewController::popControllerWithAnimation(const AnimationInfo &given) {
    ui::ViewController *top = topViewController();
    UIParentView *p = fakedView(top);
    if (!p)
        return;
    AnimationInfo info = p->animationInfo;
    info.values.set("isPop", "1");
    // The stored start becomes the target, and `given` goes over it last, so it can name where the
    // picture is now. Stored x0 10 and given x0 200 make it fly from 200 back to 10. Types without
    // this bit make no use of `given`.
    if (info.type() & 2) {
        // The picture flies back to where it came from.
        info.values.set("x1", info.values.value("x0"));
        info.values.set("y1", info.values.value("y0"));
        info.merge(given);
    }
    // Stored before the pop, because popViewControllerAnimated reads the info from the wrapper and
    // starts the transition itself.
    p->animationInfo = info;
    popViewControllerAnimated(false);
}

void KNViewController::setAnimationForController(ui::ViewController *controller) {
    UIParentView *p = fakedView(controller);
    if (!p)
        return;
    const AnimationInfo &info = p->animationInfo;
    const std::int64_t type = info.type();
    const bool pop = info.isPop();
    ui::Layer *layer = view()->layer();
    if (type == 0) {
        if (info.animation)
            layer->addAnimation(*info.animation);
        return;
    }
    using T = ui::Transition;
    const auto side = pop ? T::FromLeft : T::FromRight;
    // The bits are tested one by one and may be combined: type 5 adds both the fade and the slide.
    // A ready-made transition counts only with type 0.
    if (type & 1)
        layer->addAnimation(T::make(T::Fade, side, 0.3));
    if (type & 2)
        zoomOverlay(info);
    if (type & 4)
        layer->addAnimation(T::make(T::Push, pop ? T::FromBottom : T::FromTop, 0.2));
    if (type & 8)
        layer->addAnimation(T::make(T::Cube, side, 0.5));
    if (type & 16)
        layer->addAnimation(T::make(T::RippleEffect, side, 0.5));
}

void KNViewController::zoomOverlay(const AnimationInfo &info) {
    ui::Window *window = ui::Application::sharedApplication()->firstWindow();
    if (!window)
        return;
    // The cover and the picture are put on the window, not in this controller's view, so the
    // switch of screens goes on beneath them.
    auto *white = new ui::View(window->bounds());
    white->setBackgroundColor(Qt::white);
    white->setAlpha(0);
    window->addSubview(white);
    ui::View::animate(0.2, [white] { white->setAlpha(1); });
    const double x0 = info.number("x0"), y0 = info.number("y0"), x1 = info.number("x1"), y1 = info.number("y1");
    const double w = info.number("width"), h = info.number("height");
    auto *image = new ui::ImageView(QRectF(x0, y0, w, h));
    image->setImage(info.image);
    // A picture that does not move starts at 0.9, so the half second still shows a slight change.
    image->setAlpha(x0 == x1 && y0 == y1 ? 0.9 : 1.0);
    window->addSubview(image);
    QPointer<ui::View> pw(white), pi(image);
    ui::View::animate(0.5, [image, x1, y1, w, h] {
        image->setFrame(QRectF(x1, y1, w, h));
        image->setAlpha(1);
    }, [pw, pi](bool) {
        if (pw)
            pw->removeFromSuperviewAndDelete();
        if (pi)
            pi->removeFromSuperviewAndDelete();
    });
}
