/*
 * Translates window and application signals into life-cycle calls on the app: each watched signal
 * leads to update(), which reads the whole desktop state afresh and acts only when it differs from
 * the app's state.
 */
#include "DesktopLifecycle.h"

#include "Application.h"

#include <QGuiApplication>
#include <QWindow>

namespace ui {

DesktopLifecycle::DesktopLifecycle(Application *app, QWindow *window, QObject *parent)
    : QObject(parent), app_(app), window_(window) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &DesktopLifecycle::update);
    if (window) {
        connect(window, &QWindow::visibilityChanged, this, &DesktopLifecycle::update);
        connect(window, &QWindow::windowStateChanged, this, &DesktopLifecycle::update);
        connect(window, &QWindow::activeChanged, this, &DesktopLifecycle::update);
    }
    // Picks up a state that was reached before the signals were connected.
    update();
}

bool DesktopLifecycle::isInFront() const {
    // window_ goes null when the window is destroyed, which counts as not in front.
    if (!window_ || !window_->isVisible())
        return false;
    // Qt can report a minimised window as visible, so this needs its own test.
    if (window_->windowStates() & Qt::WindowMinimized)
        return false;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void DesktopLifecycle::update() {
    const bool front = isInFront();
    if (front) {
        seenInFront_ = true;
        if (app_->applicationState() == Application::Background)
            app_->enterForeground();   // foreground, then active
        else if (app_->applicationState() == Application::Inactive)
            app_->becomeActive();
        return;
    }
    if (seenInFront_ && app_->applicationState() != Application::Background)
        app_->enterBackground();   // resign active, then background
}

}  // namespace ui
