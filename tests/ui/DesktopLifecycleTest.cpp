// The desktop drives the app's life cycle: hiding, minimising or deactivating the window is
// leaving the foreground (resign active, then background); showing and activating it again is the
// return (foreground, then active). Run on the offscreen platform, and under Xvfb with a real X
// window by the ctest entry ui_lifecycle_xvfb.

#include "Application.h"
#include "ApplicationDelegate.h"
#include "DesktopLifecycle.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

struct Recorder : ui::ApplicationDelegate {
    QStringList calls;
    void applicationDidBecomeActive(ui::Application *) override { calls << "active"; }
    void applicationWillResignActive(ui::Application *) override { calls << "resign"; }
    void applicationDidEnterBackground(ui::Application *) override { calls << "background"; }
    void applicationWillEnterForeground(ui::Application *) override { calls << "foreground"; }
};

// Waits on the event loop (not on a clock) until the app reaches `state`.
bool reaches(ui::Application *app, ui::Application::State state) {
    return QTest::qWaitFor([&] { return app->applicationState() == state; }, 30000);
}

bool activate(QWidget &w) {
    w.show();
    w.raise();
    w.activateWindow();
    w.windowHandle()->requestActivate();
    return QTest::qWaitForWindowActive(&w, 30000);
}

class DesktopLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = ui::Application::sharedApplication();
        app->setDelegate(&recorder);
        app->becomeActive();
        recorder.calls.clear();
        window.resize(160, 284);
    }
    void TearDown() override { app->setDelegate(nullptr); }
    ui::Application *app = nullptr;
    Recorder recorder;
    QWidget window;
};

TEST_F(DesktopLifecycleTest, HidingAndShowingTheWindowLeavesAndReturns) {
    ASSERT_TRUE(activate(window));
    ui::DesktopLifecycle lifecycle(app, window.windowHandle());
    lifecycle.update();
    EXPECT_TRUE(recorder.calls.isEmpty()) << recorder.calls.join(',').toStdString();

    window.hide();
    ASSERT_TRUE(reaches(app, ui::Application::Background));
    EXPECT_EQ(recorder.calls, (QStringList{"resign", "background"}));

    recorder.calls.clear();
    ASSERT_TRUE(activate(window));
    ASSERT_TRUE(reaches(app, ui::Application::Active));
    EXPECT_EQ(recorder.calls, (QStringList{"foreground", "active"}));
}

TEST_F(DesktopLifecycleTest, MinimisingIsLeavingAndRestoringIsReturning) {
    ASSERT_TRUE(activate(window));
    ui::DesktopLifecycle lifecycle(app, window.windowHandle());
    window.showMinimized();
    ASSERT_TRUE(reaches(app, ui::Application::Background));
    EXPECT_EQ(recorder.calls, (QStringList{"resign", "background"}));

    recorder.calls.clear();
    window.showNormal();
    ASSERT_TRUE(activate(window));
    ASSERT_TRUE(reaches(app, ui::Application::Active));
    EXPECT_EQ(recorder.calls, (QStringList{"foreground", "active"}));
}

// A window the desktop has not activated yet (start-up, or a platform that never activates
// windows) leaves the app active as it was launched.
TEST_F(DesktopLifecycleTest, AWindowNeverShownInFrontLeavesTheAppAsLaunched) {
    ui::DesktopLifecycle lifecycle(app, window.windowHandle());
    lifecycle.update();
    window.show();
    window.hide();
    lifecycle.update();
    EXPECT_EQ(app->applicationState(), ui::Application::Active);
    EXPECT_TRUE(recorder.calls.isEmpty());
}

}  // namespace
