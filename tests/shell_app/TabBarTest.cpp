// The root tab bar of the launched app: push payloads, app links, badges, login and captcha
// alerts, the floating bar and the main-page menu.

#include "AlertView.h"
#include "AppDele.h"
#include "Dispatch.h"
#include "Button.h"
#include "KBaseViewController.h"
#include "KUITabBarController.h"
#include "MainPageButtonsView.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "ShellAppEnv.h"
#include "SuspensionTabView.h"
#include "UIViewBadgeView.h"
#include "UIBadgeView.h"
#include "UiTestSupport.h"
#include "Window.h"
#include "iVelum.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

using sv::test::ShellAppEnv;

namespace {
// Builds a push payload with data_type as a string, so payload(105) carries "105". The extra text
// lands directly after the title value, so it has to begin with a comma to keep the JSON valid.
QByteArray payload(int dataType, const QString &extra = QString()) {
    return QString(R"({"aps": {"alert": "hi", "data": {"data_type": "%1", "access_type": "0", "view_type": "0",
                     "url": "http://h/x?", "title": "T" %2}}})")
        .arg(dataType)
        .arg(extra)
        .toUtf8();
}

// Googletest makes a new fixture for each test, so each one starts with its own server, home and
// freshly launched app. tabs is set in SetUp and belongs to that app.
struct TabBar : ::testing::Test {
    ShellAppEnv env;
    KUITabBarController *tabs = nullptr;
    void SetUp() override { tabs = env.launch()->tabBarController(); }
    // Posts the notification directly, without going through the delegate. In the calls below
    // state 1 acts on the push and state 0, the active app, drops it.
    void push(int dataType, int state) {
        fnd::NotificationCenter::defaultCenter().post("notif_push", nullptr,
                                                      fnd::Value{{"state", state}, {"userInfo", fnd::Value::fromJson(payload(dataType))}});
    }
    // Gives an empty string when the top controller is not a KBaseViewController, so a comparison
    // with a class name fails instead of crashing.
    QString topClass() const {
        auto *top = qobject_cast<KBaseViewController *>(tabs->topViewController());
        return top ? top->screenClassName() : QString();
    }
    // Reads the badge added last. No badge and a badge with empty text both give an empty string,
    // so the tests that need to tell them apart check badgesOf() instead.
    QString badgeText(ui::View *v) const {
        const auto badges = badgeView::badgesOf(v);
        return badges.isEmpty() ? QString() : badges.last()->badgeString();
    }
};
}  // namespace

TEST_F(TabBar, PushKindsSelectTabsOrOpenTheItem) {
    // The pushes below are expected to act at once, which needs a tab bar already on screen; a
    // launch payload is handled only at the first appearance.
    ASSERT_TRUE(tabs->isVisibleNow());
    push(101, 1);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(topClass(), "NewsViewController");
    push(105, 1);
    EXPECT_EQ(tabs->selectedIndex(), 3);
    KBaseViewController::lastPushed = nullptr;
    push(106, 1);
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(topClass(), "FindFriendViewController");   // the item itself (kind 106) opens nothing more
    QObject owner;
    int versions = 0;
    // Kind 9 selects no screen here; its effect is seen by counting the notification it triggers.
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "notif_new_version", [&](const fnd::Notification &) { ++versions; });
    push(9, 1);
    EXPECT_EQ(versions, 1);
    // Cleared once more so that the null check below covers exactly the next two pushes: kind 7,
    // which opens nothing, and the one received while active.
    KBaseViewController::lastPushed = nullptr;
    push(7, 1);
    push(1, 0);   // received while active: dropped
    EXPECT_EQ(KBaseViewController::lastPushed.data(), nullptr);
    // A dropped push must not be kept for later either.
    EXPECT_TRUE(tabs->pendingPush().isNull());
}

// Same kind 105 as in the test above and the same tab 3, but the payload comes in through the
// launch options and no notification is posted.
TEST(TabBarLaunch, ALaunchPayloadIsHandledAtTheFirstAppearance) {
    ShellAppEnv env;
    AppDele *app = env.launch(payload(105));
    EXPECT_EQ(app->tabBarController()->selectedIndex(), 3);
}

