// The older home page against the local API server's home board: block rows and heights, header
// pictures, five items a block turned by each pull without a request and the board reloaded on
// every fourth pull, placeholders for an empty board, the cached board after a failed load, a
// header opening the whole list in the grid list screen, tiles and banner pages opening their
// items. PNGs go to build/test-artifacts/plaza.

#include "ApiTestSupport.h"
#include "BigImageView.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "HomeTableCell.h"
#include "ImageView.h"
#include "KGrideViewController.h"
#include "KHomeTableView.h"
#include "KMainViewController.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlazaTestEnv.h"
#include "RadioItem.h"
#include "RadioRequestObj.h"
#include "Room.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "SessionProfile.h"
#include "SquareCategoryItem.h"
#include "SquareV3.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "UserList.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

namespace {

// Serves twice: as the route on the server and, with ".json" added, as the file name under the
// fixtures directory. A change here must hold for both.
const QString kHomePath = QStringLiteral("/api/content/common/homepage");

// Each test calls open() and then waitLoaded() before it reads anything: table(), cell(), shown()
// and postAt() all go through home_, which is null until open() and again once the screen is
// deleted.
class OlderHomeTest : public pt::ScreenTest {
protected:
    OlderHomeTest()
        : pt::ScreenTest({QStringLiteral("content.common.homepage"), QStringLiteral("content.hot.today_topics"),
                          QStringLiteral("content.weibo.recent_topics")}) {}

    // The base runs first because the lines below need server_ and its address.
    void SetUp() override {
        pt::ScreenTest::SetUp();
        // The stored home board, its addresses and pictures pointed at this run's server.
        QFile f(sv::test::devServerFixtures() + kHomePath + QStringLiteral(".json"));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a board
        // that was not read.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The stored text carries a fixed port, while the server of this run has its own address.
        // Without the replacement the board's links and pictures would be asked at the fixed port
        // instead.
        fixture_ = QString::fromUtf8(f.readAll()).replace(QStringLiteral("http://127.0.0.1:8642"), server_->baseUrl()).toUtf8();
        server_->setJson(kHomePath, fixture_);
    }

    // Counts from the start of the test, across screens. That is why the tests wait for 1, then 2,
    // then 3 requests instead of comparing with an earlier count.
    int homeRequests() const { return int(sv::test::requestsTo(*server_, kHomePath).size()); }

    // EXPECT instead of ASSERT, since gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one. The push is not animated, so the screen is on top at
    // once.
    KMainViewController *open() {
        auto *home = qobject_cast<KMainViewController *>(ScreenFactory::create(QStringLiteral("KMainViewController")));
        EXPECT_TRUE(home);
        nav_.nav->pushViewController(home, false);
        home_ = home;
        return home;
    }
    // The request count is part of the condition because, just after a pull, the cache has long
    // been read and the loader may not have started: the other checks alone could then pass on the
    // old board. A failed load also satisfies this, so callers check the content themselves.
    bool waitLoaded(int requests) {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return home_ && home_->hasReadCache() && homeRequests() >= requests && !home_->squareV3()->isStarted();
        }, 20);
    }
    KHomeTableView *table() const { return home_->homeTableView(); }
    // Asks the table's data source method for the cell instead of picking from visibleCells(), so
    // the check does not depend on the row being on screen. Null when the cell is of another
    // class.
    HomeTableCell *cell(int row) const {
        return qobject_cast<HomeTableCell *>(table()->cellForRowAtIndexPath(table(), ui::IndexPath::make(row, 0)));
    }
    // The item shown by tile `i` of `row`.
    QObject *shown(int row, int i) const { return cell(row)->tile(i)->faceView->customObject.data(); }
    // Reads the block's whole list, not the five items in the window, so a test can name the item
    // a tile ought to show. Null when the block holds no posts or the index is past the end.
    QObject *postAt(int row, int index) const {
        auto *posts = qobject_cast<WeiBoList *>(table()->sourceData[size_t(row)].rrobj.get());
        return posts && size_t(index) < posts->weiboList().size() ? posts->weiboList()[size_t(index)].get() : nullptr;
    }
    // Calls the refresh callback directly, without a drag. What it puts on the main queue runs
    // here; the turn to the next items waits for the Scheduler, which the test has to advance.
    void pull() {
        table()->pyxRefreshTableHeaderDidTriggerRefresh(table()->pyxRefreshHeadView());
        fnd::drainMainQueue();
    }
    void shot(const QString &name) { ui::Screenshot::save(nav_.window, png(name)); }

    QByteArray fixture_;
    QPointer<KMainViewController> home_;
};

