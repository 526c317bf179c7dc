// The plaza tab against the local API server: pages and tile places for boards of each shape,
// both screen heights, the refresh on return (not twice within 2 s), the cached board at the next
// start, a failed load, taps reaching the item dispatcher and bad boards. PNGs go to
// build/test-artifacts/plaza.

#include "ApiTestSupport.h"
#include "KBaseViewController.h"
#include "UiTestSupport.h"
#include "PlazaTestEnv.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ParseQueue.h"
#include "PlazaViewController.h"
#include "RQPageControl.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "ScrollView.h"
#include "Session.h"
#include "SessionProfile.h"
#include "SquareV3.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "SongContext.h"
#include "UserList.h"
#include "UserTotalRankingTableView.h"
#include "UserTotalRankingViewController.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The same path installs the canned replies and counts the requests, so both helpers always speak
// of one endpoint.
const QString kBoardPath = QStringLiteral("/api/content/category/board");

// Each test installs a board on the server where it needs one, calls open(), then waitLoaded()
// with the number of requests expected so far. A reply has to be set before open() or revisit(),
// since those trigger the load. Tests that set no reply use the board the local server already
// has.
class PlazaTest : public pt::ScreenTest {
protected:
    PlazaTest() : pt::ScreenTest({QStringLiteral("content.category.board")}) {}

    // A board of `ads` advertisements and `tiles` square tiles, each item's url naming its place.
    QByteArray board(int ads, int tiles, const QString &title = QString()) const {
        // The three-argument arg() fills %1 to %3 in one pass, and the two calls after it fill %4
        // and %5. Tile 4 gets a url ending in recent_topics?tile=4, which the tap test matches. A
        // given title replaces the numbered one on all items, advertisements included.
        auto item = [this, &title](const QString &kind, int i, const char *picture) {
            return QStringLiteral(R"({"title":"%1","url":"%2/api/content/weibo/recent_topics?%3=%4","image":"%2/static/%5","data_type":4,"access_type":1})")
                .arg(title.isEmpty() ? kind + QString::number(i) : title, server_->baseUrl(), kind)
                .arg(i)
                .arg(QString::fromLatin1(picture));
        };
        QStringList adItems, tileItems;
        for (int i = 0; i < ads; ++i)
            adItems << item(QStringLiteral("ad"), i, "plaza/banner1.jpg");
        for (int i = 0; i < tiles; ++i)
            tileItems << item(QStringLiteral("tile"), i, "plaza/1.jpg");
        // A block is added only when its count is not zero, so board(0, 0) yields an empty items
        // list instead of empty blocks.
        QStringList blocks;
        if (ads)
            blocks << QStringLiteral(R"({"type":"adv","items":[%1]})").arg(adItems.join(u','));
        if (tiles)
            blocks << QStringLiteral(R"({"type":"square","items":[%1]})").arg(tileItems.join(u','));
        return QStringLiteral(R"({"tag":"1","items":[%1]})").arg(blocks.join(u',')).toUtf8();
    }
    // The count runs from the start of the test and is not reset by a new screen, which is why
    // callers pass running totals such as waitLoaded(3) and not the number of new requests.
    int boardRequests() const { return int(sv::test::requestsTo(*server_, kBoardPath).size()); }

    // asTabRoot: the first screen of its navigation, as on its tab in the app (no way back).
    PlazaViewController *open(bool asTabRoot = false) {
        auto *plaza = new PlazaViewController;
        if (asTabRoot)
            nav_.nav->setViewControllers({plaza}, false);
        else
            nav_.nav->pushViewController(plaza, false);
        plaza_ = plaza;
        return plaza;
    }
    // Until the cached board is drawn and `requests` board requests have been answered.
    bool waitLoaded(int requests) {
        // A request is counted while its reply may still be on the way, so the count alone is not
        // enough and isStarted() must be false too. A failed reply also ends the wait, so callers
        // check the outcome themselves. The main queue is drained on each poll so that work queued
        // there can run while the test blocks.
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return plaza_ && plaza_->hasReadCache() && boardRequests() >= requests && !plaza_->square()->isStarted();
        }, 20);
    }
    // A later visit: 2 s on, the screen appears again.
    void revisit() {
        // 2.5 is just past the 2 s during which a return sends nothing. The clock must move before
        // viewWillAppear, or no request would follow.
        fnd::Scheduler::instance().advance(2.5);
        plaza_->viewWillAppear(false);
    }
    // The banner counts only while it has a superview: after a board without advertisements the
    // view can still exist, detached, and its picture no longer matters.
    bool waitPictures() {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            for (UIAsyncImageView *tile : plaza_->frameArray())
                if (!tile->hasImage())
                    return false;
            return !plaza_->adsImageView() || !plaza_->adsImageView()->superview() || plaza_->adsImageView()->hasImage();
        }, 20);
    }
    void shot(const QString &name) { ui::Screenshot::save(nav_.window, png(name)); }

    // Becomes null when the screen is destroyed, so waitLoaded() then times out instead of
    // touching a dead object.
    QPointer<PlazaViewController> plaza_;
};