TEST_F(TabBar, AppLinksOpenRoomsCloseScreensOrShowTheToast) {
    fnd::NotificationCenter::defaultCenter().post("notif_wx_req", nullptr, fnd::Value{{"roomid", QString("8801")}});
    EXPECT_EQ(topClass(), "VideoLivingViewController");
    auto *room = qobject_cast<KBaseViewController *>(tabs->topViewController());
    // The room id from the link has to reach the new screen's setup, under "rid" of its
    // "videoRoom" value, not merely open the right class.
    EXPECT_EQ(room->screenSetup().value("videoRoom").QVMStringForKey("rid"), "8801");
    // Gives the opening transition time to end before the close request arrives.
    ShellAppEnv::advance(1.0);
    fnd::NotificationCenter::defaultCenter().post("notif_wx_req", nullptr, fnd::Value{{"close_view", QString("1")}});
    ShellAppEnv::advance(1.0);
    EXPECT_EQ(topClass(), "HomeViewControllerV4");
    // A request with no known key opens nothing and answers with the toast.
    fnd::NotificationCenter::defaultCenter().post("notif_wx_req", nullptr, fnd::Value{{"foo", QString("bar")}});
    ASSERT_NE(iVelum::shared(), nullptr);
    EXPECT_EQ(iVelum::shared()->text(), "暂不支持该类型");
    // An own-scheme link through the delegate: query pairs, values decoded by the tab bar.
    env.app()->openURL(ui::Application::sharedApplication(),
                       QUrl("sonvela://open?url=http%3A%2F%2Fh%2Fp%3F&title=%E6%B4%BB%E5%8A%A8&data_type=1&access_type=4&view_type=0"),
                       QString());
    EXPECT_EQ(topClass(), "WebViewController");
}

TEST_F(TabBar, AppLinksOpenOnlyWebAddresses) {
    QList<QUrl> opened;
    // Takes the place of the system's URL handling, so the test starts no outside program and can
    // see which addresses would have been handed over.
    ui::Application::sharedApplication()->setURLOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    // Both access types get refused and accepted addresses: file: is refused under 4 and under 5,
    // https opens under 4 and http under 5.
    const struct {
        const char *url;
        int accessType;
        bool opens;
    } links[] = {
        {"file:///etc/passwd", 4, false}, {"javascript:alert(1)", 4, false}, {"sonvela://open?x=1", 4, false},
        {"mailto:a@b.c", 5, false},       {"file:///etc/passwd", 5, false},  {"https://h/page", 4, true},
        {"http://h/page", 5, true},
    };
    for (const auto &l : links) {
        // Both traces are cleared for each link, otherwise an earlier success would count for a
        // later refused one.
        KBaseViewController::lastPushed = nullptr;
        opened.clear();
        fnd::NotificationCenter::defaultCenter().post(
            "notif_wx_req", nullptr,
            fnd::Value{{"url", QString::fromUtf8(QUrl::toPercentEncoding(QString::fromLatin1(l.url)))},
                       {"data_type", QString("1")}, {"access_type", QString::number(l.accessType)}, {"view_type", QString("0")}});
        auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
        const bool web = pushed && pushed->screenClassName() == "WebViewController";
        // Either way of opening counts, a web screen pushed in the app or an address given to the
        // opener, so the table does not fix which access type takes which way.
        EXPECT_EQ(web || !opened.isEmpty(), l.opens) << l.url;
        if (!l.opens) {
            ASSERT_NE(iVelum::shared(), nullptr);
            EXPECT_EQ(iVelum::shared()->text(), "暂不支持该类型") << l.url;
        }
    }
    // The opener holds a reference to the local list, so it is removed before the list goes out of
    // scope.
    ui::Application::sharedApplication()->setURLOpener({});
}

TEST_F(TabBar, BadgesOnTheMenuAndTheFloatingBar) {
    tabs->showMenuButtons();
    // Lets the menu's opening animation finish before its buttons are examined.
    ShellAppEnv::advance(0.2);
    MainPageButtonsView *menu = tabs->mainPageButtons();
    ASSERT_NE(menu, nullptr);
    const auto &buttons = menu->menuButtons();
    // Gives button 2 an old badge, so that the "0" below has something to remove.
    badgeView::showBadgeView(buttons[2], "9");
    // The two arrays are read in parallel: button 1 gets "2", button 2 gets "0" and button 3 an
    // empty text. Only the first may end up with a badge, since zero and empty both mean none.
    fnd::NotificationCenter::defaultCenter().post(
        "NewNotification", nullptr,
        fnd::Value{{"indexs", fnd::ValueArray{QString("1"), QString("2"), QString("3")}},
                   {"badges", fnd::ValueArray{QString("2"), QString("0"), QString("")}}});
    EXPECT_EQ(badgeText(buttons[1]), "2");
    EXPECT_TRUE(badgeView::badgesOf(buttons[2]).isEmpty());
    EXPECT_TRUE(badgeView::badgesOf(buttons[3]).isEmpty());
    // The single form carries numbers instead of arrays, and its index 20 ends up on button 1 of
    // the floating bar.
    fnd::NotificationCenter::defaultCenter().post("notif_set_badge", nullptr, fnd::Value{{"badge", 3}, {"index", 20}});
    SuspensionTabView *bar = tabs->floatingBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(badgeView::badgesOf(bar->buttons()[1]).isEmpty());
    EXPECT_EQ(badgeText(buttons[1]), "2");   // the single form leaves the menu alone
}

