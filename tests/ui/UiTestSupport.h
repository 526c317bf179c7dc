#pragma once
// Shared by the user-interface tests: a shown window and real mouse clicks through QTest on the
// window's widget, at points in window coordinates.

#include "Application.h"
#include "View.h"
#include "Window.h"

#include <QGraphicsView>
#include <QTest>
#include <QWheelEvent>

namespace uitest {

inline QPoint toWidget(ui::Window *w, const QPointF &p) { return w->hostView()->mapFromScene(p); }

inline void tap(ui::Window *w, const QPointF &p) {
    QTest::mouseClick(w->hostView()->viewport(), Qt::LeftButton, Qt::NoModifier, toWidget(w, p));
}

inline void tapView(ui::View *v) {
    ui::View::flushLayouts();
    tap(v->window(), v->convertPointToView(v->bounds().center(), nullptr));
}

// A drag in steps with short real waits (the scroll view measures speed by the clock).
inline void drag(ui::Window *w, const QPointF &from, const QPointF &to, int steps = 8, int waitMs = 8) {
    QWidget *vp = w->hostView()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, toWidget(w, from));
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = from + (to - from) * (double(i) / steps);
        QMouseEvent move(QEvent::MouseMove, toWidget(w, p), vp->mapToGlobal(toWidget(w, p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QTest::qWait(waitMs);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, toWidget(w, to));
}

// One notch of the mouse wheel over `v`'s middle: `notches` below 0 scroll the content up (towards
// its end), as turning the wheel towards oneself does.
inline void wheel(ui::View *v, int notches) {
    ui::View::flushLayouts();
    ui::Window *w = v->window();
    QWidget *vp = w->hostView()->viewport();
    const QPoint at = toWidget(w, v->convertPointToView(v->bounds().center(), nullptr));
    QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(vp, &e);
}

struct ShownWindow {
    ui::Window *window;
    ShownWindow() : window(new ui::Window) {
        window->setBackgroundColor(Qt::white);
        window->makeKeyAndVisible();
        window->hostView()->activateWindow();
        QApplication::setActiveWindow(window->hostView());
        (void)QTest::qWaitForWindowExposed(window->hostView());
    }
    ~ShownWindow() { delete window; }
    ui::Window *operator->() const { return window; }
};

struct Instant {
    Instant() { ui::View::setAnimationsInstant(true); }
    ~Instant() { ui::View::setAnimationsInstant(false); }
};

}  // namespace uitest
