// The live share screen with the devserver's share templates and the SNS stand-ins: text units
// and the room left by the link, the two templates (match fills its placeholders, ranking keeps
// them), WeChat posting at once with its own success text, the refusals (nothing checked but
// WeChat, an unauthorised Sina), the posts' order and form, and closing 1.0 s after the last
// success while a failure keeps the screen for a resend to that platform only.

#include "PanelTestEnv.h"

#include "AlertView.h"
#include "Label.h"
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
#include "TextView.h"

#include <QImage>

namespace {

using paneltest::toast;

class LiveShareTest : public paneltest::PanelTest {
protected:
    LiveShareTest() : PanelTest({"content.common.third", "content.log.snslog"}) {}

    void SetUp() override {
        PanelTest::SetUp();
        SNSScript::reset();
        paneltest::loginAs(QStringLiteral("12"));
        // The templates as the app keeps them after asking the server.
        SNSContent templates;
        bool done = false;
        QObject watcher;
        templates.initWithObserver(&watcher, [&](const fnd::KeyChange &c) { done = done || c.newValue.toInt64() >= 3; });
        templates.refresh();
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    void TearDown() override {
        SNSScript::reset();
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
        auto user = std::make_shared<LiveUser>();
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
    EXPECT_EQ(ranking->shareWords(), QStringLiteral("Sonvela擂台赛排名出炉，快来看看谁是<roomname>的歌王！"));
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
