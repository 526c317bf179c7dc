// The settings list and the binding screen against the devserver: the account row following the
// login state, clearing the cache (the platforms signed out, one run at a time for 5 s), the
// feedback mail, binding, unbinding after a question, a new Renren token bound without a new
// sign-in, logging out, and the rows that open pages or links: each page readable with a way back,
// each link that cannot open saying why.
#include "AccountTestEnv.h"

#include "Account.h"
#include "AccountBoundViewController.h"
#include "AlertView.h"
#include "Application.h"
#include "Button.h"
#include "Dispatch.h"
#include "ImageCache.h"
#include "KCustomSettingsViewCell.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "LFWebView.h"
#include "NavigationBarFake.h"
#include "ScreenFactory.h"
#include "UiTestSupport.h"
#include "WebViewController.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "OnOffSwitch.h"
#include "SNSCenter.h"
#include "SNSScript.h"
#include "ScreenCommon.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "Scheduler.h"
#include "SecretStore.h"
#include "Session.h"
#include "SettingsViewController.h"
#include "TableView.h"
#include "View.h"

#include <QUrl>

using Request = sv::dev::DevServer::Request;

namespace {

// The server keeps what it is sent to bind and answers with its copy of the user's tokens; an
// unbinding answers with none.
sv::dev::DevServer::Reply echoBinding(const Request &r) {
    // Both routes share this handler, and the slash in the suffix tells them apart:
    // "/api/content/user/bind" ends with "/bind", while "/api/content/user/unbind" does not. An
    // unbinding therefore answers with an empty authStr dictionary.
    fnd::Value auth = fnd::Value::dictionary();
    if (r.path.endsWith("/bind"))
        auth.set(r.formValue("type"), r.formValue("auth"));
    // The uid is the one the tests pass to setUser, so the answer describes the user who is signed
    // in.
    const fnd::Value user{{"uid", "42"}, {"username", "singer"}, {"nickname", "歌手"}, {"authStr", auth}};
    sv::dev::DevServer::Reply reply;
    reply.body = fnd::Value{{"result", user}}.toJson();
    return reply;
}

}  // namespace

// Fixture for the settings and binding screens. It answers both binding routes, passes finished
// account requests on to SNSCenter and counts cache flushes in flushed. Hook, observer, link
// opener and scheduler clock are shared by the whole process, so whatever a test sets there has to
// be undone in TearDown.
class SettingsTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        Account::setAPIFinishedHook([](Account *a, const fnd::Value &d) { SNSCenter::accountAPIFinished(a, d); });
        server->setRoute("*", "/api/content/user/bind", echoBinding);
        server->setRoute("*", "/api/content/user/unbind", echoBinding);
        // tap_ serves only as the observer's identity, so that TearDown can remove it. The
        // callback captures this and must not outlive the fixture.
        fnd::NotificationCenter::defaultCenter().addObserver(&tap_, QStringLiteral("notif_cache_flushed"),
                                                             [this](const fnd::Notification &) { ++flushed; });
    }
    // Undoes the process-wide settings first and lets the base fixture go last. The link opener is
    // cleared here for every test because some tests install one that refers to their own local
    // variables.
    void TearDown() override {
        fnd::NotificationCenter::defaultCenter().removeObserver(&tap_);
        Account::setAPIFinishedHook({});
        ui::Application::sharedApplication()->setURLOpener({});
        // Only a test that switched to the test clock needs this. Without the way back to the real
        // clock, a later test's timers would wait for an advance() that nobody calls.
        if (fnd::Scheduler::instance().isTestClock()) {
            fnd::Scheduler::instance().reset();
            fnd::Scheduler::instance().useRealClock();
        }
        AccountTest::TearDown();
    }
    // A platform signed in without the server (as an anonymous user does): its token is new.
    static void signInUnbound(int platform) {
        // The sign-in runs asynchronously, so hub stays alive until the wait is over. The result
        // is read through a fresh SNSCenter, which works because the tokens are not tied to one
        // instance. A failed assertion leaves only this helper; the calling test goes on.
        SNSCenter hub;
        hub.logIn(platform);
        ASSERT_TRUE(sv::test::waitUntil([&] { return SNSCenter().isValid(platform); }, 30.0));
        SNSCenter().markAsNew(platform, true);
    }
    static ui::AlertView *alert() {
        // Gives nullptr when no alert is up, so tests assert on it before they read the message.
        const auto alerts = ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }
    QObject tap_;
    int flushed = 0;
};