TEST_F(OlderHomeTest, BlocksRowsHeightsAndHeaderPictures) {
    open();
    ASSERT_TRUE(waitLoaded(1));
    // Fatal, because the loop below reads five entries of both arrays and a cell for each.
    ASSERT_EQ(table()->numberOfRowsInSection(table(), 0), 5);
    // The last block is 5 pt taller than the others and carries the bottom shadow. The shadow
    // alone does not make the height: on the empty board the third row has it at 210.
    const double heights[] = {140, 210, 210, 210, 215};
    // Null marks the banner row, for which neither a header picture nor a tag is checked. Rows 1
    // and 4 share one picture, so the picture does not tell the block's kind.
    const char *headers[] = {nullptr, "mainpage_top_weibo.png", "mainpage_top_user.png", "mainpage_latest_upload_weibo.png",
                             "mainpage_top_weibo.png"};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table()->heightForRowAtIndexPath(table(), ui::IndexPath::make(row, 0)), heights[row]);
        HomeTableCell *c = cell(row);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->buttomShadowImageView()->isHidden(), row != 4);
        if (headers[row]) {
            EXPECT_EQ(c->classButton()->image().name(), QString::fromLatin1(headers[row]));
            EXPECT_EQ(c->classButton()->customTag, row);
        }
    }
    // The banner row: a carousel of both advertisements, the block views hidden.
    HomeTableCell *banner = cell(0);
    ASSERT_TRUE(banner->adsCycleScrollview());
    EXPECT_EQ(banner->numberOfPages(), 2);
    EXPECT_TRUE(banner->tile(0)->isHidden());
    // A post block: songs and the add corner; a user block: names and the gender corner; a room
    // block: names, counts and the live badge.
    HomeTableCell *posts = cell(1);
    EXPECT_EQ(posts->titleLabel()->text(), QStringLiteral("热门作品"));
    EXPECT_EQ(posts->tile(0)->titleLabel->text(), QStringLiteral("推荐歌曲1"));
    EXPECT_EQ(posts->tile(0)->addToPlayListIconView->image().name(), QStringLiteral("mainpage_add_to_play_list.png"));
    HomeTableCell *users = cell(2);
    EXPECT_EQ(users->tile(0)->titleLabel->text(), QStringLiteral("人气歌手1"));
    EXPECT_EQ(users->tile(0)->addToPlayListIconView->image().name(), QStringLiteral("mainpage_male.png"));
    EXPECT_EQ(users->tile(1)->addToPlayListIconView->image().name(), QStringLiteral("mainpage_female.png"));
    HomeTableCell *rooms = cell(4);
    EXPECT_EQ(rooms->tile(2)->titleLabel->text(), QStringLiteral("推荐房间3"));
    EXPECT_EQ(rooms->tile(2)->countNumberLabel->text(), QStringLiteral("12人"));
    EXPECT_FALSE(rooms->livingShow(2)->isHidden());
    EXPECT_TRUE(rooms->tile(2)->addToPlayListIconView->isHidden());
    // Pictures of the visible tiles arrive from the server.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        // Row 0 is left out since its tiles are hidden behind the carousel. One face without a
        // picture sends the wait into another round.
        for (ui::TableViewCell *c : table()->visibleCells())
            if (auto *h = qobject_cast<HomeTableCell *>(c); h && h->row > 0)
                for (int i = 0; i < HomeTableCell::kTiles; ++i)
                    if (!h->tile(i)->faceView->hasImage())
                        return false;
        return true;
    }, 20));
    // Cached under slot 21 for the next start.
    EXPECT_EQ(Session::sharedSession()->valueForKeyPath(SessionProfile::keyString(KMainViewController::kCacheSlot)).items().size(), 1);
    // Taken after the wait for the pictures, so the PNG shows loaded tiles in the visible blocks.
    shot(QStringLiteral("older_home.png"));
}

