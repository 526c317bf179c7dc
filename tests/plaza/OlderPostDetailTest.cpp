// The older one-page view of a post against the local API server: the shown work of a repost,
// the chorus guide and sing button of invitations and choruses, a deleted chorus partner, likes
// remembered on this device (also after a restart), a failed like putting its count back, the
// bubble hiding itself after 6 s, following oneself, and the time text. PNGs go to
// build/test-artifacts/plaza.

#include "ApiTestSupport.h"
#include "Button.h"
#include "Dispatch.h"
#include "KPlayer.h"
#include "Label.h"
#include "MoviePlayer.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "PlazaTestEnv.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "View.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV2.h"
#include "iVelum.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString kLikePath = QStringLiteral("/api/content/weibo/like");

class OlderPostDetailTest : public pt::ScreenTest {
protected:
    OlderPostDetailTest()
        : pt::ScreenTest({QStringLiteral("content.weibo.like"), QStringLiteral("content.user.relationship"),
                          QStringLiteral("content.user.follownew"), QStringLiteral("content.url.song")}) {}
    void TearDown() override {
        KPlayer::resetForTests();
        pt::ScreenTest::TearDown();
    }

    static std::shared_ptr<WeiBo> post(const QString &tid, const QString &uid = QStringLiteral("77")) {
        auto w = std::make_shared<WeiBo>();
        w->setTid(tid);
        w->setUid(uid);
        w->setFcid(QStringLiteral("501"));   // a work the server holds
        w->setNickname(QStringLiteral("歌手") + uid);
        w->setSong_name(QStringLiteral("月亮代表我的心"));
        w->setSong_singer(QStringLiteral("邓丽君"));
        w->setReal_content(QStringLiteral("作品 %1").arg(tid));
        w->setLikedCount(QStringLiteral("3"));
        w->setReplys(QStringLiteral("2"));
        w->setAddtime(QStringLiteral("1369060200"));
        w->setListenedCount(QStringLiteral("10"));
        return w;
    }
    WeiboDetailViewControllerV2 *open(std::shared_ptr<WeiBo> w) {
        auto *screen = qobject_cast<WeiboDetailViewControllerV2 *>(ScreenFactory::create(QStringLiteral("WeiboDetailViewControllerV2")));
        EXPECT_TRUE(screen);
        screen->setWeibo(std::move(w));
        nav_.nav->pushViewController(screen, false);
        fnd::drainMainQueue();
        return screen;
    }
    void close() {
        nav_.nav->popToRootViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        iVelum::resetShared();
    }
    static void tap(ui::Control *c) { c->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }
    static QString toast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }
    int likes() const { return int(sv::test::requestsTo(*server_, kLikePath).size()); }
    bool waitLiked(WeiboDetailViewControllerV2 *s) {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !s->isLiking();
        }, 20);
    }
};

TEST_F(OlderPostDetailTest, InvitationsAndChorusesShowTheGuideAndTheChorusButton) {
    struct Case {
        const char *name;
        bool repostOfInvitation, chorus;
        QString takes, guide, button, label;
    };
    const Case cases[] = {
        {"repost of an invitation, 12 takes", true, false, "12", "还有12人合唱过", "wbdetail_hechang", "要合唱"},
        {"repost of an invitation, no takes", true, false, "0", "还没有人合唱过，你来试试吧!", "wbdetail_hechang", "要合唱"},
        {"a chorus", false, true, "3", "还有3人合唱过", "wbdetail_hechang", "要合唱"},
        {"a solo", false, false, "", "", "wbdetail_woyaochang", "我要唱"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto given = post(QStringLiteral("1"));
        std::shared_ptr<WeiBo> work = given;
        if (c.repostOfInvitation) {
            work = post(QStringLiteral("2"));
            work->setIsInvited(true);
            work->setHcCount(c.takes);
            work->setReal_content(QStringLiteral("来和我合唱吧"));
            given->setType(1);
            given->setTotid(QStringLiteral("2"));
            given->setReplyTo(work);
        } else if (c.chorus) {
            auto partner = post(QStringLiteral("3"), QStringLiteral("88"));
            partner->setHcCount(c.takes);
            given->setCombinedBy(partner);
        }
        WeiboDetailViewControllerV2 *s = open(given);
        EXPECT_EQ(s->work(), work);
        EXPECT_EQ(s->wLabel()->text(), work->real_content());
        EXPECT_EQ(s->hcGuideBGView()->isHidden(), c.guide.isEmpty());
        if (!c.guide.isEmpty())
            EXPECT_EQ(s->hcGuideLabel()->text(), c.guide);
        EXPECT_EQ(s->isInvite(), !c.guide.isEmpty());
        EXPECT_EQ(s->tryButton()->imageForState(ui::ControlStateNormal).name(), c.button);
        EXPECT_EQ(s->downloadPercent()->text(), c.label);
        if (c.repostOfInvitation && c.takes == QLatin1String("12"))
            ui::Screenshot::save(nav_.window, png(QStringLiteral("older_post_detail.png")));
        close();
    }
}

TEST_F(OlderPostDetailTest, DeletedChorusPartnerAnswersTheSingButton) {
    auto given = post(QStringLiteral("1"));
    given->setCombinedBy(std::make_shared<WeiBo>());   // the partner's post is gone: no id
    WeiboDetailViewControllerV2 *s = open(given);
    EXPECT_TRUE(s->isDeleted());
    tap(s->tryButton());
    EXPECT_EQ(toast(), QStringLiteral("该合唱邀请已被删除！"));
    EXPECT_EQ(s->tryButton()->imageForState(ui::ControlStateNormal).name(), QStringLiteral("wbdetail_hechang_pressed"));
}

TEST_F(OlderPostDetailTest, LikedWorksAnswerWithoutRequestAlsoAfterARestart) {
    sv::test::loginAs(QStringLiteral("5"));
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("10")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("4"));   // shown at once
    ASSERT_TRUE(waitLiked(s));
    EXPECT_EQ(likes(), 1);
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("4"));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    fnd::drainMainQueue();
    EXPECT_EQ(toast(), QStringLiteral("您已经喜欢过了"));
    EXPECT_EQ(likes(), 1);
    close();
    // A new screen reads the likes from the device's file.
    s = open(post(QStringLiteral("10")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    fnd::drainMainQueue();
    EXPECT_EQ(toast(), QStringLiteral("您已经喜欢过了"));
    EXPECT_EQ(likes(), 1);
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("3"));
}

