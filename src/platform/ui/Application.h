#pragma once
// The application object: its delegate and the lifecycle the shell drives (launch, become
// active, resign, background, foreground, terminate, memory warning), the windows, the key
// window, the keyboard's state, and stand-ins for the idle timer, the icon badge and URL opening.
//
// Lifecycle notifications posted through fnd::NotificationCenter (object: the application):
//   "UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
//   "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
//   "UIApplicationWillEnterForegroundNotification", "UIApplicationWillTerminateNotification",
//   "UIApplicationDidReceiveMemoryWarningNotification".
// Keyboard notifications (sent while a text field or text view becomes or stops being first
// responder), user info {"frameBegin": rect, "frameEnd": rect, "duration": 0.25,
// "curve": 7} with rects as {"x","y","width","height"} dictionaries (read them with keyboardFrame()):
//   "UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification",
//   "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification",
//   "UIKeyboardWillChangeFrameNotification".

#include "Value.h"
#include "WeakRef.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUrl>

#include <functional>

namespace ui {

class ApplicationDelegate;
class Window;

extern const char *const kKeyboardWillShowNotification;
extern const char *const kKeyboardDidShowNotification;
extern const char *const kKeyboardWillHideNotification;
extern const char *const kKeyboardDidHideNotification;
extern const char *const kKeyboardWillChangeFrameNotification;
extern const char *const kKeyboardFrameBeginKey;   // "frameBegin"
extern const char *const kKeyboardFrameEndKey;     // "frameEnd"
extern const char *const kKeyboardDurationKey;     // "duration"

// Reads a rect stored as {"x","y","width","height"}.
QRectF rectFromValue(const fnd::Value &v);
fnd::Value valueFromRect(const QRectF &r);
// The end frame of a keyboard notification's user info.
QRectF keyboardFrame(const fnd::Value &userInfo, const char *key = kKeyboardFrameEndKey);

class Application : public QObject {
    Q_OBJECT
public:
    enum State { Active = 0, Inactive = 1, Background = 2 };
    // The desktop has no on-screen keyboard: the keyboard notifications still come (screens keep
    // their editing states by them), with a keyboard of no height, so no input moves away from
    // under the pointer that clicked it.
    static constexpr double kKeyboardHeight = 0;

    static Application *sharedApplication();

    ApplicationDelegate *delegate() const;
    void setDelegate(ApplicationDelegate *delegate);   // weak when the delegate is a QObject

    // ---- lifecycle, driven by the shell's main and by tests ----
    bool launch(const fnd::Value &options = {});
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();
    void receiveMemoryWarning();   // delegate, notification, then every view controller
    State applicationState() const { return state_; }

    // ---- windows ----
    QList<Window *> windows() const;
    Window *keyWindow() const;
    Window *firstWindow() const;   // the first window made (the app's main window)
    void registerWindow(Window *w);
    void unregisterWindow(Window *w);
    void setKeyWindow(Window *w);

    // ---- keyboard ----
    bool isKeyboardOnScreen() const { return keyboardShown_; }
    QRectF keyboardFrameInWindow() const;
    // Text inputs call this when they gain or lose focus; posts the keyboard notifications.
    void setKeyboardShown(bool shown);

    // ---- stand-ins ----
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }
    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }
    int statusBarOrientation() const { return 1; }   // portrait, always
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool h) { statusBarHidden_ = h; }
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkIndicator_ = v; }
    int beginBackgroundTask();
    void endBackgroundTask(int id);

    // ---- opening URLs ----
    // Only http, https and mailto leave the program; the opener (the desktop by default) can be
    // replaced by tests. Returns whether the URL was handed on.
    bool openURL(const QUrl &url);
    bool canOpenURL(const QUrl &url) const;
    void setURLOpener(std::function<bool(const QUrl &)> opener);
    void setAllowedSchemes(const QStringList &schemes);

private:
    Application();
    WeakRef<ApplicationDelegate> delegate_;
    State state_ = Inactive;
    QList<QPointer<Window>> windows_;
    QPointer<Window> keyWindow_;
    bool keyboardShown_ = false;
    bool idleTimerDisabled_ = false;
    bool statusBarHidden_ = false;
    bool networkIndicator_ = false;
    int badge_ = 0;
    int nextTask_ = 1;
    QStringList schemes_{"http", "https", "mailto"};
    std::function<bool(const QUrl &)> opener_;
};

}  // namespace ui
