// Overlays shown once: the picture guide and the sliding tile strip.

#include "UserDetailViewController.h"
#include "UserDetailViewController-internal.h"

#include "Application.h"
#include "Button.h"
#include "Image.h"
#include "ImageView.h"
#include "Screen.h"
#include "Scheduler.h"
#include "UserDefaults.h"
#include "Files.h"
#include "KVersion.h"
#include "ScrollView.h"
#include "Window.h"

#include <QFileInfo>

using namespace userzone;

// ---- first-run overlays ----

void UserDetailViewController::showGuidePage() {
    // The guide's record is a plist of dictionaries: app version, then screen class name, then
    // true. A new version finds no entry of its own, so the guide shows again.
    const QString path = KBaseViewController::guideCachePath();
    const QString version = KVersion::currentVersion();
    fnd::Value flags = fnd::Value::fromPlist(fnd::files::readAll(path)).dictionaryForKey(version);
    // A missing file and a version not yet recorded both end here and count as nothing seen.
    if (!flags.isDictionary())
        flags = fnd::Value::dictionary();
    // Stops a second guide while one is still on the screen, besides the check for one already
    // seen.
    if (flags.boolForKey(screenClassName()) || guideView_)
        return;
    ui::Application *app = ui::Application::sharedApplication();
    // Prefers the zone's own window, then the key window, then the first one. Without any window
    // the guide covers just the zone's view.
    ui::Window *window = view()->window() ? view()->window() : app->keyWindow() ? app->keyWindow() : app->firstWindow();
    ui::View *host = window ? static_cast<ui::View *>(window) : view();
    auto *guide = new ui::Control(host->bounds());
    auto *picture = new ui::ImageView(guide->bounds());
    const bool tall = ui::Screen::mainScreen().currentModeSize() == QSizeF(640, 1136);
    picture->setImage(ui::Image::named(tall ? QStringLiteral("userzone_guide_iphone5") : QStringLiteral("userzone_guide")));
    // Touches pass through the picture to the control behind it, which closes the guide.
    picture->setUserInteractionEnabled(false);
    guide->addSubview(picture);
    guide->addTarget(this, [this](ui::Control *) { guideViewDisappear(); }, ui::ControlEventTouchUpInside);
    host->addSubview(guide);
    guideView_ = guide;
    // Only the running version's entry is kept.
    flags.set(screenClassName(), true);
    fnd::Value cache = fnd::Value::dictionary();
    cache.set(version, flags);
    // The folder must exist before the write. The record is saved as the guide appears, so it
    // counts as seen even if it isn't tapped away.
    fnd::files::createDirectories(QFileInfo(path).absolutePath());
    fnd::files::writeAtomically(path, cache.toPlist());
}

void UserDetailViewController::guideViewDisappear() {
    // The guide may be in the window and not in the zone's view, so it is guarded by its own
    // pointer during the fade.
    QPointer<ui::View> guide(guideView_);
    if (!guide)
        return;
    ui::View::animate(0.3, [guide] { if (guide) guide->setAlpha(0); }, [guide](bool) {
        if (guide)
            guide->removeFromSuperviewAndDelete();
    });
}

void UserDetailViewController::showSlideView() {
    static const QString key = QStringLiteral("showGuide");
    static const QString flag = QStringLiteral("SVMyzoneFirstShow");
    const QString version = KVersion::currentVersion();
    fnd::UserDefaults &defaults = fnd::UserDefaults::standard();
    fnd::Value all = defaults.dictionaryForKey(key);
    if (!all.isDictionary())
        all = fnd::Value::dictionary();
    fnd::Value entry = all.dictionaryForKey(version);
    if (entry.isDictionary() && entry.boolForKey(flag)) {
        defaults.setObject(all, key);
        return;
    }
    if (!entry.isDictionary()) {
        // A new version starts afresh: what older ones remembered goes.
        all = fnd::Value::dictionary();
        entry = fnd::Value::dictionary();
    }
    // The strip starts at its far end and slides back half a second later. On a strip 320 wide,
    // 483 + 320 = 803, the content width reDraw gives the own zone.
    if (buttonsScrollView)
        buttonsScrollView->setContentOffset(QPointF(483, 0));
    QPointer<UserDetailViewController> self(this);
    fnd::afterDelay(this, 0.5, [self] {
        if (self)
            self->scrollButtonsView();
    });
    // Recorded without waiting for the slide, so leaving the zone early doesn't bring it back.
    entry.set(flag, true);
    all.set(version, entry);
    defaults.setObject(all, key);
}
