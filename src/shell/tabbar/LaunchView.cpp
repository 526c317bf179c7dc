/*
 * Looks up the item's picture in the image cache, starts its loading through a hidden image view,
 * and lays a tappable copy over the view on a cache hit; setItem must come before
 * showLaunchImageView.
 */
#include "LaunchView.h"

#include "Application.h"
#include "Button.h"
#include "ImageCache.h"
#include "ImageView.h"
#include "LaunchViewDelegate.h"
#include "UIAsyncImageView.h"
#include "Window.h"

LaunchView::LaunchView(const QRectF &frame) : ui::View(frame) {}

void LaunchView::showLaunchImageView() {
    // Asked before the load starts, so a picture fetched by this very call does not count as
    // cached.
    const bool cached = !ImageCache::sharedImageCache().imageFromKey(item_.image, true).isNull();
    // The hidden loader is created once and reused by later calls.
    if (!loader_) {
        loader_ = new UIAsyncImageView(QRectF(QPointF(0, 0), bounds().size()));
        loader_->setHidden(true);
        addSubview(loader_);
    }
    loader_->LoadImage(item_.image);
    if (!cached)
        return;
    auto *button = new ui::Button(frame());
    button->setBackgroundColor(Qt::transparent);
    auto *image = new ui::ImageView(frame());
    image->setImage(ImageCache::sharedImageCache().imageFromKey(item_.image, true));
    image->setTag(kLaunchTag);
    button->addSubview(image);
    button->addTarget(this, [this](ui::Control *) { onLaunchImageViewClicked(); }, ui::ControlEventTouchUpInside);
    addSubview(button);
}

void LaunchView::onLaunchImageViewClicked() {
    if (delegate_)
        delegate_->onLaunchViewClicked(item_);
}

void LaunchView::removeLaunchImageView() {
    ui::Application *app = ui::Application::sharedApplication();
    ui::Window *w = app->keyWindow() ? app->keyWindow() : app->firstWindow();
    if (!w)
        return;
    if (ui::View *v = w->viewWithTag(kLaunchTag))
        v->removeFromSuperviewAndDelete();
}
