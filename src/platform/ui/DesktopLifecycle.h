#pragma once
// Drives the application's life cycle from the desktop: a desktop has no home button, so the
// window losing activation, being hidden or being minimised is the app leaving the foreground
// (resign active, then background), and the window coming back shown, restored and active is its
// return (foreground, then active). A desktop sends no memory warnings; tests call
// Application::receiveMemoryWarning directly.

#include <QObject>
#include <QPointer>

class QWindow;

namespace ui {

class Application;

class DesktopLifecycle : public QObject {
    Q_OBJECT
public:
    // Watches the desktop window `window` (the host of the app's one window) for `app`.
    DesktopLifecycle(Application *app, QWindow *window, QObject *parent = nullptr);

    // Whether the desktop currently shows the app in front: its window visible, not minimised,
    // and the application active.
    bool isInFront() const;

public slots:
    // Compares what the desktop shows with the application's state and moves the state across.
    void update();

private:
    Application *app_;
    QPointer<QWindow> window_;
    // The app is moved to the background only after the desktop has once shown it active: at
    // start-up a window is inactive until the desktop activates it, and on a platform that never
    // activates windows (offscreen runs) the app stays active as launched.
    bool seenInFront_ = false;
};

}  // namespace ui
