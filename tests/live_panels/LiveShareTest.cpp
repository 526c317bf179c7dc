// The live share screen with the devserver's share templates and the SNS stand-ins: text units
// and the room left by the link, the two templates (each filled, no marker left in a post, also
// when the ranking's 分享 sends it), WeChat posting at once with its own success text, the
// refusals (nothing checked but WeChat, an unauthorised Sina), the posts' order and form, and
// closing 1.0 s after the last success while a failure keeps the screen for a resend to that
// platform only.

#include "PanelTestEnv.h"

#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "Label.h"
#include "LiveRoomRankViewController.h"
#include "LiverUserList.h"
#include "LivePanels.h"
#include "LiveUser.h"
#include "LivingShareViewController.h"
#include "NavigationController.h"
#include "Room.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SNSScript.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "SecretStore.h"
#include "TextView.h"
#include "UiTestSupport.h"

#include <QImage>
#include <QRegularExpression>

namespace {

using paneltest::toast;

class LiveShareTest : public paneltest::PanelTest {
protected:
    LiveShareTest() : PanelTest({"content.common.third", "content.log.snslog", "content.live.roomrank"}) {}

    void SetUp() override {
        PanelTest::SetUp();
        SNSScript::reset();
        paneltest::loginAs(QStringLiteral("12"));
        refreshTemplates();
    }
    // The templates as the app keeps them after asking the server.
    void refreshTemplates() {
        SNSContent templates;
        bool done = false;
        QObject watcher;
        templates.initWithObserver(&watcher, [&](const fnd::KeyChange &c) { done = done || c.newValue.toInt64() >= 3; });
        templates.refresh();
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    static ui::Button *buttonTitled(ui::View *root, const QString &title) {
        if (auto *b = qobject_cast<ui::Button *>(root); b && b->currentTitle() == title && !b->isHidden())
            return b;
        for (ui::View *v : root->subviews())
            if (ui::Button *found = buttonTitled(v, title))
                return found;
        return nullptr;
    }
    void TearDown() override {
        SNSScript::reset();
        // The platforms a test signed in to stay with it.
        SecretStore::remove(QStringLiteral("SNSCenter"));
        PanelTest::TearDown();
    }
    static void authorise(int platform) {
        static const QHash<int, QString> tokens = {
            {1, R"({"token":"qqtok","openId":"OPENQQ","expire_in":4000000000})"},
            {2, R"({"token":"twtok","expire_in":"4000000000","openid":"OPENTW"})"},
            {3, R"({"uid":"5001","token":"sinatok","expire_in":4000000000})"},
        };
        SNSCenter hub;
        hub.setOAuth(platform, tokens.value(platform));
        hub.markAsNew(platform, false);
        hub.syncToLocal();
    }
    static void reply(int platform, int kind) {
        SNSScriptReply r;
        r.kind = kind;
        SNSScript::setReply(platform, r);
    }
    static QList<fnd::Value> calls(const QString &call, int platform = 0) {
        QList<fnd::Value> out;
        for (const fnd::Value &c : SNSScript::calls().items())
            if (c.QVMStringForKey("call") == call && (platform == 0 || c.integerForKey("platform") == platform))
                out << c;
        return out;
    }
    LivingShareViewController *openShare(LivePanels::ShareType type) {
        auto *host = new KBaseViewController;
        push(host);
        auto user = RequestObj::makeShared<LiveUser>();
        user->uid = QStringLiteral("12");
        user->rankStr = QStringLiteral("第6名");
        QImage picture(120, 80, QImage::Format_ARGB32);
        picture.fill(QColor(186, 49, 172));
        auto *screen = qobject_cast<LivingShareViewController *>(
            LivePanels::pushShare(host, type, ui::Image(picture), room("1005"), type == LivePanels::ShareMatch ? user : nullptr));
        fnd::drainMainQueue();
        return screen;
    }
    void setText(LivingShareViewController *s, const QString &text) {
        s->textView()->setText(text);
        s->textViewDidChange(s->textView());
    }
    KBaseViewController *top() const { return static_cast<KBaseViewController *>(nav_.nav->topViewController()); }
};

TEST_F(LiveShareTest, UnitsLinkAndTemplates) {
    struct Case {
        QString text;
        int units;
    };
    for (const Case &c : {Case{QString(), 0}, Case{QStringLiteral("歌房abc"), 4}, Case{QStringLiteral("擂台赛ABC"), 5},
                          Case{QStringLiteral("a b"), 2}, Case{QString(60, u'x'), 30}})
        EXPECT_EQ(LivingShareViewController::weiboCountWord(c.text), c.units) << c.text.toStdString();

    LivingShareViewController *match = openShare(LivePanels::ShareMatch);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->shareWords(), QStringLiteral("我在Sonvela的擂台歌房(房间号1005)擂台赛中获得了第6名，快来挑战我吧！"));
    EXPECT_TRUE(match->shareURL().contains(QStringLiteral("sonvela=")));
    // The link's units come off the 140.
    EXPECT_EQ(match->contentLength(), 140 - LivingShareViewController::weiboCountWord(match->shareURL()));
    EXPECT_EQ(match->wordCountLabel()->text(),
              QString::number(match->contentLength() - LivingShareViewController::weiboCountWord(match->shareWords())));
    ui::View::flushLayouts();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("live_share.png")));
    nav_.nav->popViewControllerAnimated(false);

    LivingShareViewController *ranking = openShare(LivePanels::ShareRanking);
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->shareWords(), QStringLiteral("Sonvela擂台赛排名出炉，快来看看谁是擂台歌房的歌王！"));
}

