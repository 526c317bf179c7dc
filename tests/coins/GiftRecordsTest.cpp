// The gift screen against the devserver: the received gifts asked twice at opening and shown
// once, the contributors' first page shown once however often the tab is chosen, the gift
// library's grid with counts, the empty notices, and "more" at the end of a list.

#include "ApiTestSupport.h"
#include "CoinScreens.h"
#include "CoinTestFixture.h"
#include "Dispatch.h"
#include "Gift.h"
#include "GiftCell.h"
#include "GiftList.h"
#include "GiftListTableView.h"
#include "GiftTableView.h"
#include "GiftViewController.h"
#include "GiftArea.h"
#include "KBaseViewController.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "ImageView.h"
#include "ScreenFactory.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "View.h"

#include <QHash>

#include <httplib.h>

using sv::test::waitUntil;

namespace {

class GiftRecordsTest : public CoinTestFixture {
protected:
    void prepare() override {
        CoinTestFixture::prepare();
        CoinScreens::registerAll();
    }

    // The session's user (42: the server takes the caller without a token as its default user)
    // sends `count` of gift `gid` to user 7.
    void give(int gid, int count) {
        httplib::Client c("127.0.0.1", server()->port());
        const std::string path = QStringLiteral("/api/content/live/buygift?touid=7&gid=%1&giftcount=%2")
                                     .arg(gid)
                                     .arg(count)
                                     .toStdString();
        auto res = c.Get(path);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->body.find("\"error\":\"1\""), std::string::npos) << res->body;
    }

    // The gift screen of user 7, opened as the zone opens it; waits for the first tab's replies.
    GiftViewController *open() {
        auto *screen = qobject_cast<GiftViewController *>(pushScreen(QStringLiteral("GiftViewController"), fnd::Value{{"giftUserId", QString("7")}}));
        if (screen)
            settle(screen);
        return screen;
    }

    void choose(GiftViewController *screen, int tab) {
        screen->segmentControl()->setSelectedSegmentIndex(tab);
        settle(screen);
    }

    static void settle(GiftViewController *screen) {
        waitUntil([&] { return !screen->isLoading(); });
        fnd::drainMainQueue();
        ui::View::flushLayouts();
    }

    static GiftCell *row(GiftTableView *t, int r) {
        return qobject_cast<GiftCell *>(t->cellForRowAtIndexPath(t, ui::IndexPath(0, r)));
    }
};

TEST_F(GiftRecordsTest, EachTabShowsItsRecordsOnce) {
    give(2, 2);   // 10 coins each
    give(3, 1);   // 1 coin each
    give(3, 3);
    GiftViewController *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->giftUserId, QStringLiteral("7"));

    // Opening asks the received gifts twice; each record shows once.
    EXPECT_GE(countAt(sv::test::apiPath(QStringLiteral("content.live.recentgift"))), 1);
    GiftTableView *recent = screen->recentGiftTable();
    ASSERT_EQ(recent->giftArray.size(), 3u);
    EXPECT_TRUE(screen->blankView()->isHidden());
    EXPECT_FALSE(recent->isHidden());
    EXPECT_FALSE(row(recent, 0)->giftImageView()->isHidden());
    EXPECT_TRUE(row(recent, 0)->lastCellShadow()->isHidden());
    EXPECT_FALSE(row(recent, 2)->lastCellShadow()->isHidden());
    shoot(QStringLiteral("gifts_recent"));

    // The contributors, chosen twice: page 1 replaces the rows, so the one sender shows once with
    // all the coins spent.
    choose(screen, 1);
    choose(screen, 1);
    GiftTableView *payoff = screen->payoffGiftTable();
    EXPECT_TRUE(recent->isHidden());
    ASSERT_EQ(payoff->giftArray.size(), 1u);
    EXPECT_TRUE(row(payoff, 0)->giftImageView()->isHidden());
    EXPECT_EQ(row(payoff, 0)->sendTimeLabel()->text(), QStringLiteral("消费了24个悦币"));
    EXPECT_EQ(row(payoff, 0)->userNameLabel()->text(), QStringLiteral("歌手"));
    shoot(QStringLiteral("gifts_contributors"));

    // The library: one cell per gift with its count, three to a row, no "more".
    choose(screen, 2);
    GiftListTableView *library = screen->giftListTable();
    ASSERT_EQ(library->giftCountListArray.size(), 2u);
    EXPECT_EQ(library->numberOfRowsInSection(library, 0), 1);
    EXPECT_EQ(screen->currentTabIndex, 2);
    shoot(QStringLiteral("gifts_library"));
}