TEST_F(SettingsTest, TheAccountRowFollowsTheLoginStateAndOpensTheBindingScreen) {
    auto *screen = new SettingsViewController;
    show(screen);
    // Tests address rows by their index: 0 account, 2 cache, 3 about, 4 terms, 5 rating, 6
    // feedback. A row inserted among them shifts these numbers throughout the file.
    EXPECT_EQ(screen->rowTexts().size(), 8);
    EXPECT_EQ(screen->rowTexts()[0], "登录享受更多精彩");
    EXPECT_EQ(screen->rowImages()[0], "setting_login");
    // The text is checked in the drawn cell as well as in the row list, since a cell could go on
    // showing an old text after the list has changed.
    auto *cell = qobject_cast<KCustomSettingsViewCell *>(screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nestedLabel()->text(), "登录享受更多精彩");
    ASSERT_TRUE(waitFor([&] { return screen->banner() != nullptr; })) << "the server allows the banner";
    savePng(QStringLiteral("settings_anonymous"));

    // Without a user the first row leads to the login screen. Popping it puts the same settings
    // screen back on top for the second half of the test.
    screen->didSelectRowAtIndexPath(screen->tableView(), ui::IndexPath::make(0, 0));
    EXPECT_EQ(topClass(), "LoginViewController");
    nav->popViewControllerAnimated(false);

    setUser(QStringLiteral("42"), QStringLiteral("tok"));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_login"));
    EXPECT_EQ(screen->rowTexts()[0], "账号管理") << "the login notification rebuilds the rows in place";
    // The cell is fetched again because the rebuild may have put another one in its place; the
    // earlier pointer need not be the row on the screen.
    cell = qobject_cast<KCustomSettingsViewCell *>(screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    EXPECT_EQ(cell->nestedLabel()->text(), "账号管理");
    // A click on the row opens the page its row names, under that name.
    uitest::tapView(cell);
    ASSERT_TRUE(waitFor([&] { return topClass() == "AccountBoundViewController"; }));
    auto *bound = qobject_cast<KBaseViewController *>(top());
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->title(), "账号管理");
    // The controller's title and the bar's title are separate values, so both are compared with
    // the row's text.
    auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(bound));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), "账号管理");
    savePng(QStringLiteral("account_management"));
}

TEST_F(SettingsTest, TheBannerFollowsTheServerSwitchAndAFailedSwitchShowsIt) {
    // The switch arrives as a string in one case and as a number in another, and both forms must
    // be understood. In the third case the request fails, which counts as switched on.
    const struct { QByteArray reply; bool shown; } cases[] = {
        {R"({"result":{"adv":"0"}})", false},
        {R"({"result":{"adv":1}})", true},
        {R"({"error":"down","code":500,"errmsg":"down"})", true},
    };
    for (const auto &c : cases) {
        // The reply has to be in place before the screen is made, because showing the screen sends
        // the request.
        reply("content.common.property", c.reply);
        auto *screen = new SettingsViewController;
        show(screen);
        ASSERT_TRUE(waitFor([&] {
            // The wait looks at the request's status and not at the banner: in the first case no
            // banner ever comes, and waiting for one would only run out of time.
            const int status = screen->bannerSwitch()->context()->status();
            return status == 3 || status == 4;
        })) << c.reply.constData();
        EXPECT_EQ(screen->banner() != nullptr, c.shown) << c.reply.constData();
        // The slot has no promotion to show: no empty strip ends the screen.
        if (screen->banner())
            EXPECT_TRUE(screen->banner()->isHidden()) << c.reply.constData();
        // Each case starts with a new screen, so the banner of one case cannot be taken for that
        // of the next.
        nav->popViewControllerAnimated(false);
    }
}