// A ranked singer (12, sixth) taps the ranking's 分享, then 发送: the post Sina gets names the
// room, never a template's marker, with the devserver's own template and with one that names
// every marker, one the app does not know, and a room whose name reads like a marker.
TEST_F(LiveShareTest, TheRankingsShareButtonPostsItsTemplateFilled) {
    struct Case {
        const char *name;
        QString msg;        // the ranking's template; empty: the devserver's own
        QString roomName;   // empty: the room's own
        QString posted;     // what the post's text is
    };
    const Case cases[] = {
        {"the server's template", QString(), QString(), QStringLiteral("Sonvela擂台赛排名出炉，快来看看谁是擂台歌房的歌王！")},
        {"every marker", QStringLiteral("<roomname>(<roomid>)榜单：我<rank>，<playurl><unknown>快来"), QStringLiteral("歌房<rank>"),
         QStringLiteral("歌房<rank>(1005)榜单：我第6名，快来")},
    };
    authorise(3);
    reply(3, SNSScriptReply::Ok);
    const QString third = sv::test::apiPath(QStringLiteral("content.common.third"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.msg.isEmpty()) {
            server_->setJson(third, fnd::Value{{"result", fnd::Value{{"sina", fnd::Value{{"room_rank", fnd::Value{{"msg", c.msg},
                                                                                                            {"url", "http://127.0.0.1/r"}}}}}}}}
                                        .toJson());
            refreshTemplates();
        }
        auto place = room(QStringLiteral("1005"));
        if (!c.roomName.isEmpty())
            place->name = c.roomName;
        fnd::Value setup = fnd::Value::dictionary();
        setup.set("room", place->toDict());
        auto *ranking = qobject_cast<LiveRoomRankViewController *>(open(QStringLiteral("LiveRoomRankViewController"), setup));
        ASSERT_TRUE(ranking);
        ASSERT_TRUE(waitFor([&] { return ranking->roomRankList() && ranking->roomRankList()->rankUser; }));
        ui::Button *share = buttonTitled(ranking->view(), QStringLiteral("分享"));
        ASSERT_TRUE(share);
        uitest::tapView(share);
        ASSERT_TRUE(waitFor([&] { return top() != ranking; }));
        auto *screen = qobject_cast<LivingShareViewController *>(top());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->isChecked(LivingShareViewController::SinaWeibo));
        const int before = int(calls("request", 3).size());
        ui::Button *send = buttonTitled(screen->view(), QStringLiteral("发送"));
        ASSERT_TRUE(send);
        uitest::tapView(send);
        ASSERT_TRUE(waitFor([&] { return int(calls("request", 3).size()) == before + 1; }));
        const QString status = calls("request", 3).last().value("params").QVMStringForKey("status");
        EXPECT_TRUE(status.startsWith(c.posted + QStringLiteral(" 来自:") + screen->shareURL())) << status.toStdString();
        if (c.roomName.isEmpty()) {
            EXPECT_FALSE(status.contains(QRegularExpression(QStringLiteral("<[A-Za-z_][A-Za-z0-9_]*>")))) << status.toStdString();
        }
        nav_.nav->popToRootViewControllerAnimated(false);
        fnd::drainMainQueue();
    }
}