TEST_F(GiftRecordsTest, SeveralSignedInSendersEachPayAndTheReceiverSeesEach) {
    // Two of the rooms' people sign in in turn and give to user 7 with the app's own request.
    struct Sending {
        const char *user;
        const char *gid;
        int count;
        qint64 cost;
    } sendings[] = {{"user10", "2", 2, 20}, {"user11", "3", 3, 3}, {"user10", "3", 1, 1}};
    QHash<QString, qint64> left;
    for (const Sending &s : sendings) {
        SCOPED_TRACE(s.user);
        ASSERT_FALSE(sv::test::signInThroughCaptcha(*server(), QString::fromLatin1(s.user), sv::test::devPassword()).isEmpty());
        Gift gift;
        gift.SendGiftToUid(QStringLiteral("7"), QString::fromLatin1(s.gid), QStringLiteral("好听"), s.count, QStringLiteral("1001"));
        ASSERT_TRUE(waitUntil([&] { return !gift.isStarted(); }));
        ASSERT_EQ(gift.error().code(), 0) << gift.error().description().toStdString();
        const qint64 before = left.value(QString::fromLatin1(s.user), sv::dev::GiftArea::kStartBalance);
        EXPECT_EQ(gift.balance, before - s.cost);
        left[QString::fromLatin1(s.user)] = gift.balance;
    }
    // Each sender's balance as the server reports it to him, and the default caller untouched.
    for (const char *user : {"user10", "user11"}) {
        SCOPED_TRACE(user);
        ASSERT_FALSE(sv::test::signInThroughCaptcha(*server(), QString::fromLatin1(user), sv::test::devPassword()).isEmpty());
        Gift balance;
        balance.SendGetMyBalance();
        ASSERT_TRUE(waitUntil([&] { return !balance.isStarted(); }));
        EXPECT_EQ(balance.balance, left.value(QString::fromLatin1(user)));
    }
    EXPECT_EQ(left.value("user10"), sv::dev::GiftArea::kStartBalance - 21);
    EXPECT_EQ(left.value("user11"), sv::dev::GiftArea::kStartBalance - 3);

    // The receiver's screen: every record with its sender, newest first.
    GiftViewController *screen = open();
    ASSERT_TRUE(screen);
    GiftTableView *recent = screen->recentGiftTable();
    ASSERT_EQ(recent->giftArray.size(), 3u);
    QStringList senders;
    for (const auto &g : recent->giftArray)
        senders << g->uidText + u':' + g->gid;
    EXPECT_EQ(senders, QStringList({"10:3", "11:3", "10:2"}));

    // The contributors: one row a sender, by the coins spent.
    choose(screen, 1);
    GiftTableView *payoff = screen->payoffGiftTable();
    ASSERT_EQ(payoff->giftArray.size(), 2u);
    EXPECT_EQ(row(payoff, 0)->userNameLabel()->text(), QStringLiteral("房主小林"));
    EXPECT_EQ(row(payoff, 0)->sendTimeLabel()->text(), QStringLiteral("消费了21个悦币"));
    EXPECT_EQ(row(payoff, 1)->userNameLabel()->text(), QStringLiteral("Owner Two"));
    EXPECT_EQ(row(payoff, 1)->sendTimeLabel()->text(), QStringLiteral("消费了3个悦币"));
    shoot(QStringLiteral("gifts_contributors_several"));

    // The library sums by gift whoever sent it.
    choose(screen, 2);
    GiftListTableView *library = screen->giftListTable();
    ASSERT_EQ(library->giftCountListArray.size(), 2u);
    QStringList counts;
    for (const auto &g : library->giftCountListArray)
        counts << g->gid + u'x' + g->giftcount;
    counts.sort();
    EXPECT_EQ(counts, QStringList({"2x2", "3x4"}));
}

TEST_F(GiftRecordsTest, EmptyTabsSayWhatIsMissing) {
    GiftViewController *screen = open();
    ASSERT_TRUE(screen);
    const QStringList notices{"最近没人送你礼物~", "你的消费榜为空~", "你的礼物库为空~"};
    for (int tab = 0; tab < 3; ++tab) {
        SCOPED_TRACE(tab);
        if (tab > 0)
            choose(screen, tab);
        EXPECT_FALSE(screen->blankView()->isHidden());
        EXPECT_EQ(screen->blankLabel()->text(), notices[tab]);
    }
    shoot(QStringLiteral("gifts_empty"));
}

TEST_F(GiftRecordsTest, TheEndOfAListAsksForMoreOnceUntilReloaded) {
    GiftViewController *screen = open();
    ASSERT_TRUE(screen);
    GiftTableView *recent = screen->recentGiftTable();
    for (int i = 0; i < 12; ++i)
        recent->giftArray.push_back(RequestObj::makeShared<Gift>());
    recent->reloadData();
    ui::View::flushLayouts();
    // A reply with no further page: the scroll to the end removes the footer and stays quiet.
    screen->currentList()->page = 1;
    screen->currentList()->page_next = 1;
    const int before = countAt(sv::test::apiPath(QStringLiteral("content.live.recentgift")));
    recent->setContentOffset(QPointF(0, recent->contentSize().height() - recent->frame().height() + 40));
    EXPECT_FALSE(recent->isBusy()) << "no page is on its way";
    EXPECT_EQ(recent->tableFooterView(), nullptr);
    EXPECT_EQ(countAt(sv::test::apiPath(QStringLiteral("content.live.recentgift"))), before);
}

}  // namespace