// One screen is taken through all the shapes in turn, so leftovers of the previous board, such as
// surplus tiles or a banner that should be gone, show up as well as wrong sums.
TEST_F(PlazaTest, PagesAndTilePlacesFollowTheBoardsShape) {
    struct Case {
        int ads, tiles, pages;
    };
    // A page has six places and the banner takes two of them on page 1. So 1 ad with 5 tiles needs
    // 7 places and 2 pages, and 3 ads with 11 tiles need 13 places and 3 pages, as only one ad is
    // shown. The empty board has no page, and the last case goes back from it to a filled one.
    const Case cases[] = {{1, 4, 1}, {1, 5, 2}, {3, 11, 3}, {0, 6, 1}, {0, 7, 2}, {1, 0, 1}, {0, 0, 0}, {1, 4, 1}};
    server_->setJson(kBoardPath, board(cases[0].ads, cases[0].tiles));
    PlazaViewController *plaza = open();
    ASSERT_TRUE(waitLoaded(1));
    EXPECT_EQ(plaza->title(), QStringLiteral("排名"));
    int requests = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("ads %1, tiles %2").arg(c.ads).arg(c.tiles).toStdString());
        server_->setJson(kBoardPath, board(c.ads, c.tiles));
        // open() has already loaded the first case, so only the later ones refresh. Addresses are
        // compared because the last case has the same values as the first.
        if (requests > 1 || &c != &cases[0]) {
            revisit();
            ASSERT_TRUE(waitLoaded(++requests));
        }
        ui::ScrollView *scroll = plaza->plazaScrollView();
        EXPECT_EQ(plaza->pageCount(), c.pages);
        EXPECT_EQ(plaza->frameArray().size(), c.tiles);
        EXPECT_EQ(plaza->labelArray().size(), c.tiles);
        EXPECT_EQ(plaza->playButtonArray().size(), c.tiles);
        EXPECT_DOUBLE_EQ(scroll->contentSize().width(), c.pages * scroll->width());
        ASSERT_TRUE(plaza->pageControl());
        EXPECT_EQ(plaza->pageControl()->numberOfPages(), c.pages);
        // A banner that was never made and one that was taken off the scroll view both count as
        // absent.
        EXPECT_EQ(plaza->adsImageView() && plaza->adsImageView()->superview() == scroll, c.ads > 0);
        // Every tile is a whole tile on its page, and the title and play mark sit on it.
        for (int i = 0; i < c.tiles; ++i) {
            const QRectF f = plaza->frameArray()[i]->frame();
            EXPECT_DOUBLE_EQ(f.width(), 153);
            // The left edge picks the page, and the right edge must then stay within it, so a tile
            // straddling two pages fails.
            const int page = int(f.x() / scroll->width());
            EXPECT_LE(f.right(), (page + 1) * scroll->width());
            EXPECT_EQ(plaza->labelArray()[i]->frame().topLeft(), QPointF(f.x() + 5, f.bottom() - 20));
            // The 40-point mark ends at 108 + 40 = 148, 5 short of the tile's 153, and 6 above its
            // bottom edge.
            EXPECT_EQ(plaza->playButtonArray()[i]->frame(), QRectF(f.x() + 108, f.bottom() - 46, 40, 40));
            EXPECT_EQ(plaza->labelArray()[i]->text(), QStringLiteral("tile%1").arg(i));
        }
        if (c.ads == 1 && c.tiles == 5) {
            // The fifth tile opens page 2 at its top left.
            const double W = plaza->plazaScrollView()->superview()->width(), S = scroll->width(), H = plaza->imageHeight();
            // Column centres lie (153 + 4) / 2 = 78.5 either side of the middle, which leaves a
            // gap of 4 between tiles. Index 4 is in the left column, one scroll width further on.
            // Page 2 has no banner, so its first row is centred at 5 + H / 2.
            const QRectF fifth = plaza->frameArray()[4]->frame();
            EXPECT_DOUBLE_EQ(fifth.center().x(), S + W / 2 - (153 + 4) / 2.0);
            EXPECT_DOUBLE_EQ(fifth.center().y(), 5 + H / 2);
            // Under the banner on page 1: rows 1 and 2.
            EXPECT_DOUBLE_EQ(plaza->frameArray()[0]->frame().center().y(), 5 + (H + 5) + H / 2);
            EXPECT_DOUBLE_EQ(plaza->frameArray()[3]->frame().center().x(), W / 2 + (153 + 4) / 2.0);
        }
        if (c.ads == 0 && c.tiles == 7) {
            // Without a banner the rows start half a row lower; the seventh tile opens page 2.
            const QRectF seventh = plaza->frameArray()[6]->frame();
            // With H at 142.5 this is 78.75, against 76.25 for the first row of page 2 on a board
            // with a banner.
            EXPECT_DOUBLE_EQ(seventh.center().y(), 5 + (plaza->imageHeight() + 5) / 2);
            EXPECT_GE(seventh.x(), scroll->width());
        }
    }
}

