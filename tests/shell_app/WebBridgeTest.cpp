// The page-to-app bridge of the web page screen, the player hand-off of page views shown over a
// second window, and the bare browser screen against the local server.

#include "Application.h"
#include "KBaseViewController.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "KPlayerNotification.h"
#include "LFWebView.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "ShellAppEnv.h"
#include "TestSupport.h"
#include "TextField.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WebView.h"
#include "WebViewController.h"
#include "Window.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

namespace {

QString bridgeLink(const QString &json) {
    QUrl url(QStringLiteral("svbridge://reply"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("reply"), QStringLiteral("r"));
    q.addQueryItem(QStringLiteral("data"), QString::fromUtf8(QUrl::toPercentEncoding(json)));
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

// A web page screen on a navigation stack, its page served by the local server.
struct WebScreen : sv::test::NavigationWindow {
    // The server route and the address are in place before the screen is pushed, so the page can
    // be served as soon as it is asked for. The drain lets work queued by the push run.
    explicit WebScreen(ShellAppEnv &env, const QByteArray &html) {
        env.server().setRaw("/page", 200, html, "text/html");
        openWindow();
        web->setUrl(QUrl(env.server().baseUrl() + "/page"));
        nav->pushViewController(web, false);
        fnd::drainMainQueue();
    }
    // Tells whether a message opened something: it stays "WebViewController" as long as the page
    // screen is on top.
    QString topClass() const {
        auto *top = qobject_cast<KBaseViewController *>(nav->topViewController());
        return top ? top->screenClassName() : QString();
    }
    WebViewController *web = new WebViewController;
};

// The first point of the view that lies on a link.
QPointF findLink(LFWebView *view) {
    // Scans the upper left 300 x 200 points row by row in steps of 2, since the position of the
    // link depends on fonts and layout. Without a link it returns (-1, -1), which callers detect
    // by the negative x.
    for (int y = 0; y < 200; y += 2)
        for (int x = 0; x < 300; x += 2)
            if (!view->linkAt(QPointF(x, y)).isEmpty())
                return QPointF(x, y);
    return QPointF(-1, -1);
}

}  // namespace

TEST(WebBridge, ATappedBridgeLinkOpensTheScreenItNamesAndLoadsNothing) {
    ShellAppEnv env;
    const QString link = bridgeLink(R"({"data_type": 2, "uid": "4711"})");
    WebScreen s(env, "<html><head><title>t</title></head><body><a href=\"" + link.toUtf8() + "\">zone</a></body></html>");
    LFWebView *page = s.web->webView();
    // Loading is asynchronous. Once the title has arrived the page has been parsed, and only then
    // is searching for the link useful.
    ASSERT_TRUE(sv::test::waitUntil([&] { return s.web->title() == "t"; }));
    const QPointF at = findLink(page);
    ASSERT_GE(at.x(), 0);
    EXPECT_TRUE(page->activateLinkAt(at));
    EXPECT_EQ(s.topClass(), "UserDetailViewController");
    auto *zone = qobject_cast<KBaseViewController *>(s.nav->topViewController());
    EXPECT_EQ(zone->screenSetup().value("account").QVMStringForKey("uid"), "4711");
    // The link gives no name, so "user" is the value filled in for a missing one.
    EXPECT_EQ(zone->screenSetup().value("account").QVMStringForKey("name"), "user");
    EXPECT_EQ(page->currentURL().path(), "/page");   // the page stays
}

TEST(WebBridge, MessagesDispatchOnTheirDataType) {
    ShellAppEnv env;
    struct Case {
        fnd::Value data;
        const char *screen;   // nullptr: nothing opens
    };
    // The data may be JSON text or a ready dictionary, and data_type a string or a number; both
    // kinds of each occur here. An unhandled type and text that is not JSON have to leave the page
    // screen on top.
    const Case cases[] = {
        {fnd::Value(QString(R"({"data_type": "5", "bzid": "88"})")), "AccompanyProfileController"},
        {fnd::Value{{"data_type", 2}, {"uid", QString("9")}}, "UserDetailViewController"},
        {fnd::Value{{"data_type", 7}}, nullptr},
        {fnd::Value(QString("not json")), nullptr},
    };
    for (const Case &c : cases) {
        // A new stack for each message, so a screen opened by one case is not taken for the result
        // of the next.
        WebScreen s(env, "<html></html>");
        s.web->onReply(fnd::Value(QString("r")), c.data);
        EXPECT_EQ(s.topClass(), c.screen ? QString(c.screen) : QString("WebViewController")) << c.data.description().toStdString();
    }
    WebScreen s(env, "<html></html>");
    // The reply name is null this time; the message is still carried out, and its bzid reaches the
    // setup of the opened screen.
    s.web->onReply(fnd::Value(), fnd::Value(QString(R"({"data_type": "5", "bzid": "88"})")));
    auto *detail = qobject_cast<KBaseViewController *>(s.nav->topViewController());
    EXPECT_EQ(detail->screenSetup().value("song").QVMStringForKey("bzid"), "88");
    EXPECT_TRUE(s.web->onResponse(fnd::Value(QString("x"))).isNull());
}

TEST(WebBridge, APostMessageLeavesAPlayListOfExactlyThatPostAndOpensThePlayer) {
    ShellAppEnv env;
    PlayList::resetForTests();
    // Something already queued: the fresh one-item list must not carry it.
    auto old = RequestObj::makeShared<WeiBo>();
    old->fillFromPost(fnd::Value{{"id", QString("1")}, {"fcid", QString("1")}});
    PlayList::defaultPlayList()->insertItemBelowCurrent(PlayItems::fromWeiBo(old));
    PlayList::defaultPlayList()->saveList();
    WebScreen s(env, "<html></html>");
    // The content field is itself a query string within the JSON. The fcid of 77 expected below
    // comes from there, while the tid of 5150 is a field of the value.
    const QString json = R"({"data_type": 16, "value": {"tid": "5150", "content": "name=歌&artist=我&fcid=77",
                               "user": {"uid": "3", "name": "唱歌的人"}}})";
    s.web->onReply(fnd::Value(QString("r")), fnd::Value(json));
    EXPECT_EQ(s.topClass(), "WeiboDetailViewControllerV3");
    const PlayList::Items items = PlayList::defaultPlayList()->list();
    // One item and not two: the post saved above, with id 1, has been replaced rather than joined.
    ASSERT_EQ(items.size(), 1);
    std::shared_ptr<WeiBo> post = PlayItems::weibo(items.first());
    ASSERT_TRUE(post);
    EXPECT_EQ(post->tid(), "5150");
    EXPECT_EQ(post->fcid(), "77");
    // The play list is shared by the whole process, so it is emptied for the tests that follow.
    PlayList::resetForTests();
}

