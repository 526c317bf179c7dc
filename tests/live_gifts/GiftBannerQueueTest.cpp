// The banner queue: the room's rule from the devserver, one banner every showTime + 0.5 s, gifts
// above the money limit, long names, and nothing queued outside queue mode.

#include "ApiTestSupport.h"
#include "Gift.h"
#include "GiftBannerQueue.h"
#include "GiftBannerView.h"
#include "GiftShowRule.h"
#include "GiftTestFixture.h"
#include "Label.h"
#include "RoomGiftCatalogue.h"
#include "Scheduler.h"
#include "TestSupport.h"
#include "VideoLivingSession.h"
#include "Window.h"

#include <future>

using sv::test::waitUntil;

namespace {

class GiftBannerQueueTest : public GiftTestFixture {
protected:
    void SetUp() override {
        GiftTestFixture::SetUp();
        VideoLivingSession::clearSession();
        banner = new GiftBannerView(QRectF(10, 400, 300, GiftBannerView::kHeight));
        window->addSubview(banner);
        queue = std::make_unique<GiftBannerQueue>(banner, &sounds);
    }
    void queueMode(float showTime, int moneyLimit) {
        GiftShowRule *rule = queue->getGiftShowRule();
        rule->ruleType = GiftBannerQueue::kQueueMode;
        rule->showTime = showTime;
        rule->moneyLimit = moneyLimit;
    }
    // The room pushes a display change: banners off, money limit 5, 2 s.
    void pushOutOfQueueMode() {
        GiftShowRule display;
        display.giftShowRestrictChange = true;
        display.ruleType = 0;
        display.moneyLimit = 5;
        display.showTime = 2;
        queue->applyPushedRule(display);
    }
    static std::unique_ptr<Gift> gift(const QString &price, int amount) {
        auto g = std::make_unique<Gift>();
        g->gid = QStringLiteral("2");
        g->name = QStringLiteral("掌声");
        g->price = price;
        g->amount = amount;
        return g;
    }
    RoomGiftCatalogue sounds;
    GiftBannerView *banner = nullptr;
    std::unique_ptr<GiftBannerQueue> queue;
};

TEST_F(GiftBannerQueueTest, TheRoomsRuleComesFromTheServerAndSetsTheFreeGiftInterval) {
    queue->doAPIGiftShowRule(QStringLiteral("9001"));
    ASSERT_TRUE(waitUntil([&] { return queue->showFreeGiftLimt != 0; }));
    EXPECT_EQ(queue->showFreeGiftLimt, 60);
    EXPECT_TRUE(queue->isQueueMode());
    EXPECT_EQ(queue->getGiftShowRule()->moneyLimit, 10);
    EXPECT_FLOAT_EQ(queue->getGiftShowRule()->showTime, 3.0f);
    EXPECT_EQ(param(last(QStringLiteral("content.live.roomparam")), "rid"), "9001");
    EXPECT_EQ(queue->freeGiftInterval(), 60) << "what the send-gift screen is given";

    // A "roomparam" push changes what it carries and nothing else.
    GiftShowRule pushed;
    pushed.giftFreeRestrictChange = true;
    pushed.freeGiftLimit = 90;
    pushed.ruleType = 0;   // not a display change: the mode stays
    queue->applyPushedRule(pushed);
    EXPECT_EQ(queue->freeGiftInterval(), 90);
    EXPECT_TRUE(queue->isQueueMode());
    pushOutOfQueueMode();
    EXPECT_FALSE(queue->isQueueMode());
    EXPECT_EQ(queue->getGiftShowRule()->moneyLimit, 5);
    EXPECT_EQ(queue->freeGiftInterval(), 90);
}

// The rule is asked again (the room shows again) and its answer is slow: the rule known stays in
// force meanwhile, so gifts queue by it and a new singer still empties the queue.
TEST_F(GiftBannerQueueTest, TheKnownRuleHoldsWhileItIsAskedAgain) {
    queue->doAPIGiftShowRule(QStringLiteral("9001"));
    ASSERT_TRUE(waitUntil([&] { return queue->ruleRequest() && !queue->ruleRequest()->isStarted() && queue->isQueueMode(); }));
    sv::dev::DevServer::Reply held;
    held.body = R"({"result":{"gift":{"mode":"0","time":"1","minmoney":"1"}}})";
    held.delayMs = 60000;   // answered only when the server stops
    server->setRoute(QStringLiteral("*"), sv::test::apiPath(QStringLiteral("content.live.roomparam")),
                     [held](const sv::dev::DevServer::Request &) { return held; });
    const int asked = count(QStringLiteral("content.live.roomparam"));
    queue->doAPIGiftShowRule(QStringLiteral("9001"));
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("content.live.roomparam")) > asked; }));
    ASSERT_TRUE(queue->ruleRequest()->isStarted());
    EXPECT_TRUE(queue->isQueueMode());
    EXPECT_EQ(queue->getGiftShowRule()->moneyLimit, 10);
    queue->offerGift(*gift(QStringLiteral("10"), 1), QStringLiteral("甲"));   // shown at once
    queue->offerGift(*gift(QStringLiteral("10"), 1), QStringLiteral("乙"));   // waits its round
    queue->offerGift(*gift(QStringLiteral("5"), 1), QStringLiteral("丙"));    // under the limit
    EXPECT_EQ(queue->bannersShown(), 1);
    EXPECT_EQ(queue->queueLength(), 1);
    queue->removeAllGiftQueue();
    EXPECT_EQ(queue->queueLength(), 0);
}