TEST_F(SettingsTest, ClearingTheCacheSignsOutOfThePlatformsAndWaitsFiveSeconds) {
    // Signing in gives the clearing a token to remove; without it the later checks on platform 3
    // would hold from the start.
    approvePlatform(3, fnd::Value::dictionary());
    signInUnbound(3);
    ImageCache::sharedImageCache().storeImage(ui::Image(QImage(4, 4, QImage::Format_RGB32)), QByteArray(),
                                              QStringLiteral("http://x/face.png"), true);
    // The disk write must be finished before the clearing starts. A write still under way could
    // put the file back afterwards and spoil the check on the disk.
    ImageCache::sharedImageCache().waitForDisk();
    auto *screen = new SettingsViewController;
    show(screen);
    // The clock is switched only after the sign-in and the first display. From here the test moves
    // the scheduler's time with advance(), so the five seconds cost no real waiting.
    fnd::Scheduler::instance().useTestClock();
    screen->didSelectRowAtIndexPath(screen->tableView(), ui::IndexPath::make(2, 0));
    EXPECT_TRUE(screen->cacheBusy());
    screen->clearCache();   // a second clearing while the first runs does nothing
    ASSERT_TRUE(waitFor([&] { return flushed == 1; }));
    EXPECT_TRUE(toasts.contains("缓存已清除"));
    EXPECT_FALSE(SNSCenter().isValid(3));
    // The stored secret must be gone too, or the platform could come back from the store after it
    // looked signed out.
    EXPECT_TRUE(SecretStore::value(QStringLiteral("SNSCenter")).isNull());
    // Memory and disk are checked separately, because an image dropped from one could still be
    // served from the other.
    EXPECT_TRUE(ImageCache::sharedImageCache().imageFromMemoryCacheForKey(QStringLiteral("http://x/face.png")).isNull());
    EXPECT_FALSE(ImageCache::sharedImageCache().diskImageExistsForKey(QStringLiteral("http://x/face.png")));

    screen->clearCache();
    fnd::Scheduler::instance().advance(4.9);
    // The calls at 0 s and at 4.9 s both fall within the pause and must do nothing. Draining the
    // main queue gives a wrongly started run the chance to post its notification before the count
    // is read.
    screen->clearCache();
    fnd::drainMainQueue();
    EXPECT_EQ(flushed, 1) << "blocked for 5 s after the end of the first";
    // 4.9 + 0.2 = 5.1 s, just past the pause, so the next call clears again and the count reaches
    // 2.
    fnd::Scheduler::instance().advance(0.2);
    EXPECT_FALSE(screen->cacheBusy());
    screen->clearCache();
    ASSERT_TRUE(waitFor([&] { return flushed == 2; }));
}

TEST_F(SettingsTest, FeedbackMailIsEscapedAndOpenedOutside) {
    QList<QUrl> opened;
    // The opener records the link and returns true, which reports it as opened; no mail program is
    // started.
    ui::Application::sharedApplication()->setURLOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    // Characters with a meaning in a URL are escaped inside the values: the space becomes %20, @
    // becomes %40, & becomes %26, the line break %0A and ?=# becomes %3F%3D%23. The plain & signs
    // that remain separate the fields, so an & in the subject cannot start a new one.
    EXPECT_EQ(SettingsViewController::mailtoURL("a b@x.com", "问题&反馈", "第一行\n?=#"),
              "mailto:?to=a%20b%40x.com&subject=%E9%97%AE%E9%A2%98%26%E5%8F%8D%E9%A6%88"
              "&body=%E7%AC%AC%E4%B8%80%E8%A1%8C%0A%3F%3D%23");
    auto *screen = new SettingsViewController;
    show(screen);
    screen->didSelectRowAtIndexPath(screen->tableView(), ui::IndexPath::make(6, 0));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    // The encoded form is compared because other QUrl string forms may show the characters
    // unescaped.
    EXPECT_TRUE(opened[0].toEncoded().contains("subject=%E9%97%AE%E9%A2%98%E5%8F%8D%E9%A6%88"));
}

