/*
 * Carries the app through its lifecycle and tells the rest of the program about each step. A
 * lifecycle method that changes the state does so first, then calls the delegate, if there is one,
 * and then posts the notification, so observers run after the delegate. The same object keeps the
 * list of windows and the key window through pointers that become null when a window dies. It also
 * turns keyboard changes into notifications and lets out only URLs whose scheme is allowed.
 */
#include "Application.h"

#include "ApplicationDelegate.h"
#include "NotificationCenter.h"
#include "Screen.h"
#include "SystemLog.h"
#include "ViewController.h"
#include "Window.h"

#include <QDesktopServices>

namespace ui {

const char *const kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char *const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char *const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char *const kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const char *const kKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
const char *const kKeyboardFrameBeginKey = "frameBegin";
const char *const kKeyboardFrameEndKey = "frameEnd";
const char *const kKeyboardDurationKey = "duration";

QRectF rectFromValue(const fnd::Value &v) {
    return QRectF(v.value("x").toDouble(), v.value("y").toDouble(), v.value("width").toDouble(),
                  v.value("height").toDouble());
}

// Writes the same four keys that rectFromValue() reads; the two must change together.
fnd::Value valueFromRect(const QRectF &r) {
    return fnd::Value{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

QRectF keyboardFrame(const fnd::Value &userInfo, const char *key) { return rectFromValue(userInfo.value(key)); }

Application::Application() {
    opener_ = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

Application *Application::sharedApplication() {
    // Created on the first call and not deleted here, so the pointer stays usable until the
    // process ends.
    static Application *app = new Application;
    return app;
}

ApplicationDelegate *Application::delegate() const {
    return delegate_;
}

void Application::setDelegate(ApplicationDelegate *delegate) {
    delegate_ = delegate;
}

static void postApp(Application *app, const char *name) {
    fnd::NotificationCenter::defaultCenter().post(name, app);
}

// The delegate runs while the state is still Inactive, as initialised. Its answer is only
// returned: the app becomes active even when it is false.
bool Application::launch(const fnd::Value &options) {
    bool ok = true;
    if (auto *d = delegate())
        ok = d->didFinishLaunchingWithOptions(this, options);
    postApp(this, "UIApplicationDidFinishLaunchingNotification");
    becomeActive();
    return ok;
}

void Application::becomeActive() {
    state_ = Active;
    if (auto *d = delegate())
        d->applicationDidBecomeActive(this);
    postApp(this, "UIApplicationDidBecomeActiveNotification");
}

void Application::resignActive() {
    state_ = Inactive;
    if (auto *d = delegate())
        d->applicationWillResignActive(this);
    postApp(this, "UIApplicationWillResignActiveNotification");
}

void Application::enterBackground() {
    // An active app passes through Inactive first, so the delegate and observers hear of resigning
    // before the background. A full trip to the background and back reads Active, Inactive,
    // Background, Inactive, Active.
    if (state_ == Active)
        resignActive();
    state_ = Background;
    if (auto *d = delegate())
        d->applicationDidEnterBackground(this);
    postApp(this, "UIApplicationDidEnterBackgroundNotification");
}

void Application::enterForeground() {
    // Inactive while the delegate and observers prepare; becomeActive() at the end makes it Active
    // and sends the second pair of calls.
    state_ = Inactive;
    if (auto *d = delegate())
        d->applicationWillEnterForeground(this);
    postApp(this, "UIApplicationWillEnterForegroundNotification");
    becomeActive();
}

void Application::terminate() {
    if (auto *d = delegate())
        d->applicationWillTerminate(this);
    postApp(this, "UIApplicationWillTerminateNotification");
}

void Application::receiveMemoryWarning() {
    if (auto *d = delegate())
        d->applicationDidReceiveMemoryWarning(this);
    postApp(this, "UIApplicationDidReceiveMemoryWarningNotification");
    for (ViewController *vc : ViewController::allControllers())
        vc->didReceiveMemoryWarning();
}

// Skips entries whose window has been destroyed, so callers get no null pointers. The order is
// that of registration, which firstWindow() also relies on.
QList<Window *> Application::windows() const {
    QList<Window *> out;
    for (const auto &w : windows_)
        if (w)
            out << w;
    return out;
}

Window *Application::keyWindow() const { return keyWindow_; }

Window *Application::firstWindow() const {
    for (const auto &w : windows_)
        if (w)
            return w;
    return nullptr;
}

void Application::registerWindow(Window *w) {
    // Registering a window again keeps its first place in the list.
    if (!windows_.contains(w))
        windows_.append(w);
}

void Application::unregisterWindow(Window *w) {
    windows_.removeAll(w);
    // Entries of windows already destroyed have turned null and no longer match w, so they are
    // swept out separately.
    windows_.removeAll(nullptr);
    if (keyWindow_ == w)
        keyWindow_ = nullptr;
}

void Application::setKeyWindow(Window *w) { keyWindow_ = w; }

// A shown keyboard sits on the bottom edge of the screen and a hidden one starts just below it.
// With a height of 0 both are the same empty strip at the bottom.
QRectF Application::keyboardFrameInWindow() const {
    const QRectF b = Screen::mainScreen().bounds();
    return keyboardShown_ ? QRectF(0, b.height() - kKeyboardHeight, b.width(), kKeyboardHeight)
                          : QRectF(0, b.height(), b.width(), kKeyboardHeight);
}

void Application::setKeyboardShown(bool shown) {
    // Moving focus from one input to another may ask for the state already held; nothing is posted
    // then.
    if (shown == keyboardShown_)
        return;
    const QRectF b = Screen::mainScreen().bounds();
    const QRectF up(0, b.height() - kKeyboardHeight, b.width(), kKeyboardHeight);
    const QRectF down(0, b.height(), b.width(), kKeyboardHeight);
    fnd::Value info;
    // Showing goes from below the screen to its bottom edge, hiding the other way, so the end
    // frame is where the keyboard will be.
    info.set(kKeyboardFrameBeginKey, valueFromRect(shown ? down : up));
    info.set(kKeyboardFrameEndKey, valueFromRect(shown ? up : down));
    info.set(kKeyboardDurationKey, 0.25);
    info.set("curve", 7);
    auto &nc = fnd::NotificationCenter::defaultCenter();
    nc.post(kKeyboardWillChangeFrameNotification, nullptr, info);
    nc.post(shown ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, nullptr, info);
    // Changed between the two posts: observers of the "will" notifications still read the old
    // state from isKeyboardOnScreen(), those of the "did" ones the new.
    keyboardShown_ = shown;
    nc.post(shown ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, nullptr, info);
}

// Ids count up from 1. No record of running tasks is kept, so ending one has nothing to undo.
int Application::beginBackgroundTask() { return nextTask_++; }
void Application::endBackgroundTask(int) {}

bool Application::canOpenURL(const QUrl &url) const {
    // The URL's scheme is lowered but the list is compared as stored, so setAllowedSchemes() needs
    // lower-case entries: "HTTP" in the list would match nothing.
    return url.isValid() && schemes_.contains(url.scheme().toLower());
}

bool Application::openURL(const QUrl &url) {
    if (!canOpenURL(url)) {
        fnd::systemLog("openURL refused: " + url.toString());
        return false;
    }
    // An empty opener set through setURLOpener() makes this return false instead of calling an
    // empty function, which would throw.
    return opener_ ? opener_(url) : false;
}

void Application::setURLOpener(std::function<bool(const QUrl &)> opener) { opener_ = std::move(opener); }
void Application::setAllowedSchemes(const QStringList &schemes) { schemes_ = schemes; }

}  // namespace ui
