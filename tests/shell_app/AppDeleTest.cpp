// The launched app against the local server, on the test clock: the six tabs, the unread-count
// poll chain, the configuration fall-back, the daily version check, background entry, the
// capability checks and the payment return.

#include "AlertView.h"
#include "AppDele.h"
#include "Dispatch.h"
#include "Application.h"
#include "DesktopLifecycle.h"
#include "DeviceInformation.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "KUITabBarController.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "NowPlaying.h"
#include "Reachability.h"
#include "RequestObj.h"
#include "Session.h"
#include "ShellAppEnv.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "iVelum.h"

#include <QGraphicsView>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

namespace {
// Looks through a tab's navigation stack to its first screen. `value(0)` gives null for an empty
// list and the cast passes null on, so a stack of another type, an empty one or a root of another
// class all end as an empty name instead of a crash.
QString rootClass(ui::ViewController *stack) {
    auto *nav = qobject_cast<KNViewController *>(stack);
    auto *root = nav ? qobject_cast<KBaseViewController *>(nav->viewControllers().value(0)) : nullptr;
    return root ? root->screenClassName() : QString();
}
}  // namespace

TEST(AppDeleLaunch, SixTabsInOrderAndThePlaybackSession) {
    ShellAppEnv env;
    AppDele *app = env.launch();
    const QList<ui::ViewController *> tabs = app->tabBarController()->viewControllers();
    QStringList names;
    for (ui::ViewController *t : tabs)
        names << rootClass(t);
    // Comparing the whole list checks the number of tabs and their order at once; a tab that could
    // not be resolved shows up as an empty name in the failure text.
    EXPECT_EQ(names, QStringList({"HomeViewControllerV4", "NewsViewController", "FindFriendViewController",
                                  "MyZoneViewController", "PlazaViewController", "FamilyViewController"}));
    EXPECT_EQ(app->tabBarController()->selectedIndex(), 0);
    EXPECT_TRUE(ui::Application::sharedApplication()->isIdleTimerDisabled());
    EXPECT_TRUE(NowPlaying::isReceiving());
}

// On the test clock: cycle one at 5 s asks notify2, cycle two at 5 + 10 = 15 s asks unreadinfo,
// and cycle three at 15 + 30 = 45 s asks notify2 again. Each gap is the interval known when the
// cycle before it ran.
TEST(AppDelePoll, FirstPollAtFiveSecondsThenAlternatingAtTheReplyInterval) {
    ShellAppEnv env;
    env.reply("content.notify.notify2", R"({"result": {"at": 2}, "interval": 30})");
    // A user is needed here, since an anonymous poll cycle sends nothing.
    ShellAppEnv::setUser("1001");
    env.launch();
    ShellAppEnv::advance(4.9);
    EXPECT_EQ(env.count("content.notify.notify2"), 0);
    ShellAppEnv::advance(0.1);
    // The reply comes over a real connection while the test clock stands still. It has to be in
    // before the clock moves on, because the cycle at 15 s plans the one after it with this value;
    // otherwise that gap would be 10 s again.
    ASSERT_TRUE(sv::test::waitUntil([&] { return Notification::sharedNotification()->interval == 30; }));
    EXPECT_EQ(env.count("content.notify.notify2"), 1);
    // The next cycle was planned with the interval read when the cycle ran (10, the reply came later).
    ShellAppEnv::advance(10);
    ASSERT_TRUE(sv::test::waitUntil([&] { return env.count("content.pm.unreadinfo") == 1; }));
    // Stops at 44.9 s, just short of the third cycle, to show that the 30 s interval is really in
    // use.
    ShellAppEnv::advance(29.9);
    EXPECT_EQ(env.count("content.notify.notify2"), 1);
    ShellAppEnv::advance(0.1);
    ASSERT_TRUE(sv::test::waitUntil([&] { return env.count("content.notify.notify2") == 2; }));
}