// After pull n, tile i shows item 5n + i. Pull 3 thus reaches items 15 to 19, so the stored post
// block has to hold twenty posts for real items to be compared.
TEST_F(OlderHomeTest, PullsTurnFiveItemsWithoutRequestAndEveryFourthReloads) {
    open();
    ASSERT_TRUE(waitLoaded(1));
    // Compares object addresses, here and below: the tile has to hold the very post of the list,
    // not one that looks the same.
    EXPECT_EQ(shown(1, 0), postAt(1, 0));
    for (int pullNo = 1; pullNo <= 3; ++pullNo) {
        SCOPED_TRACE(pullNo);
        pull();
        // The two advances bracket a delay of one second: at 0.9 s the old items still stand, at
        // 1.1 s the new ones do.
        fnd::Scheduler::instance().advance(0.9);
        fnd::drainMainQueue();
        // In pull 2, for example, tile 0 still shows item 5 here and item 10 after the next
        // advance.
        EXPECT_EQ(shown(1, 0), postAt(1, 5 * (pullNo - 1)));   // not yet
        fnd::Scheduler::instance().advance(0.2);
        fnd::drainMainQueue();
        EXPECT_EQ(shown(1, 0), postAt(1, 5 * pullNo));
        EXPECT_EQ(shown(1, 4), postAt(1, 5 * pullNo + 4));
        EXPECT_EQ(homeRequests(), 1);
        fnd::Scheduler::instance().advance(1.0);   // past the header's one-second restriction
    }
    // Pull 4 asks the server and shows the first five again.
    pull();
    ASSERT_TRUE(waitLoaded(2));
    // waitLoaded() accepts more requests than asked for, so the exact number is checked on its
    // own.
    EXPECT_EQ(homeRequests(), 2);
    EXPECT_EQ(shown(1, 0), postAt(1, 0));
    // The last tile of another block, which shows that the return to the first five is not limited
    // to row 1.
    EXPECT_EQ(shown(3, 4), postAt(3, 4));
}

TEST_F(OlderHomeTest, ShortListsShowWhatTheyHaveAndEmptyBoardsShowThreePlaceholders) {
    // 7 posts: the second window holds two.
    server_->setJson(kHomePath, QStringLiteral(R"({"items":[{"type":"square_item","data_type":4,"title":"t","result":{"topics":[%1]}},
        {"type":"zzz"},{"type":"square_item","data_type":999}]})")
                                    .arg([] {
                                        QStringList t;
                                        // Makes posts with ids 0 to 6; arg() fills both places of
                                        // %1 with the same number, giving "name=s0" for id 0.
                                        for (int i = 0; i < 7; ++i)
                                            t << QStringLiteral(R"({"tid":"%1","uid":"1","type":"first","content":"name=s%1"})").arg(i);
                                        return t.join(u',');
                                    }())
                                    .toUtf8());
    open();
    ASSERT_TRUE(waitLoaded(1));
    // The entry of unknown type and the one of unknown data type are dropped, not kept as empty
    // rows.
    ASSERT_EQ(table()->sourceData.size(), 1u);
    pull();
    fnd::Scheduler::instance().advance(1.1);
    fnd::drainMainQueue();
    // Seven posts from index 5 on leave posts 5 and 6 for tiles 0 and 1. Tile 2 must lose both its
    // item and its title, or post 2 of the first window would linger there.
    EXPECT_EQ(shown(0, 0), postAt(0, 5));
    EXPECT_EQ(shown(0, 1), postAt(0, 6));
    EXPECT_EQ(shown(0, 2), nullptr);
    EXPECT_EQ(cell(0)->tile(2)->titleLabel->text(), QString());

    // No blocks: three 210 pt placeholders with the three header pictures, the shadow under the third.
    home_->viewWillDisappear(false);
    nav_.nav->popViewControllerAnimated(false);
    // Runs pending deleteLater() calls now, so the old screen is gone before the next one opens
    // and takes over home_.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The session outlives the screen. With its slot left filled, the new screen could start from
    // the seven-post board instead of an empty one.
    Session::sharedSession()->setCacheMemValue(SessionProfile::keyString(KMainViewController::kCacheSlot), fnd::Value());
    server_->setJson(kHomePath, R"({"tag":"1","items":[]})");
    open();
    ASSERT_TRUE(waitLoaded(2));
    ASSERT_EQ(table()->numberOfRowsInSection(table(), 0), 3);
    const char *headers[] = {"mainpage_top_weibo.png", "mainpage_top_user.png", "mainpage_latest_upload_weibo.png"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table()->heightForRowAtIndexPath(table(), ui::IndexPath::make(row, 0)), 210);
        HomeTableCell *c = cell(row);
        EXPECT_EQ(c->classButton()->image().name(), QString::fromLatin1(headers[row]));
        EXPECT_EQ(c->buttomShadowImageView()->isHidden(), row != 2);
        EXPECT_TRUE(c->moreLabel()->isHidden());
    }
    shot(QStringLiteral("older_home_empty.png"));
    // A pull on an empty page asks the server at once.
    fnd::Scheduler::instance().advance(1.5);
    // The clock is not advanced after this pull: with no items to turn there is no one-second
    // delay, and the first pull already sends a request.
    pull();
    ASSERT_TRUE(waitLoaded(3));
}