TEST(WebBridge, APageOverASecondWindowStopsThePlayerObservingOnce) {
    ShellAppEnv env;
    KPlayerNotification::enablePlayerObserver(true);
    LFWebView alone(QRectF(0, 0, 320, 400));
    // Called directly, in place of a real load, to trigger the check a page makes when it requests
    // a resource.
    alone.resourceWillBeRequested();   // one window: nothing changes
    EXPECT_TRUE(alone.enableNotification());
    EXPECT_TRUE(KPlayerNotification::isObserving());

    // Two windows are now shown, which is the condition for a page to switch the player's
    // observing off.
    uitest::ShownWindow first;
    uitest::ShownWindow second;
    second->setRootViewController(new KBaseViewController);
    LFWebView page(QRectF(0, 0, 320, 400));
    page.resourceWillBeRequested();
    EXPECT_FALSE(page.enableNotification());
    EXPECT_FALSE(KPlayerNotification::isObserving());
    // Switched on again by hand. If the same page acted a second time, observing would be off
    // after the next request.
    KPlayerNotification::enablePlayerObserver(true);
    page.resourceWillBeRequested();   // at most once per page view
    EXPECT_TRUE(KPlayerNotification::isObserving());
    // Leaves the process-wide observer off for later tests.
    KPlayerNotification::enablePlayerObserver(false);
}

TEST(BrowserScreen, LoadsTheGivenAddressTypedAddressesAndShowsFailures) {
    ShellAppEnv env;
    // The route is registered with a plain space, although the request carries it as %20.
    env.server().setRaw("/a b", 200, "<html><head><title>A</title></head><body>第一页</body></html>", "text/html");
    env.server().setRaw("/two", 200, "<html><body>second page</body></html>", "text/html");
    EXPECT_EQ(WebView::urlFromString("http://h/a b?q=歌&x=%41").toString(QUrl::FullyEncoded),
              "http://h/a%20b?q=%E6%AD%8C&x=A");   // the typed escape stays one
    sv::test::NavigationWindow screens;
    screens.openWindow();
    auto *browser = new WebView(env.server().baseUrl() + "/a b");
    screens.nav->pushViewController(browser, false);
    fnd::drainMainQueue();
    LFWebView *page = browser->webView();
    ASSERT_TRUE(sv::test::waitUntil([&] { return page->plainText().contains("第一页"); }));
    EXPECT_EQ(browser->urlField()->placeholder(), "<enter a URL>");
    // The field shows the address as it was given, with its space, not the encoded form used for
    // loading.
    EXPECT_EQ(browser->urlField()->text(), env.server().baseUrl() + "/a b");
    // Below the 30-point address field: the application frame moved down 5 points.
    EXPECT_EQ(page->frame().topLeft(), QPointF(0, 25));
    EXPECT_EQ(browser->urlField()->frame(), QRectF(0, 0, 320, 30));
    // The picture is only kept for people to look at; no check depends on it.
    screens.window->saveScreenshot(sv::test::artifactDir() + "/web_browser.png");

    browser->urlField()->setText(env.server().baseUrl() + "/two");
    // Stands for pressing Return in the address field, which loads what was typed.
    EXPECT_TRUE(browser->urlField()->shouldReturn());
    ASSERT_TRUE(sv::test::waitUntil([&] { return page->plainText().contains("second page"); }));

    // Nothing is expected to listen on port 1 of the local machine, so the connection fails
    // without needing an outside network.
    browser->urlField()->setText("http://127.0.0.1:1/nothing");
    browser->urlField()->shouldReturn();
    ASSERT_TRUE(sv::test::waitUntil([&] { return page->plainText().contains("An error occurred:"); }));
    // A failed load has to end the activity indicator just as a successful one does.
    EXPECT_FALSE(ui::Application::sharedApplication()->isNetworkActivityIndicatorVisible());
}