TEST(AppDelePoll, AnonymousOrLiveRoomSendsNothingButKeepsTheChain) {
    ShellAppEnv env;
    AppDele *app = env.launch();   // anonymous
    ShellAppEnv::advance(5.0);
    // The counter goes up for a cycle that sends nothing too, so it proves the chain is alive
    // where the request counts cannot.
    EXPECT_EQ(app->pollCycle(), 1u);
    EXPECT_TRUE(app->hasPendingPoll());
    ShellAppEnv::setUser("1001");
    Session::sharedSession()->setCacheMemValue("disableloopapi", true);
    // No reply has changed the interval, so the second cycle is due 10 s after the first.
    ShellAppEnv::advance(10.0);
    EXPECT_EQ(app->pollCycle(), 2u);
    // The condition is never true, so this just lets 0.2 s pass for a stray request to reach the
    // server before the counts are read.
    sv::test::waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(env.count("content.notify.notify2") + env.count("content.pm.unreadinfo"), 0);
    // The session is shared, so the flag is cleared again rather than left set after the test.
    Session::sharedSession()->setCacheMemValue("disableloopapi", fnd::Value());
}

TEST(AppDelePoll, BackgroundEntryKeepsOnePollChainAndSetsTheBadge) {
    ShellAppEnv env;
    AppDele *app = env.launch();
    ui::Application *ui = ui::Application::sharedApplication();
    // Two seconds before the first poll would be due, so the cycle counted below can only come
    // from the background entry.
    ShellAppEnv::advance(3.0);
    ui->enterBackground();   // polls now, replacing the pending cycle
    EXPECT_EQ(app->pollCycle(), 1u);
    // Set after the background entry, so the badge has to follow the counts as they stand later,
    // not those at the moment of entry.
    Notification::sharedNotification()->intNewAtMeCount = 3;
    ShellAppEnv::advance(2.0);
    EXPECT_EQ(ui->applicationIconBadgeNumber(), Notification::sharedNotification()->totalCount());
    // Rules out a match of zero with zero in the line above.
    EXPECT_GT(ui->applicationIconBadgeNumber(), 0);
    ui->becomeActive();
    ui->enterBackground();
    ui->becomeActive();
    // Read only after the switching back and forth, as a background entry runs a cycle of its own.
    // A leftover second chain would then add more than one cycle in the next 10 s.
    const quint32 cycles = app->pollCycle();
    ShellAppEnv::advance(10.0);
    EXPECT_EQ(app->pollCycle(), cycles + 1);   // one chain, one cycle per interval
}

TEST(AppDeleConfig, FallsBackThroughTheNumberedKeysAndStopsAtTheFirstSuccess) {
    ShellAppEnv env;
    // Only the unnumbered key fails; config1 is left to answer normally, so the search should end
    // there.
    env.server().setRaw(ShellAppEnv::pathFor("content.common.config"), 500, "{}", "application/json");
    env.launch();
    ShellAppEnv::advance(0.5);
    ASSERT_TRUE(sv::test::waitUntil([&] { return env.count("content.common.config1") == 1; }));
    // Gives a wrong further request time to arrive; without the pause the zero counts below could
    // pass too early.
    sv::test::waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(env.count("content.common.config"), 1);
    EXPECT_EQ(env.count("content.common.config2"), 0);
    EXPECT_EQ(env.count("content.common.config3"), 0);
}

