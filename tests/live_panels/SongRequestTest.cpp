// The room's song request panel against the devserver's song library (the live board and its
// song list): the board fills and becomes the cache of slot 24, a return within 2 s (test clock)
// neither reads the cache nor asks the server, an empty board is not cached, paging stops at the
// channel's total, the tabs (badge, notice, "notif_set_badge") and the room's "WaitMicPopSelf"
// closing the panel over the queue. PNG in build/test-artifacts/live.

#include "PanelTestEnv.h"

#include "ApiTestSupport.h"
#include "Channel.h"
#include "DianGeTableView.h"
#include "KSongTableView.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Room.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "Session.h"
#include "SessionProfile.h"
#include "Song.h"
#include "SongQueue.h"
#include "SquareV3.h"
#include "UIBadgeView.h"
#include "UIViewBadgeView.h"
#include "VideoDiangeViewController.h"
#include "WaitMicViewController.h"

namespace {

const QString kBoard = QStringLiteral("/api/content/category/aod_live");
const QString kSongs = QStringLiteral("/api/content/hot/banzou");

class SongRequestTest : public paneltest::PanelTest {
protected:
    SongRequestTest() : PanelTest({"content.category.aod_live", "content.hot.banzou", "api_url_static"}) {}

    void TearDown() override {
        SongQueue::shared().resetForTests();
        PanelTest::TearDown();
    }

    VideoDiangeViewController *openPanel() {
        auto *panel = new VideoDiangeViewController;
        panel->setCurrentRoom(room("1001"));
        push(panel);
        return panel;
    }
    static QString badge(VideoDiangeViewController *panel, int index) {
        for (UIBadgeView *b : badgeView::badgesOf(panel->segControlView()->buttons().at(index)))
            return b->badgeString();
        return QString();
    }
    static fnd::Value cachedBoard() {
        return Session::sharedSession()->valueForKeyPath(SessionProfile::keyString(VideoDiangeViewController::kBoardCacheSlot));
    }
    static std::shared_ptr<Song> song(const QString &uid) {
        auto s = RequestObj::makeShared<Song>();
        s->setUid(uid);
        s->setName(QStringLiteral("歌") + uid);
        return s;
    }
};

TEST_F(SongRequestTest, BoardFillsIsCachedAndAQuickReturnAsksNothing) {
    auto *panel = openPanel();
    DianGeTableView *board = panel->categoryTableView();
    ASSERT_TRUE(waitFor([&] { return board->songsArray.size() >= 20 && !board->classArray.empty(); }));
    EXPECT_GE(board->adsArray.size(), 2u);
    EXPECT_EQ(countAt(kBoard), 1);
    EXPECT_EQ(panel->cacheReads(), 1);
    ASSERT_TRUE(waitFor([] { return !cachedBoard().items().empty(); }));
    // The rows know the room (a downloaded song asks for the mic there).
    EXPECT_EQ(board->roomID(), "1001");
    ui::View::flushLayouts();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("song_request.png")));

    // Back from a quick look elsewhere within 2 s: nothing read, nothing asked.
    auto *other = new KBaseViewController;
    push(other);
    fnd::Scheduler::instance().advance(1);
    nav_.nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    EXPECT_EQ(panel->cacheReads(), 1);
    EXPECT_EQ(countAt(kBoard), 1);

    // Later than that: the cache shows first and the server is asked again.
    push(new KBaseViewController);
    fnd::Scheduler::instance().advance(3);
    nav_.nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return countAt(kBoard) == 2; }));
    EXPECT_EQ(panel->cacheReads(), 2);
}

TEST_F(SongRequestTest, PagingStopsAtTheChannelsTotal) {
    auto *panel = openPanel();
    DianGeTableView *board = panel->categoryTableView();
    ASSERT_TRUE(waitFor([&] { return board->songsArray.size() >= 20 && panel->channel(); }));
    Channel *channel = panel->channel();
    ASSERT_GT(channel->total, 20) << "the seed library holds more songs than the board's first page";
    int pages = 0;
    while (panel->needMore(board) && pages < 50) {
        const int before = int(board->songsArray.size());
        panel->doMore(board);
        ++pages;
        ASSERT_TRUE(waitFor([&] { return !channel->isStarted() && int(board->songsArray.size()) > before; }));
    }
    EXPECT_EQ(int(board->songsArray.size()), channel->total);
    EXPECT_FALSE(panel->needMore(board));
    EXPECT_EQ(countAt(kSongs), pages);
    // The picked list never pages.
    EXPECT_FALSE(panel->needMore(panel->selectedTableView()));
}

TEST_F(SongRequestTest, EmptyBoardIsNotCachedAndTheTabsClearTheirBadges) {
    server_->setJson(kBoard, R"({"tag":"1","items":[]})");
    auto *panel = openPanel();
    ASSERT_TRUE(waitFor([&] { return countAt(kBoard) == 1 && !panel->category()->isStarted(); }));
    fnd::drainMainQueue();
    EXPECT_TRUE(cachedBoard().items().empty());

    int badgePosts = 0;
    QObject observer;
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notif_set_badge"), [&](const fnd::Notification &n) {
        badgePosts += n.userInfo.QVMStringForKey("badge") == QLatin1String("0") && n.userInfo.QVMStringForKey("index") == QLatin1String("20");
    });
    // Nothing picked: the notice.
    panel->segControlView()->setSelectedSegmentIndex(1);
    EXPECT_FALSE(panel->blankView()->isHidden());
    EXPECT_EQ(panel->blankLabel()->text(), QStringLiteral("你还没有点任何歌曲哦~"));
    EXPECT_EQ(badgePosts, 1);
    panel->segControlView()->setSelectedSegmentIndex(0);
    EXPECT_TRUE(panel->blankView()->isHidden());
    EXPECT_EQ(badgePosts, 2);

    // Two downloads queued meanwhile: the "已点" badge counts them until that tab is opened.
    for (const char *uid : {"1", "2"}) {
        SongQueue::shared().addDownloadSong(song(QString::fromLatin1(uid)));
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_download"), nullptr);
    }
    ASSERT_TRUE(waitFor([&] { return badge(panel, 1) == QLatin1String("2"); }));
    panel->segControlView()->setSelectedSegmentIndex(1);
    EXPECT_TRUE(badge(panel, 1).isEmpty());
    EXPECT_EQ(SongQueue::shared().downloadNotif(), 0);
    EXPECT_TRUE(panel->blankView()->isHidden());
    EXPECT_EQ(panel->selectedTableView()->tableDataSource().size(), 2);
    fnd::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(SongRequestTest, TheRoomClosesThePanelBackToTheQueue) {
    ASSERT_TRUE(enterRoom("12", "1001"));
    auto *queue = new WaitMicViewController;
    queue->setCurrentRoom(room("1001"));
    push(queue);
    fnd::Value setup = fnd::Value::dictionary();
    setup.set("room", room("1001")->toDict());
    auto *panel = open(QStringLiteral("VideoDiangeViewController"), setup);
    ASSERT_TRUE(qobject_cast<VideoDiangeViewController *>(panel));
    EXPECT_EQ(static_cast<VideoDiangeViewController *>(panel)->currentRoom()->rid, "1001");
    push(new KBaseViewController);   // the song search on top
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("WaitMicPopSelf"), nullptr);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() == queue; }));
}

}  // namespace