TEST_F(TabBar, TwoLoginSignalsShowOneAlertAndLogOutTwice) {
    QObject owner;
    int logouts = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "notif_logout", [&](const fnd::Notification &) { ++logouts; });
    // The checks below are relative to this count, so an alert already on screen does not disturb
    // them.
    const int before = int(ui::AlertView::visibleAlerts().size());
    fnd::NotificationCenter::defaultCenter().post("kVerficationLoginVC");
    fnd::NotificationCenter::defaultCenter().post("kVerficationLoginVC");
    // Each signal logs out, even the second one, whose alert is suppressed because the first is
    // still showing.
    EXPECT_EQ(logouts, 2);
    ASSERT_EQ(int(ui::AlertView::visibleAlerts().size()), before + 1);
    ui::AlertView *alert = ui::AlertView::visibleAlerts().last();
    EXPECT_EQ(alert->message(), "为了您的帐号安全，请再次登陆！");
    // Button 0 leads to the login screen. The work may be queued, so the main queue is drained
    // before the top screen is read.
    alert->dismissWithClickedButtonIndex(0, false);
    fnd::drainMainQueue();
    EXPECT_EQ(topClass(), "LoginViewController");
    // The flag has to fall with the alert, or a later signal would never show one again.
    EXPECT_FALSE(tabs->isLoginAlertShown());
    // With the login screen on top the signal logs out but shows nothing.
    fnd::NotificationCenter::defaultCenter().post("kVerficationLoginVC");
    EXPECT_EQ(logouts, 3);
    EXPECT_EQ(int(ui::AlertView::visibleAlerts().size()), before);
}

TEST_F(TabBar, FloatingBarButtonsAndTheMenuLayout) {
    SuspensionTabView *bar = tabs->floatingBar();
    ASSERT_NE(bar, nullptr);
    // 518 + 50 = 568, so the bar ends at the lower edge of a 320 x 568 point screen.
    EXPECT_EQ(bar->frame(), QRectF(0, 518, 320, 50));
    // Buttons of 48 points stand 112 apart. The last ends at 248 + 48 = 296, which leaves the same
    // 24 points on the right as on the left.
    const double xs[] = {24, 136, 248};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar->buttons()[i]->frame(), QRectF(xs[i], 1, 48, 48));
    // Index 2 with an empty play list: the toast, no player.
    uitest::tapView(bar->buttons()[2]);
    ASSERT_NE(iVelum::shared(), nullptr);
    EXPECT_EQ(iVelum::shared()->text(), "暂无歌曲，快去听听别人的作品吧");
    uitest::tapView(bar->buttons()[1]);
    EXPECT_EQ(topClass(), "DareVizozuViewController");
    // The studio's first visit shows its guide over everything; it slides away when closed.
    auto *studio = qobject_cast<KBaseViewController *>(tabs->topViewController());
    ASSERT_NE(studio, nullptr);
    ASSERT_NE(studio->guideController(), nullptr);
    // The guide covers the screen, so it is closed and its animation run out before the bar is
    // tapped again.
    studio->brisaTableViewCloseButton();
    ShellAppEnv::advance(0.6);
    fnd::drainMainQueue();
    uitest::tapView(bar->buttons()[0]);
    ShellAppEnv::advance(0.2);
    MainPageButtonsView *menu = tabs->mainPageButtons();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->topMargin(), 140);   // 640 x 1136
    // The columns are 143 points apart and centred: (320 - 143) / 2 = 88.5.
    EXPECT_EQ(menu->leftMargin(), (320 - 143) / 2.0);
    // Button 3 heads the right column, at x = 88.5 + 143 = 231.5 and level with the top margin.
    EXPECT_EQ(menu->menuButtons()[3]->center(), QPointF((320 - 143) / 2.0 + 143, 140));
    // A tap on the background hides it; the tab bar hears when the animation is over.
    uitest::tap(menu->window(), QPointF(160, 500));
    // Directly after the tap the menu is still there, because hiding is animated; the tab bar lets
    // go of it only after the clock has moved on.
    EXPECT_NE(tabs->mainPageButtons(), nullptr);
    ShellAppEnv::advance(0.2);
    fnd::drainMainQueue();
    EXPECT_EQ(tabs->mainPageButtons(), nullptr);
}