TEST_F(OlderPostDetailTest, FailedLikePutsTheCountBackAndAllowsAnotherTry) {
    sv::test::loginAs(QStringLiteral("5"));
    server_->setJson(kLikePath, R"({"error":"busy","code":500,"errmsg":"busy"})");
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("11")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("4"));
    ASSERT_TRUE(waitLiked(s));
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("3"));
    EXPECT_EQ(toast(), QStringLiteral("Operatioin failed"));
    // Not remembered as liked: the next tap asks again.
    server_->removeRoute(QStringLiteral("*"), kLikePath);
    iVelum::resetShared();
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    ASSERT_TRUE(waitLiked(s));
    EXPECT_EQ(likes(), 2);
    EXPECT_NE(toast(), QStringLiteral("您已经喜欢过了"));
}

TEST_F(OlderPostDetailTest, BubbleHidesAfterSixSecondsOrAtOnceWithItsButton) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("12")));
    EXPECT_TRUE(s->isBubbleShown());
    fnd::Scheduler::instance().advance(5.9);
    fnd::drainMainQueue();
    EXPECT_TRUE(s->isBubbleShown());
    fnd::Scheduler::instance().advance(0.2);
    fnd::drainMainQueue();
    EXPECT_FALSE(s->isBubbleShown());
    s->showWeibo();
    s->adjustWeiboFrame(*s->work());
    EXPECT_TRUE(s->isBubbleShown());
    s->hideWeibo();
    EXPECT_FALSE(s->isBubbleShown());
    fnd::Scheduler::instance().advance(7);   // the outdated hide does not show it again
    fnd::drainMainQueue();
    EXPECT_FALSE(s->isBubbleShown());
}

TEST_F(OlderPostDetailTest, FollowingOneselfOrAnonymouslyIsRefused) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("13")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Follow));
    EXPECT_EQ(toast(), QStringLiteral("Anonymous cannot do this"));
    close();
    sv::test::loginAs(QStringLiteral("77"));
    s = open(post(QStringLiteral("13")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Follow));
    EXPECT_EQ(toast(), QStringLiteral("您不能关注自己"));
    EXPECT_FALSE(s->isFollowed());
}

TEST_F(OlderPostDetailTest, AppearingPlaysTheWorkThroughTheSharedPlayer) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("20")));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return KPlayer::exists() && KPlayer::defaultPlayer()->player();
    }, 20));
    EXPECT_TRUE(s->workURL().contains(QStringLiteral("fcid=501"))) << s->workURL().toStdString();
    EXPECT_EQ(KPlayer::defaultPlayer()->player()->contentURL(), s->workURL());
    EXPECT_EQ(s->playButton()->titleForState(ui::ControlStateNormal), QStringLiteral("暂停"));
    // The tick runs on the test clock; whatever the player knows by then, the text keeps its form.
    fnd::Scheduler::instance().advance(0.35);
    fnd::drainMainQueue();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d/\\d\\d:\\d\\d$")).match(s->leftTimeLabel()->text()).hasMatch())
        << s->leftTimeLabel()->text().toStdString();
}

TEST(OlderPostDetailTimeText, MinutesAndSecondsOfPositionAndDuration) {
    struct Case {
        double position, duration;
        const char *text;
    };
    for (const Case &c : {Case{0, 0, "00:00/00:00"}, Case{65.7, 245, "01:05/04:05"}, Case{-3, 3600, "00:00/60:00"}})
        EXPECT_EQ(WeiboDetailViewControllerV2::timeText(c.position, c.duration), QString::fromLatin1(c.text)) << c.text;
}

}  // namespace