TEST_F(SettingsTest, BindingAPlatformThenUnbindingItAfterTheQuestion) {
    setUser(QStringLiteral("42"), QStringLiteral("tok"));
    approvePlatform(3, fnd::Value::dictionary());
    auto *screen = new AccountBoundViewController;
    show(screen);
    EXPECT_EQ(screen->statusLabel(3)->text(), "未绑定");
    EXPECT_EQ(screen->actionLabel(3)->text(), "添加");

    // Not signed in: the sign-in is bound by the hub, then the row redraws.
    screen->onControlTouchDown(screen->control(3));
    // Pressing dims the control to 0.7 and releasing restores it to 1.0 at once, before the
    // sign-in and the binding have finished.
    EXPECT_DOUBLE_EQ(screen->control(3)->alpha(), 0.7);
    screen->onControlTouchUpInside(screen->control(3));
    EXPECT_DOUBLE_EQ(screen->control(3)->alpha(), 1.0);
    // The toast marks the end of the whole chain of sign-in, request and answer; after it the
    // request count and both labels can be read without another wait.
    ASSERT_TRUE(waitFor([&] { return toasts.contains("绑定成功"); }));
    EXPECT_EQ(requests("content.user.bind").size(), 1);
    EXPECT_EQ(screen->statusLabel(3)->text(), "已绑定");
    EXPECT_EQ(screen->actionLabel(3)->text(), "取消");
    savePng(QStringLiteral("account_bound"));

    // Bound: a question first; its second button does nothing.
    screen->onControlTouchUpInside(screen->control(3));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "您确定要解除与sina微博的绑定吗！");
    // The handler is called directly with the button's index: 1 keeps the binding and sends
    // nothing, 0 confirms.
    screen->clickedButtonAtIndex(alert(), 1);
    EXPECT_TRUE(requests("content.user.unbind").isEmpty());
    screen->clickedButtonAtIndex(alert(), 0);
    ASSERT_TRUE(waitFor([&] { return toasts.contains("已解除绑定"); }));
    const auto unbind = requests("content.user.unbind");
    ASSERT_EQ(unbind.size(), 1);
    // The server knows platform 3 by the name "sina", not by its number.
    EXPECT_EQ(unbind[0].formValue("type"), "sina");
    EXPECT_EQ(screen->statusLabel(3)->text(), "未绑定");
    EXPECT_FALSE(SNSCenter().isValid(3)) << "the local token is gone";
}

TEST_F(SettingsTest, ANewRenrenTokenShowsUnboundAndIsBoundWithoutSigningInAgain) {
    approvePlatform(6, fnd::Value::dictionary());
    // The sign-in comes before setUser, while nobody is logged in, so the token exists on the
    // device but has not been sent to the server.
    signInUnbound(6);
    setUser(QStringLiteral("42"), QStringLiteral("tok"));
    auto *screen = new AccountBoundViewController;
    show(screen);
    // A valid local token is not enough for the row to say bound: this one is still marked as new.
    EXPECT_EQ(screen->statusLabel(6)->text(), "未绑定");
    SNSScriptAuth refuse;
    refuse.kind = 2;   // a second sign-in would fail: it must not be asked
    SNSScript::setAuth(6, refuse);
    screen->onControlTouchUpInside(screen->control(6));
    ASSERT_TRUE(waitFor([&] { return toasts.contains("绑定成功"); }));
    const auto bind = requests("content.user.bind");
    // The existing token went out in a single request; success here also shows that the refusing
    // sign-in was not used.
    ASSERT_EQ(bind.size(), 1);
    EXPECT_EQ(bind[0].formValue("type"), "renren");
    EXPECT_EQ(screen->statusLabel(6)->text(), "已绑定");
}

TEST_F(SettingsTest, LoggingOutSignsOutEverywhereAndReturnsToTheList) {
    setUser(QStringLiteral("42"), QStringLiteral("tok"));
    approvePlatform(3, fnd::Value::dictionary());
    signInUnbound(3);
    auto *settings = new SettingsViewController;
    show(settings);
    // The binding screen is opened from the settings list so that there is a list beneath it to
    // return to.
    settings->showAccountBound();
    auto *screen = qobject_cast<AccountBoundViewController *>(top());
    ASSERT_TRUE(screen);
    screen->onButtonTouchUpInside();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "您确定要退出吗？");
    screen->clickedButtonAtIndex(alert(), 0);
    // Logging out involves the server, so the state is read only after the notification has
    // arrived.
    ASSERT_TRUE(waitFor([&] { return notifications.contains("notif_logout"); }));
    EXPECT_EQ(requests("content.user.logout").size(), 1);
    EXPECT_TRUE(toasts.contains("已退出登录"));
    EXPECT_TRUE(Session::sharedSession()->isAnonymous());
    EXPECT_FALSE(SNSCenter().isValid(3));
    // The same list object must be on top, not a new one, and its first row must have changed back
    // to the login text.
    EXPECT_EQ(top(), settings);
    EXPECT_EQ(settings->rowTexts()[0], "登录享受更多精彩");
}