// A full-screen screen that slides the floating bar away covers the tab container, which
// brings the bar to the front again when the screen goes: in its own place, not the slid-away one.
TEST_F(TabBar, TheFloatingBarComesBackInPlaceAfterAFullScreenScreenHidIt) {
    // Asks for the bar to be hidden on appearing and never asks for it back, so its return below
    // has to come from the tab container.
    struct Hider : ui::ViewController {
        void viewWillAppear(bool) override { fnd::NotificationCenter::defaultCenter().post("hideTabBar", nullptr, fnd::Value(true)); }
    };
    SuspensionTabView *bar = tabs->floatingBar();
    ASSERT_TRUE(bar);
    // Taken before the bar moves, as the place it has to return to.
    const QRectF shown = bar->frame();
    ui::ViewController *top = tabs->topViewController();
    ASSERT_TRUE(top);
    top->presentViewController(new Hider, false);
    EXPECT_GT(bar->frame().y(), shown.y()) << "slid away under the screen";
    top->dismissViewControllerAnimated(false);
    EXPECT_EQ(bar->frame(), shown);
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(TabBar, TwoQuickTapsOnTheMenuBackgroundRemoveItOnce) {
    uitest::tapView(tabs->floatingBar()->buttons()[0]);
    ShellAppEnv::advance(0.2);
    // The guarded pointer turns null when the menu object is deleted. That is checked apart from
    // the tab bar's own pointer, which could be cleared while the object lives on.
    QPointer<MainPageButtonsView> menu = tabs->mainPageButtons();
    ASSERT_NE(menu, nullptr);
    // Fetched while the menu surely exists, because the second tap must not go through a menu that
    // may be gone.
    ui::Window *window = menu->window();
    // Two taps 150 ms apart: the second hide must not bring a second removal after the first
    // has deleted the menu.
    uitest::tap(window, QPointF(160, 500));
    ShellAppEnv::advance(0.15);
    uitest::tap(window, QPointF(160, 500));
    // Eight steps of 0.1 s go well past the end of both hides. Deferred deletes are delivered by
    // hand, since no event loop runs between the steps to do it.
    for (int i = 0; i < 8; ++i) {
        ShellAppEnv::advance(0.1);
        fnd::drainMainQueue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(tabs->mainPageButtons(), nullptr);
    EXPECT_TRUE(menu.isNull());
    // The menu opens again and goes again.
    uitest::tapView(tabs->floatingBar()->buttons()[0]);
    ShellAppEnv::advance(0.2);
    ASSERT_NE(tabs->mainPageButtons(), nullptr);
}

TEST(MainPageMenu, MarginsForTheSmallScreen) {
    MainPageButtonsView menu(QRectF(0, 0, 320, 460));
    QList<ui::Button *> buttons;
    for (int i = 0; i < 6; ++i)
        buttons << new ui::Button(QRectF(0, 0, 70, 93));
    menu.setItemHorizonGap(140);
    menu.setItemVerticalGap(119);
    menu.setMenuButtons(buttons);
    // Three rows have two gaps between them: (460 - 2 * 119) / 2 = 111.
    EXPECT_EQ(menu.topMargin(), (460 - 2 * 119) / 2.0);   // 111
    // Two columns 140 apart: (320 - 140) / 2 = 90.
    EXPECT_EQ(menu.leftMargin(), 90);
    menu.nearFrames();
    // Buttons fill the left column first, then the right: 0 is top left and 5 is bottom right, at
    // x = 90 + 140 = 230 and y = 111 + 238 = 349.
    EXPECT_EQ(buttons[0]->center(), QPointF(90, 111));
    EXPECT_EQ(buttons[5]->center(), QPointF(230, 111 + 2 * 119));
    menu.farFrames();
    // The far position is just outside the view, half a 70-point button beyond its edge: 0 - 35 on
    // the left and 320 + 35 on the right.
    EXPECT_EQ(buttons[0]->center().x(), -35);
    EXPECT_EQ(buttons[5]->center().x(), 355);
    for (ui::Button *b : buttons)
        delete b;
}

// The last argument is the progress of the flight. At 0 the point equals the given start, and at 1
// it has reached (300, 460).
TEST(PlaylistFlight, PassesThroughTheControlShape) {
    EXPECT_EQ(KUITabBarController::playlistFlightPoint(40, 100, 0), QPointF(40, 100));
    EXPECT_EQ(KUITabBarController::playlistFlightPoint(40, 100, 1), QPointF(300, 460));
}