TEST_F(OlderHomeTest, FailedLoadToastsAndKeepsTheCachedBoard) {
    open();
    ASSERT_TRUE(waitLoaded(1));
    home_->viewWillDisappear(false);
    nav_.nav->popViewControllerAnimated(false);
    // The session's cache slot is left alone here, unlike in the empty-board test: the next screen
    // has to find the board of the first load in it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server_->setJson(kHomePath, R"({"error":"busy","code":500,"errmsg":"busy"})");
    open();
    ASSERT_TRUE(waitLoaded(2));
    EXPECT_EQ(table()->sourceData.size(), 5u);
    // The cached board opens at its first five items.
    EXPECT_EQ(table()->rangeData[1].location, 0);
    ASSERT_TRUE(iVelum::shared());
    EXPECT_EQ(iVelum::shared()->text(), QStringLiteral("网络不给力，请稍后再试"));
}

TEST_F(OlderHomeTest, HeadersOpenTheWholeListAndTilesOpenTheirItems) {
    open();
    ASSERT_TRUE(waitLoaded(1));
    struct Case {
        int row, screenType;
        const char *path;
    };
    // Each case gives the row whose header is tapped, the type the grid screen must take and the
    // path it must ask.
    for (const Case &c : {Case{1, 0, "/api/content/hot/today_topics"}, Case{2, 1, "/api/content/hot/people"},
                          Case{3, 0, "/api/content/weibo/recent_topics"}, Case{4, 5, "/api/content/live/hotroom"}}) {
        SCOPED_TRACE(c.row);
        // Taken before the tap, so that the wait needs a fresh request and cannot pass on an
        // earlier one to the same path.
        const int before = int(sv::test::requestsTo(*server_, QString::fromLatin1(c.path)).size());
        cell(c.row)->classButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        auto *grid = qobject_cast<KGrideViewController *>(nav_.nav->topViewController());
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->type(), c.screenType);
        ASSERT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return int(sv::test::requestsTo(*server_, QString::fromLatin1(c.path)).size()) > before && !grid->isStarted();
        }, 20));
        if (c.screenType == 0) {
            // Both post blocks open the same screen type; the list type tells them apart, 17 for
            // the latest uploads in row 3 and 18 for row 1.
            EXPECT_EQ(grid->weiboList()->type(), c.row == 3 ? 17 : 18);
            EXPECT_FALSE(grid->tableView()->topWeiboes.empty());
        } else if (c.screenType == 1) {
            EXPECT_EQ(grid->userList()->type, 5);
            EXPECT_FALSE(grid->tableView()->topUsers.empty());
        } else {
            EXPECT_EQ(grid->roomList()->apiType, 3);
            EXPECT_FALSE(grid->tableView()->topRooms.empty());
        }
        nav_.nav->popToViewController(home_, false);
    }
    // A post tile plays the post from the main play list.
    HomeTableCell *posts = cell(1);
    posts->viewController = home_;
    posts->tile(1)->faceView->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const auto playing = PlayItems::weibo(PlayList::getList(QStringLiteral("playlist.plist"))->currentItem());
    ASSERT_TRUE(playing);
    // The play list holds the same object as the board, not a copy of it.
    EXPECT_EQ(playing.get(), postAt(1, 1));
    nav_.nav->popToViewController(home_, false);
    // A banner page of any data type but 10 goes to the item dispatcher with its item.
    KBaseViewController::lastPushed = nullptr;
    HomeTableCell *banner = cell(0);
    ASSERT_EQ(banner->adsDataArray().size(), 2u);
    EXPECT_EQ(banner->viewController, home_.data());
    EXPECT_EQ(banner->adsDataArray()[0].dataType, 4);
    banner->didClickPage(banner->adsCycleScrollview(), 0);
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(pushed);
    // Only the end is compared, because the host and port change with the server of each run.
    EXPECT_TRUE(pushed->screenSetup().QVMStringForKey("url").endsWith(QStringLiteral("/api/content/hot/today_topics")));
}

}  // namespace