TEST_F(LiveShareTest, WeChatPostsAtOnceAndNamesItself) {
    SNSScript::setInstalled(4, true);
    reply(4, SNSScriptReply::Ok);
    LivingShareViewController *s = openShare(LivePanels::ShareMatch);
    ASSERT_TRUE(s);
    s->buttonClick(LivingShareViewController::WeChat);
    ASSERT_EQ(calls("sendToApp", 4).size(), 1);
    ASSERT_TRUE(waitFor([] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("已分享到微信"));
    EXPECT_FALSE(s->isSent(LivingShareViewController::WeChat));
    paneltest::clearToasts();
    // WeChat alone is no platform to send to.
    s->send();
    EXPECT_EQ(toast(), QStringLiteral("请至少选择一个平台"));
    EXPECT_EQ(top(), s);
}

TEST_F(LiveShareTest, AnUnauthorisedSinaSignsInAndPostsNothing) {
    LivingShareViewController *s = openShare(LivePanels::ShareRanking);
    ASSERT_TRUE(s);
    s->buttonClick(LivingShareViewController::SinaWeibo);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), QStringLiteral("“新浪微博”还没有获得授权哦，现在去授权？"));
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);   // 取消
    EXPECT_FALSE(s->isChecked(LivingShareViewController::SinaWeibo));
    s->buttonClick(LivingShareViewController::SinaWeibo);
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    // Checked again without a token, then sent: the sign-in starts, nothing is posted.
    s->buttonClick(LivingShareViewController::SinaWeibo);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ASSERT_TRUE(s->isChecked(LivingShareViewController::SinaWeibo));
    s->send();
    EXPECT_TRUE(calls("request").isEmpty());
    EXPECT_EQ(calls("authorize", 3).size(), 1);
}

TEST_F(LiveShareTest, PostsInOrderCloseAfterTheLastSuccessAndResendOnlyTheFailed) {
    for (int p : {1, 2, 3})
        authorise(p);
    reply(2, SNSScriptReply::Ok);
    reply(3, SNSScriptReply::Fail);
    reply(1, SNSScriptReply::Ok);
    LivingShareViewController *s = openShare(LivePanels::ShareMatch);
    ASSERT_TRUE(s);
    for (int p : {1, 2, 3})
        EXPECT_TRUE(s->isChecked(p)) << p;
    setText(s, QStringLiteral("来听我唱"));
    s->send();
    ASSERT_TRUE(waitFor([&] { return s->total() == 0; }));
    const QList<fnd::Value> posts = calls("request");
    ASSERT_EQ(posts.size(), 3);
    QList<int> order;
    for (const fnd::Value &c : posts)
        order << int(c.integerForKey("platform"));
    EXPECT_EQ(order, (QList<int>{2, 3, 1}));
    EXPECT_TRUE(posts[1].value("params").QVMStringForKey("status").startsWith(QStringLiteral("来听我唱 来自:") + s->shareURL()));
    EXPECT_TRUE(s->isSent(2));
    EXPECT_FALSE(s->isSent(3));
    // Sina failed: the screen stays however long.
    fnd::Scheduler::instance().advance(5);
    fnd::drainMainQueue();
    EXPECT_EQ(top(), s);

    // Resend: only Sina goes; its success closes the screen 1.0 s later.
    reply(3, SNSScriptReply::Ok);
    s->send();
    ASSERT_TRUE(waitFor([&] { return s->isSent(3); }));
    EXPECT_EQ(calls("request").size(), 4);
    EXPECT_EQ(calls("request").last().integerForKey("platform"), 3);
    fnd::Scheduler::instance().advance(0.9);
    fnd::drainMainQueue();
    EXPECT_EQ(top(), s);
    fnd::Scheduler::instance().advance(0.2);
    ASSERT_TRUE(waitFor([&] { return top() != s; }));
}

}  // namespace