TEST_F(PlazaTest, FixtureBoardAtBothHeightsWithPicturesBannerTitleAsWideAsItsText) {
    for (const double height : {568.0, 480.0}) {
        SCOPED_TRACE(height);
        // The window is closed before the height changes and opened again after it, so the screen
        // is laid out for the new height from the start.
        nav_.closeWindow();
        ui::Screen::mainScreen().setHeight(height);
        nav_.openWindow();
        PlazaViewController *plaza = open(true);
        // The server keeps counting across both rounds, so the second height waits for request 2.
        ASSERT_TRUE(waitLoaded(height == 568 ? 1 : 2));
        const double h = height == 568 ? 142.5 : 113.5;
        // Nine tiles and a banner take 9 + 2 = 11 places, hence two pages.
        ASSERT_EQ(plaza->frameArray().size(), 9);
        EXPECT_EQ(plaza->pageCount(), 2);
        EXPECT_DOUBLE_EQ(plaza->frameArray()[0]->height(), h);
        ASSERT_TRUE(plaza->adsImageView());
        EXPECT_DOUBLE_EQ(plaza->adsImageView()->height(), h);
        // The banner spans both columns and the gap between them: 153 + 4 + 153 = 310.
        EXPECT_DOUBLE_EQ(plaza->adsImageView()->width(), 310);
        // Only the first advertisement shows; the 4-inch banner keeps its picture's proportions.
        EXPECT_EQ(plaza->adsLabel()->text(), QStringLiteral("热门房间"));
        EXPECT_EQ(plaza->adsImageView()->imageLoadStype(), height == 568 ? 0 : int(UIAsyncImageView::StyleCropMiddle));
        // The bounds are loose because text width depends on the font, yet they rule out an empty
        // label and one stretched to the banner's 310.
        EXPECT_LT(plaza->adsLabel()->width(), 100);
        EXPECT_GT(plaza->adsLabel()->width(), 20);
        ASSERT_TRUE(waitPictures());
        shot(QStringLiteral("plaza_%1.png").arg(int(height)));
        // Moving the offset from code is no finger scroll, so the test itself makes the call that
        // reports its end. Pages count from 0, so the second page is 1.
        plaza->plazaScrollView()->setContentOffset(QPointF(plaza->plazaScrollView()->width(), 0));
        plaza->scrollViewDidEndDecelerating(plaza->plazaScrollView());
        EXPECT_EQ(plaza->pageControl()->currentPage(), 1);
        shot(QStringLiteral("plaza_%1_page2.png").arg(int(height)));
    }
}