// Hiding the desktop window and bringing it back runs the activation steps again: here the
// configuration fetch that follows every activation by half a second.
TEST(AppDeleLifecycle, TheWindowComingBackRunsTheActivationStepsAgain) {
    ShellAppEnv env;
    AppDele *app = env.launch();
    QGraphicsView *host = app->window()->hostView();
    auto bringBack = [host] {
        host->show();
        host->activateWindow();
        return QTest::qWaitForWindowActive(host, 30000);
    };
    ASSERT_TRUE(bringBack());
    ui::Application *ui = ui::Application::sharedApplication();
    // Made only once the window is shown, because a widget has no `windowHandle()` before its
    // native window exists.
    ui::DesktopLifecycle lifecycle(ui, host->windowHandle());
    ShellAppEnv::advance(0.5);
    // The first fetch must be over before the window is hidden, so that the second count can only
    // come from the new activation. The request is tested for null first, as it may not have been
    // created yet.
    ASSERT_TRUE(sv::test::waitUntil([&] { return app->configRequest() && !app->configRequest()->isStarted(); }));
    ASSERT_EQ(env.count("content.common.config"), 1);

    host->hide();
    // The state follows real window events, not the test clock, so it is awaited in real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->applicationState() == ui::Application::Background; }, 30000));
    ASSERT_TRUE(bringBack());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->applicationState() == ui::Application::Active; }, 30000));
    ShellAppEnv::advance(0.5);
    EXPECT_TRUE(sv::test::waitUntil([&] { return env.count("content.common.config") == 2; }));
}

TEST(AppDeleVersion, RunsOnceADayOneSecondAfterActivation) {
    // One second short of a day and exactly a day: 86399 must send nothing, 86400 must already
    // count as due.
    for (const double age : {86399.0, 86400.0}) {
        SCOPED_TRACE(age);
        ShellAppEnv env;
        // Stored before the launch, so the check finds a last run of the chosen age.
        fnd::UserDefaults::standard().setDouble(fnd::wallTime() - age, "timeForm1970");
        env.launch();
        ShellAppEnv::advance(0.9);
        EXPECT_EQ(env.count("content.common.version_check"), 0);
        ShellAppEnv::advance(0.1);
        // When a check is due the wait ends as soon as it arrives, within 5 s; when none is, the
        // full 0.3 s passes so that a wrong request would be seen.
        sv::test::waitUntil([&] { return env.count("content.common.version_check") > 0; }, age >= 86400 ? 5.0 : 0.3);
        EXPECT_EQ(env.count("content.common.version_check"), age >= 86400 ? 1 : 0);
    }
}

TEST(AppDeleChecks, OneCoreForcesVideoModelTwo) {
    ShellAppEnv env;
    // Starts from a different value, so the 2 read at the end must have been written by the
    // startup check.
    fnd::UserDefaults::standard().setInteger(1, "VideoModel");
    DeviceInformation::setCoreCountOverride(1);
    AppDele *app = env.launch();
    // The checks may still be running when the launch returns, so the setting is read only after
    // they finish.
    app->waitForStartupChecks();
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("VideoModel"), 2);
}

TEST(AppDeleChecks, CellularShowsTheToastAndPostsNetworkChanged) {
    ShellAppEnv env;
    Reachability::setStatusOverride(1);
    QObject owner;
    int changed = 0;
    // Observed before the launch, so a notification posted during startup is not missed.
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "notif_netWorkChanged", [&](const fnd::Notification &) { ++changed; });
    env.launch();
    ASSERT_TRUE(sv::test::waitUntil([&] { return changed > 0; }));
    // Runs what is still queued for the main thread before the session value and the toast are
    // read.
    fnd::drainMainQueue();
    EXPECT_EQ(Session::sharedSession()->cacheMemValue("netWork").toInt64(), 1);
    ASSERT_NE(iVelum::shared(), nullptr);
    EXPECT_TRUE(iVelum::shared()->text().startsWith("在2G/3G网络环境下"));
}

