// The application object: lifecycle calls and states, URL opening through the allow-list,
// modal presentation.
#include "UiTestSupport.h"

#include "ApplicationDelegate.h"
#include "NotificationCenter.h"
#include "ViewController.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ui;

namespace {
// Notes each lifecycle call by name in the order it comes, so a test can compare the whole
// sequence at once.
struct Delegate : QObject, ApplicationDelegate {
    QStringList calls;
    bool didFinishLaunchingWithOptions(Application *, const fnd::Value &) override { calls << "launch"; return true; }
    void applicationDidBecomeActive(Application *) override { calls << "active"; }
    void applicationWillResignActive(Application *) override { calls << "resign"; }
    void applicationDidEnterBackground(Application *) override { calls << "background"; }
    void applicationWillEnterForeground(Application *) override { calls << "foreground"; }
    void applicationWillTerminate(Application *) override { calls << "terminate"; }
};
}  // namespace

TEST(Application, LifecycleStatesAndDelegate) {
    Application *app = Application::sharedApplication();
    auto d = std::make_unique<Delegate>();
    app->setDelegate(d.get());
    app->launch();
    EXPECT_EQ(app->applicationState(), Application::Active);
    app->enterBackground();
    EXPECT_EQ(app->applicationState(), Application::Background);
    app->enterForeground();
    EXPECT_EQ(app->applicationState(), Application::Active);
    app->terminate();
    // Comparing the full list also catches extra or reordered calls. Going to the background takes
    // two steps, "resign" then "background", and coming back mirrors them with "foreground" then
    // "active"; terminating from the active state adds "terminate" alone, with no second "resign".
    EXPECT_EQ(d->calls, (QStringList{"launch", "active", "resign", "background", "foreground", "active", "terminate"}));
    d.reset();
    app->becomeActive();   // a delegate that is gone is not called
    app->setDelegate(nullptr);
}

TEST(Application, OnlyAllowedSchemesLeaveTheProgram) {
    Application *app = Application::sharedApplication();
    QList<QUrl> opened;
    // Stands in for the system's opener: it records what gets through and reports success, so the
    // results below depend on the scheme check alone.
    app->setURLOpener([&](const QUrl &u) { opened << u; return true; });
    EXPECT_TRUE(app->openURL(QUrl("https://example.com/a")));
    EXPECT_TRUE(app->openURL(QUrl("mailto:someone@example.com")));
    EXPECT_FALSE(app->openURL(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(app->openURL(QUrl("javascript:alert(1)")));
    EXPECT_FALSE(app->openURL(QUrl()));
    // Shows that the refused addresses, the empty one included, never reached the opener, which
    // the false results alone would not prove.
    EXPECT_EQ(opened.size(), 2);
}

TEST(Application, ModalPresentationSlidesOverAndGoes) {
    uitest::Instant instant;
    uitest::ShownWindow w;
    auto *root = new ViewController;
    w->setRootViewController(root);
    auto *modal = new ViewController;
    bool shown = false;
    root->presentViewController(modal, true, [&] { shown = true; });
    // Checked straight after the call with no events run in between, so the presentation must be
    // complete when presentViewController returns, even though it was asked to animate.
    EXPECT_TRUE(shown);
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->view()->frame(), w->bounds());
    EXPECT_TRUE(modal->isVisible());
    // Becomes null when the controller is destroyed, so the deletion can be checked without
    // touching the raw pointer.
    QPointer<ViewController> gone(modal);
    modal->dismissViewControllerAnimated(true);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The dismissed controller is deleted through a deferred-delete event. No event loop runs here
    // to deliver it, so it is sent by hand; without this the check below would still find the
    // object alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    delete root;
}