// A change pushed while the rule is asked again is newer than the answer on its way: the answer
// leaves the pushed part as pushed and brings the rest.
TEST_F(GiftBannerQueueTest, ARulePushedWhileTheRuleIsAskedAgainOutlivesTheAnswer) {
    queue->doAPIGiftShowRule(QStringLiteral("9001"));
    ASSERT_TRUE(waitUntil([&] { return queue->freeGiftInterval() == 60 && queue->isQueueMode(); }));
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    server->setRoute(QStringLiteral("*"), sv::test::apiPath(QStringLiteral("content.live.roomparam")), [gate](const sv::dev::DevServer::Request &) {
        gate.wait();
        sv::dev::DevServer::Reply r;
        r.body = R"({"result":{"gift":{"mode":"1","time":"3","minmoney":"10"},"freegift_freq":"75"}})";
        return r;
    });
    const int asked = count(QStringLiteral("content.live.roomparam"));
    queue->doAPIGiftShowRule(QStringLiteral("9001"));
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("content.live.roomparam")) > asked; }));
    pushOutOfQueueMode();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return queue->freeGiftInterval() == 75; })) << "the answer came";
    EXPECT_FALSE(queue->isQueueMode());
    EXPECT_EQ(queue->getGiftShowRule()->moneyLimit, 5);
    EXPECT_FLOAT_EQ(queue->getGiftShowRule()->showTime, 2.0f);

    // Asked again with nothing pushed meanwhile, the answer is the rule.
    queue->doAPIGiftShowRule(QStringLiteral("9001"));
    ASSERT_TRUE(waitUntil([&] { return queue->isQueueMode(); }));
    EXPECT_EQ(queue->getGiftShowRule()->moneyLimit, 10);
}

TEST_F(GiftBannerQueueTest, BannersFollowEachOtherShowTimePlusHalfASecondApart) {
    queueMode(3.0f, 10);
    for (int i = 0; i < 3; ++i)
        queue->offerGift(*gift(QStringLiteral("10"), 1), QStringLiteral("小明%1").arg(i));
    EXPECT_TRUE(queue->giftShow);
    EXPECT_EQ(queue->bannersShown(), 1);
    EXPECT_EQ(banner->giftButtomNickname()->text(), QStringLiteral("小明0"));
    fnd::Scheduler::instance().advance(3.4);
    EXPECT_EQ(queue->bannersShown(), 1);
    fnd::Scheduler::instance().advance(0.1);
    EXPECT_EQ(queue->bannersShown(), 2);
    EXPECT_EQ(banner->giftButtomNickname()->text(), QStringLiteral("小明1"));
    fnd::Scheduler::instance().advance(3.5);
    EXPECT_EQ(queue->bannersShown(), 3);
    // The loop keeps running with nothing queued and takes the next gift at its round.
    fnd::Scheduler::instance().advance(7);
    queue->offerGift(*gift(QStringLiteral("20"), 1), QStringLiteral("小红"));
    EXPECT_EQ(queue->queueLength(), 1);
    fnd::Scheduler::instance().advance(3.5);
    EXPECT_EQ(queue->bannersShown(), 4);
}

TEST_F(GiftBannerQueueTest, OnlyGiftsAtTheMoneyLimitQueueAndAmountsAboveItLeaveWithoutABanner) {
    queueMode(3.0f, 10);
    queue->offerGift(*gift(QStringLiteral("5"), 1), QStringLiteral("便宜"));
    EXPECT_EQ(queue->queueLength(), 0);
    EXPECT_FALSE(queue->giftShow);
    queue->offerGift(*gift(QStringLiteral("abc"), 1), QStringLiteral("乱码"));
    EXPECT_EQ(queue->queueLength(), 0);
    queue->offerGift(*gift(QStringLiteral("10"), 11), QStringLiteral("很多"));
    EXPECT_EQ(queue->queueLength(), 0);
    EXPECT_EQ(queue->bannersShown(), 0);
}

TEST_F(GiftBannerQueueTest, ALongNameIsCutTo185PointsAndTheTailFollowsIt) {
    queueMode(3.0f, 0);
    queue->offerGift(*gift(QStringLiteral("10"), 0), QString(1000, QChar(u'长')));
    EXPECT_EQ(banner->giftButtomNickname()->frame().width(), GiftBannerView::kNameMaxWidth);
    EXPECT_EQ(banner->giftButtomTail()->frame().x(), banner->giftButtomNickname()->frame().right() + 5);
    banner->setNickname(QStringLiteral("小明"));
    EXPECT_LT(banner->giftButtomNickname()->frame().width(), 40);
    EXPECT_EQ(banner->giftButtomTail()->frame().x(), banner->giftButtomNickname()->frame().right() + 5);
    banner->setAlpha(1);
    shoot(window, "gift_banner");
}

TEST_F(GiftBannerQueueTest, OutsideQueueModeTheQueueTakesNothingAndKeepsWhatItHas) {
    queueMode(3.0f, 0);
    queue->addGiftToQuene(std::shared_ptr<Gift>(gift("10", 0)->copyGift()));
    queue->getGiftShowRule()->ruleType = 0;
    queue->addGiftToQuene(std::shared_ptr<Gift>(gift("10", 0)->copyGift()));
    queue->removeAllGiftQueue();
    EXPECT_EQ(queue->queueLength(), 1);
    queue->getGiftShowRule()->ruleType = GiftBannerQueue::kQueueMode;
    queue->removeAllGiftQueue();
    EXPECT_EQ(queue->queueLength(), 0);
}

}  // namespace
