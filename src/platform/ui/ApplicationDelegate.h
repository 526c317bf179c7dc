#pragma once
// What the application object tells its delegate. Every call is optional (does nothing).

#include "Value.h"

#include <QUrl>

namespace ui {

class Application;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application *, const fnd::Value &) { return true; }
    virtual void applicationDidBecomeActive(Application *) {}
    virtual void applicationWillResignActive(Application *) {}
    virtual void applicationDidEnterBackground(Application *) {}
    virtual void applicationWillEnterForeground(Application *) {}
    virtual void applicationWillTerminate(Application *) {}
    virtual void applicationDidReceiveMemoryWarning(Application *) {}
    // A URL handed to the app (its own scheme); true when handled.
    virtual bool openURL(Application *, const QUrl &, const QString & /*sourceApplication*/) { return false; }
};

}  // namespace ui