TEST_F(PlazaTest, ReturnWithinTwoSecondsSendsNothingAndTheNextStartDrawsTheCachedBoard) {
    PlazaViewController *plaza = open();
    ASSERT_TRUE(waitLoaded(1));
    ASSERT_EQ(plaza->frameArray().size(), 9);
    plaza->viewWillAppear(false);   // at once: nothing sent
    fnd::drainMainQueue();
    EXPECT_EQ(boardRequests(), 1);
    // A request just started might not have reached the server yet, so an unchanged count would
    // not prove that nothing was sent.
    EXPECT_FALSE(plaza->square()->isStarted());
    revisit();
    ASSERT_TRUE(waitLoaded(2));
    // The last board went to slot 25.
    EXPECT_EQ(Session::sharedSession()->valueForKeyPath(SessionProfile::keyString(PlazaViewController::kCacheSlot)).items().size(), 1);

    // The next start: the server fails, the cached board shows anyway and a toast says why.
    nav_.nav->popViewControllerAnimated(false);
    // Runs pending deleteLater() calls now, so the old screen is gone before the new one opens, as
    // it would be after a real restart.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server_->setJson(kBoardPath, R"({"error":"busy","code":500,"errmsg":"busy"})");
    fnd::Scheduler::instance().advance(2.5);
    plaza = open();
    ASSERT_TRUE(waitLoaded(3));
    // The server has sent this screen nothing but an error, so the nine tiles can only come from
    // the cache.
    EXPECT_EQ(plaza->frameArray().size(), 9);
    EXPECT_EQ(plaza->pageCount(), 2);
    ASSERT_TRUE(iVelum::shared());
    EXPECT_EQ(iVelum::shared()->text(), QStringLiteral("网络不给力，请稍后再试"));
}

TEST_F(PlazaTest, FailedLoadKeepsTheBoardOnScreen) {
    PlazaViewController *plaza = open();
    ASSERT_TRUE(waitLoaded(1));
    server_->setJson(kBoardPath, R"({"error":"busy","code":500,"errmsg":"busy"})");
    revisit();
    ASSERT_TRUE(waitLoaded(2));
    // Both the drawn tiles and the items behind them must survive, since a tap needs the two to
    // match.
    EXPECT_EQ(plaza->frameArray().size(), 9);
    EXPECT_EQ(plaza->squareItems().size(), 9u);
    EXPECT_EQ(iVelum::shared()->text(), QStringLiteral("网络不给力，请稍后再试"));
}

TEST_F(PlazaTest, TapHandsExactlyItsItemToTheDispatcher) {
    server_->setJson(kBoardPath, board(2, 8));
    PlazaViewController *plaza = open();
    ASSERT_TRUE(waitLoaded(1));
    // Gives an empty string when nothing was pushed, so a dead tap fails the comparison instead of
    // crashing.
    auto urlOfPushed = [] {
        auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
        return pushed ? pushed->screenSetup().QVMStringForKey("url") : QString();
    };
    // With a banner page 1 holds four tiles, so 0 is the first tile there, 4 opens page 2 and 7 is
    // the last of the board.
    for (int i : {0, 4, 7}) {
        // Cleared before each tap so that the screen pushed by an earlier one cannot pass for this
        // one's.
        KBaseViewController::lastPushed = nullptr;
        plaza->frameArray()[i]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        EXPECT_TRUE(urlOfPushed().endsWith(QStringLiteral("recent_topics?tile=%1").arg(i))) << urlOfPushed().toStdString();
        // open() pushed the plaza above the root, so popping to the root removes it along with the
        // new screen, and it must be pushed again for the next tap.
        nav_.nav->popToRootViewControllerAnimated(false);
        nav_.nav->pushViewController(plaza, false);
    }
    KBaseViewController::lastPushed = nullptr;
    plaza->adsImageView()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The board has two advertisements; the banner must lead to the first.
    EXPECT_TRUE(urlOfPushed().endsWith(QStringLiteral("recent_topics?ad=0"))) << urlOfPushed().toStdString();
}