// What a person meets on the rows that open a page or a link, by tapping them.
class SettingsRowsTest : public SettingsTest {
protected:
    // The web screen is registered by name because the page rows open their screen through the
    // factory. Each test then starts with the list already shown.
    void SetUp() override {
        SettingsTest::SetUp();
        ScreenFactory::registerScreen(QStringLiteral("WebViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
            return WebViewController::fromSetup(setup);
        });
        screen = new SettingsViewController;
        show(screen);
    }
    // Sends a real tap through the view tree instead of calling the selection handler. Layout is
    // flushed before it so that the cell has its final place, and the queue and layout after it so
    // that the opened page is ready to inspect.
    void tapRow(int row) {
        ui::View::flushLayouts();
        ui::TableViewCell *cell = screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(row, 0));
        ASSERT_NE(cell, nullptr) << row;
        uitest::tapView(cell);
        fnd::drainMainQueue();
        ui::View::flushLayouts();
    }
    // The shown page once it has loaded, or nullptr.
    WebViewController *loadedPage() {
        // Gives nullptr when the top screen is no web page, has no web view, or does not finish in
        // time. Text is required as well, because a view that has not begun to load is not loading
        // either.
        auto *web = qobject_cast<WebViewController *>(top());
        if (!web || !web->webView())
            return nullptr;
        if (!waitFor([&] { return !web->webView()->isLoading() && !web->webView()->plainText().isEmpty(); }))
            return nullptr;
        return web;
    }
    // The page's back button, when its bar is on the screen.
    ui::View *shownBackButton(ui::ViewController *page) {
        // A bar that exists but is hidden or outside a window does not count, since nobody could
        // tap its button.
        auto *kn = qobject_cast<KNViewController *>(nav);
        NavigationBarFake *bar = kn ? kn->navItemForViewController(page) : nullptr;
        if (!bar || bar->isHidden() || !bar->window())
            return nullptr;
        return bar->leftBarButtonItem();
    }
    SettingsViewController *screen = nullptr;
};

TEST_F(SettingsRowsTest, TheAboutAndTermsPagesAreReadableAndTheirBackButtonLeavesThem) {
    const struct { int row; const char *says; } pages[] = {
        {3, "Sonvela"},          // the about page stored in the app
        {4, "使用和隐私条款"},    // the terms page the server serves
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.row);
        tapRow(p.row);
        WebViewController *web = loadedPage();
        ASSERT_NE(web, nullptr) << "the row opens a page that loads";
        const QString text = web->webView()->plainText();
        EXPECT_TRUE(text.contains(QString::fromUtf8(p.says))) << text.toStdString();
        // A link to the data route instead of the page would show raw JSON, which might contain
        // the expected words too; the quoted key gives it away.
        EXPECT_FALSE(text.contains(QLatin1String("\"result\""))) << "a page, not an API reply";
        savePng(QStringLiteral("settings_page_%1").arg(p.row));
        ui::View *back = shownBackButton(web);
        ASSERT_NE(back, nullptr) << "the page shows its bar with a back button";
        // The page begins right under its bar, with no empty band between them.
        ui::View *bar = back->superview();
        LFWebView *page = web->webView();
        // Both rectangles are converted to the same outer coordinates, as the bar and the page
        // have different parents. The tolerance of 1.0 allows for rounding.
        EXPECT_NEAR(page->convertRectToView(page->bounds(), nullptr).top(),
                    bar->convertRectToView(bar->bounds(), nullptr).bottom(), 1.0);
        // Leaving by the visible button also puts the list back on top for the next row of the
        // loop.
        uitest::tapView(back);
        fnd::drainMainQueue();
        EXPECT_EQ(top(), screen);
    }
}

TEST_F(SettingsRowsTest, RatingAndFeedbackSayWhyWhenTheirLinkCannotOpen) {
    // No program takes links here, and the app ships without a store id.
    ui::Application::sharedApplication()->setURLOpener({});
    tapRow(5);
    ASSERT_EQ(toasts.size(), 1) << "rating says why it does nothing";
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("无法评分"))) << toasts.last().toStdString();
    // The count rises from 1 to 2, so each tap gives exactly one message. This one names the
    // support address, so the user can still write by other means.
    tapRow(6);
    ASSERT_EQ(toasts.size(), 2) << "feedback says why it does nothing";
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("support@sonvela.com"))) << toasts.last().toStdString();
    EXPECT_EQ(top(), screen);
}