TEST(AppDelePayment, StatusAndSignatureDecideSuccess) {
    ShellAppEnv env;
    AppDele *app = env.launch();
    QObject owner;
    // Each payment notification replaces this, so it holds the outcome of the latest URL opened.
    fnd::Value status;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "SVPayStatus", [&](const fnd::Notification &n) { status = n.userInfo; });
    // Builds the wallet's return URL: the JSON, with the status as a string such as "9000", is
    // percent-encoded and becomes the whole query. Encoded text is plain ASCII, so `fromLatin1`
    // loses nothing.
    auto url = [](int code) {
        const fnd::Value memo{{"memo", fnd::Value{{"ResultStatus", QString::number(code)}, {"memo", QString("用户取消")},
                                                  {"result", QString("a=\"1\"&sign_type=\"RSA\"&sign=\"AAAA\"")}}}};
        return QUrl("AlixPaySonvela://safepay/?" + QString::fromLatin1(memo.toJson().toPercentEncoding()));
    };
    ui::Application *ui = ui::Application::sharedApplication();
    // Status 9000 alone is not enough: the signature "AAAA" does not verify, so the payment is
    // reported as failed with the signature message.
    EXPECT_TRUE(app->openURL(ui, url(9000), QString()));
    EXPECT_EQ(status.integerForKey("statusCode"), 9000);
    // The default is true, so a missing "success" entry fails here instead of passing for false.
    EXPECT_FALSE(status.value("success").toBool(true));
    ASSERT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(ui::AlertView::visibleAlerts().last()->message(), "签名错误");
    // With another status the alert shows the memo's own text, not the signature message.
    app->openURL(ui, url(6001), QString());
    EXPECT_EQ(ui::AlertView::visibleAlerts().last()->message(), "用户取消");
    // Without a query a notification is still posted, with status 0 and no verdict on success.
    app->openURL(ui, QUrl("AlixPaySonvela://safepay/"), QString());
    EXPECT_EQ(status.integerForKey("statusCode"), 0);
    EXPECT_FALSE(status.contains("success"));
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
        a->dismissWithClickedButtonIndex(0, false);
}

#include "CrashReporter.h"
#include "FileOperation.h"
#include "RunProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

// A run that crashed leaves its raw call stack; the next launch names the functions and sends
// the report to the server as a "Crash" event.
TEST(AppDeleCrash, TheNextLaunchSendsTheLastCrashWithItsFunctionsNamed) {
    ShellAppEnv env;
    const QString folder = FileOperation::logPath();
    CrashReporter::install(folder);
    // The child crashes with the handler installed above, while this process lives on to play the
    // next launch. The signal is raised in a lambda of this test, which puts the test's name on
    // the call stack searched for below.
    const int status = sv::test::runInChild([] { ::raise(SIGSEGV); });
    CrashReporter::uninstall();
    // The handler must still let the signal end the process, not turn the crash into a normal
    // exit.
    ASSERT_TRUE(WIFSIGNALED(status));

    env.launch();
    ShellAppEnv::advance(0.1);
    // Other events use the same log route, so the message is parsed and its event name compared.
    auto crashSent = [&] {
        for (const auto &r : env.server().requests())
            if (r.path == ShellAppEnv::pathFor("content.log.activelog") &&
                fnd::Value::fromJson(r.queryValue("msg").toUtf8()).QVMStringForKey("event") == "Crash")
                return true;
        return false;
    };
    ASSERT_TRUE(sv::test::waitUntil(crashSent));
    fnd::Value line;
    for (const auto &r : env.server().requests())
        if (r.path == ShellAppEnv::pathFor("content.log.activelog"))
            line = fnd::Value::fromJson(r.queryValue("msg").toUtf8());
    const fnd::Value report = line.value("describe");
    EXPECT_EQ(report.value("Title").toString(), "Crash: Signal SIGSEGV");
    EXPECT_EQ(report.value("Signal").value("Signal Name").toString(), "SIGSEGV");
    const QStringList stack = report.stringArrayForKey("Callstack");
    EXPECT_FALSE(stack.filter("TheNextLaunchSendsTheLastCrashWithItsFunctionsNamed").isEmpty())
        << stack.join('\n').toStdString();
    // The pending file must be gone after sending, or a later launch would find the same crash
    // again.
    EXPECT_FALSE(QFile::exists(folder + "/" + CrashReporter::kPendingFile));
}