// The local server's board: a tap on 人气歌手 opens a list of people the server has.
TEST_F(PlazaTest, ThePopularSingersTileLeadsToPeople) {
    PlazaViewController *plaza = open();
    ASSERT_TRUE(waitLoaded(1));
    // Stays -1 if no title matches, and the assertion below then stops the test before it is used
    // as an index. Labels and tiles share their indexes.
    int tile = -1;
    for (int i = 0; i < plaza->labelArray().size(); ++i)
        if (plaza->labelArray()[i]->text() == QStringLiteral("人气歌手"))
            tile = i;
    ASSERT_GE(tile, 0);
    ScreenFactory::registerScreen<UserTotalRankingViewController>();
    KBaseViewController::lastPushed = nullptr;
    uitest::tapView(plaza->frameArray()[tile]);
    auto *people = qobject_cast<UserTotalRankingViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(people);
    EXPECT_EQ(people->screenClassName(), "UserTotalRankingViewController");
    // The screen lists the people its address names.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        // The list may not exist yet when the screen has just been pushed, so its absence counts
        // as still loading.
        fnd::drainMainQueue();
        return people->userList() && !people->isBusy() && !people->userList()->isStarted();
    }, 20));
    EXPECT_EQ(people->userList()->context()->status(), 3);
    EXPECT_FALSE(people->tableView()->arrMutableUserList.empty())
        << people->screenSetup().dictionaryForKey("userList").QVMStringForKey("directAPIPath").toStdString() << " lists nobody";
}

TEST_F(PlazaTest, BadBoardsShowPlaceholdersWithoutCrashing) {
    const QString longTitle(10000, QChar(u'长'));
    server_->setJson(kBoardPath, board(1, 3, longTitle));
    PlazaViewController *plaza = open();
    ASSERT_TRUE(waitLoaded(1));
    // The banner title stays inside the banner, however long.
    EXPECT_LE(plaza->adsLabel()->frame().right(), plaza->adsImageView()->width());
    EXPECT_EQ(plaza->frameArray().size(), 3);

    // Unknown block kinds, pictures that 404 or are no pictures.
    server_->setJson(kBoardPath, QStringLiteral(R"({"items":[{"type":"zzz","items":[{"title":"x"}]},{"type":"square_item","data_type":999},
        {"type":"square","items":[{"title":"a","data_type":4,"image":"%1/static/none.jpg"},{"title":"b","data_type":4,"image":"%1/api/content/category/board"},{"data_type":4}]}]})")
                                     .arg(server_->baseUrl()).toUtf8());
    revisit();
    ASSERT_TRUE(waitLoaded(2));
    // All three come from the square block: one with a missing picture, one whose picture address
    // answers with JSON, and one with neither title nor picture. The unknown kinds add no tile.
    EXPECT_EQ(plaza->frameArray().size(), 3);
    EXPECT_FALSE(plaza->adsImageView()->superview());
    shot(QStringLiteral("plaza_bad_pictures.png"));

    // A thousand tiles: 167 pages.
    server_->setJson(kBoardPath, board(0, 1000));
    revisit();
    ASSERT_TRUE(waitLoaded(3));
    // 1000 / 6 is 166 full pages with 4 tiles left over, which need one more.
    EXPECT_EQ(plaza->pageCount(), 167);

    // A damaged cache file leaves the board empty until the server answers.
    const QString file = Session::sharedSession()->cacheFilePath(SessionProfile::keyString(PlazaViewController::kCacheSlot));
    nav_.nav->popViewControllerAnimated(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!file.isEmpty()) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given explicitly because the data starts with a zero byte, at which a
        // plain C string would end.
        f.write("\x00\x01garbage<plist", 15);
    }
    // The value held in memory is emptied too, otherwise the thousand-tile board could be served
    // from there and the damaged file never read.
    Session::sharedSession()->setCacheMemValue(SessionProfile::keyString(PlazaViewController::kCacheSlot), fnd::Value());
    server_->setJson(kBoardPath, board(0, 2));
    fnd::Scheduler::instance().advance(2.5);
    plaza = open();
    // waitLoaded() also requires the cache to have been read, so the screen has been through the
    // damaged file by the time the two tiles are counted.
    ASSERT_TRUE(waitLoaded(4));
    EXPECT_EQ(plaza->frameArray().size(), 2);
}

}  // namespace
