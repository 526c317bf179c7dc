// The picture grids against the local API server: row counts and heights of the three grids,
// placeholders, tile contents (chorus labels, room lock, pressed corner), pictures held back while
// the list moves and asked again at rest, a reused tile never showing the previous item's picture,
// and the grid list screen loading, paging, playing and going back. PNGs go to
// build/test-artifacts/plaza.

#include "Account.h"
#include "ApiTestSupport.h"
#include "PlazaTestEnv.h"
#include "ScreenCommon.h"
#include "UIParentView.h"
#include "BigImageCell.h"
#include "BigImageView.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "Image.h"
#include "ImageCache.h"
#include "KGrideViewController.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ParseQueue.h"
#include "PlayList.h"
#include "PlazaScreens.h"
#include "PlazaScrollView.h"
#include "RadioItem.h"
#include "Room.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "View.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "Window.h"
#include "kMainGrideDetailTableView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A grid whose "moving after a flick" the test sets.
class FlickGrid : public kMainGrideDetailTableView {
public:
    using kMainGrideDetailTableView::kMainGrideDetailTableView;
    // Read through the override below; set it before reloadData() so that the rows are built as
    // they would be in the middle of a flick.
    bool moving = false;
    bool isMovingAfterFlick() const override { return moving; }
};

class GridTest : public pt::ScreenTest {
protected:
    GridTest() : pt::ScreenTest({QStringLiteral("content.hot.today_topics"), QStringLiteral("content.weibo.recent_topics")}) {}
    // The path has to match the one picturesAsked() counts. If the two drifted apart, the counts
    // would stay at 0 and the check that nothing is asked while moving would pass for no reason.
    QString face(int n) const { return server_->baseUrl() + QStringLiteral("/static/faces/%1.jpg").arg(n); }
    GridItems posts(int n) const {
        GridItems out;
        for (int i = 0; i < n; ++i) {
            auto w = RequestObj::makeShared<WeiBo>();
            w->setTid(QString::number(100 + i));
            w->setSong_name(QStringLiteral("歌%1").arg(i));
            w->setNickname(QStringLiteral("人%1").arg(i));
            // Twelve pictures go round: post 0 takes face 1, post 11 takes face 12 and post 12
            // takes face 1 again. Two posts can therefore share an address, and a request count
            // belongs to a picture, not to a post.
            w->setFace(face(i % 12 + 1));
            out.push_back(w);
        }
        return out;
    }
    // Counts the requests that reached the server, which says nothing about whether the picture
    // was decoded or shown.
    int picturesAsked(int n) const { return int(sv::test::requestsTo(*server_, QStringLiteral("/static/faces/%1.jpg").arg(n)).size()); }
    FlickGrid *grid(int type, int items) {
        // Shown the way its screen shows it: in the screen's own view, under the status bar, with
        // the navigation bar hidden.
        common::hideNavBar(nav_.root, true);
        // The screen's content goes in vcView when the root view is a UIParentView that has one;
        // otherwise the root view itself takes the grid.
        auto *page = qobject_cast<UIParentView *>(nav_.root->view());
        ui::View *content = page && page->vcView ? page->vcView : nav_.root->view();
        auto *g = new FlickGrid(QRectF(0, 0, 320, 480));
        g->setType(type);
        g->topWeiboes = posts(items);
        // The base grid counts its rows from arrCellInfoOthers and the detail grid from
        // topWeiboes, so both get the same posts.
        g->arrCellInfoOthers = g->topWeiboes;
        content->addSubview(g);
        g->reloadData();
        // Lays the rows out now, so that a test can look at the visible cells without waiting for
        // a frame.
        g->layoutIfNeeded();
        return g;
    }

};

TEST_F(GridTest, RowCountsAndHeights) {
    struct Case {
        int items, baseRows, detailRows;
    };
    // The base grid shows full rows of three: 7 items give 2 rows and 20 give 6, but fewer than
    // three items give 3 rows of placeholders. In the detail grid the header takes one place, so
    // the count is (items + 1) / 3: 20 posts fill 7 rows and 7 posts fill 2. With 0 or 1 post that
    // would be no row at all, and 6 placeholder rows stand in.
    for (const Case &c : {Case{0, 3, 6}, Case{1, 3, 6}, Case{2, 3, 1}, Case{3, 1, 1}, Case{7, 2, 2}, Case{20, 6, 7}, Case{21, 7, 7}}) {
        SCOPED_TRACE(c.items);
        KGrideTableView base;
        base.arrCellInfoOthers = posts(c.items);
        EXPECT_EQ(base.numberOfRowsInSection(&base, 0), c.baseRows);
        kMainGrideDetailTableView detail;
        detail.setType(0);
        detail.topWeiboes = posts(c.items);
        EXPECT_EQ(detail.numberOfRowsInSection(&detail, 0), c.detailRows);
        // The last row is 5 points taller than the others. A grid with a single row has its first
        // row as its last, which is why the next check expects 110 for row 0 in that case.
        EXPECT_EQ(detail.heightForRowAtIndexPath(&detail, ui::IndexPath::make(c.detailRows - 1, 0)), 110);
        EXPECT_EQ(detail.heightForRowAtIndexPath(&detail, ui::IndexPath::make(0, 0)), c.detailRows > 1 ? 105 : 110);
    }
    kMainGrideTableView main;
    // The main grid's row count is fixed: all its lists are empty here and it still reports 6
    // rows.
    EXPECT_EQ(main.numberOfRowsInSection(&main, 0), 6);
    EXPECT_EQ(main.heightForRowAtIndexPath(&main, ui::IndexPath::make(5, 0)), 110);
    EXPECT_EQ(main.heightForRowAtIndexPath(&main, ui::IndexPath::make(4, 0)), 105);
}

TEST_F(GridTest, DetailGridShowsHeaderThenItemsAndPlaceholdersWhenTooFew) {
    FlickGrid *g = grid(0, 21);
    g->image = ui::Image::named(QStringLiteral("mainpage_top_weibo"));
    g->reloadData();
    auto *row0 = qobject_cast<BigImageCell *>(g->cellForRowAtIndexPath(g, ui::IndexPath::make(0, 0)));
    ASSERT_TRUE(row0);
    EXPECT_TRUE(row0->tile(1)->faceView->url().isEmpty());   // the back header takes no download
    // With the header in tile 1 of row 0, tile t of row r holds post 3r + t - 2. Row 0, tile 2
    // gives post 0; row 6, tile 1 gives 18 + 1 - 2 = 17.
    EXPECT_EQ(row0->tile(2)->faceView->customObject.data(), g->topWeiboes[0].get());
    // Six rows of 105 put this one at 630, below the grid's height of 480. Asking the data source
    // directly builds the cell even though it is out of view.
    auto *row6 = qobject_cast<BigImageCell *>(g->cellForRowAtIndexPath(g, ui::IndexPath::make(6, 0)));
    ASSERT_TRUE(row6);
    // Row 6 holds posts 17 to 19; post 20 waits for the next page.
    EXPECT_EQ(row6->tile(1)->faceView->customObject.data(), g->topWeiboes[17].get());
    EXPECT_EQ(row6->tile(3)->faceView->customObject.data(), g->topWeiboes[19].get());

    // Too few: placeholders, the back header still leads back.
    g->topWeiboes = posts(5);
    g->reloadData();
    // Having rows and having enough data are separate questions: three posts already count as one
    // row in the test above, yet five are refused here.
    EXPECT_FALSE(g->validateDatas());
    auto *row = qobject_cast<BigImageCell *>(g->cellForRowAtIndexPath(g, ui::IndexPath::make(0, 0)));
    // A placeholder tile is bound to no post, so a tap on it has no item to act on.
    EXPECT_EQ(row->tile(2)->faceView->customObject.data(), nullptr);
    EXPECT_EQ(row->subviews().isEmpty(), false);

    // Chorus labels and the lock of a password room.
    auto w = RequestObj::makeShared<WeiBo>();
    w->setSong_name(QStringLiteral("同桌的你"));
    ui::Label label;
    w->setIsInvited(true);
    KGrideTableView::setHechangLabel(*w, &label);
    EXPECT_EQ(label.text(), QStringLiteral("(邀) 同桌的你"));
    // isInvited is still true at this point, so the second text also shows that a combined work's
    // label wins over the invitation's.
    w->setCombinedBy(RequestObj::makeShared<WeiBo>());
    KGrideTableView::setHechangLabel(*w, &label);
    EXPECT_EQ(label.text(), QStringLiteral("(合)  同桌的你"));

    // With type 4 the tiles come from topRooms; the five posts still in topWeiboes play no part.
    g->setType(4);
    g->topRooms.clear();
    for (int i = 0; i < 8; ++i) {
        auto r = RequestObj::makeShared<Room>();
        r->name = QStringLiteral("房间%1").arg(i);
        r->needPwd = i == 1;
        // Each room gets its own count, so the label tells which room a tile holds: tile 3 is room
        // 1, and 10 + 1 reads as 11人. Room 1 is also the one with a password, and its corner view
        // serves as the lock.
        r->userCount = 10 + i;
        g->topRooms.push_back(r);
    }
    g->reloadData();
    row = qobject_cast<BigImageCell *>(g->cellForRowAtIndexPath(g, ui::IndexPath::make(0, 0)));
    EXPECT_TRUE(row->tile(2)->addToPlayListIconView->isHidden());
    EXPECT_FALSE(row->tile(3)->addToPlayListIconView->isHidden());
    EXPECT_EQ(row->tile(3)->countNumberLabel->text(), QStringLiteral("11人"));
}

// Records what the main grid reports to its delegate. All three callbacks write to one list, so a
// test can check their order as well as which one was called.
struct ShowAllCatcher : QObject, KGridTableViewDelegate {
    QStringList heard;
    ui::Image flying;
    void showAllTopWeiboes(const AnimationInfo &info) override {
        heard << QStringLiteral("weiboes %1").arg(info.type());
        flying = info.image;
    }
    void showAllTopUsers(const AnimationInfo &) override { heard << QStringLiteral("users"); }
    void onWeiboClick(ui::Control *) override { heard << QStringLiteral("weibo"); }
};

TEST_F(GridTest, MainGridFillsOnlyWhenEveryListHasMoreThanFour) {
    kMainGrideTableView main(QRectF(0, 0, 320, 640));
    ShowAllCatcher catcher;
    main.setKdelegate(&catcher);
    auto users = [](int n) {
        GridItems out;
        for (int i = 0; i < n; ++i)
            out.push_back(RequestObj::makeShared<Account>());
        return out;
    };
    auto rooms = [](int n) {
        GridItems out;
        for (int i = 0; i < n; ++i)
            out.push_back(RequestObj::makeShared<Room>());
        return out;
    };
    // Five is the smallest length that passes. The other three lists are long enough, so the rooms
    // alone decide whether the grid fills.
    main.topWeiboes = posts(5);
    main.lastestUploadWeiboes = posts(5);
    main.topUsers = users(5);
    main.topRooms = rooms(4);   // no row shows rooms, yet four are too few
    auto *row1 = qobject_cast<BigImageCell *>(main.cellForRowAtIndexPath(&main, ui::IndexPath::make(1, 0)));
    EXPECT_EQ(row1->tile(1)->faceView->customObject.data(), nullptr);
    main.topRooms = rooms(5);
    row1 = qobject_cast<BigImageCell *>(main.cellForRowAtIndexPath(&main, ui::IndexPath::make(1, 0)));
    // The first block runs on from row 0, where the header takes tile 1 and posts 0 and 1 follow;
    // row 1 therefore starts with post 2.
    EXPECT_EQ(row1->tile(1)->faceView->customObject.data(), main.topWeiboes[2].get());
    EXPECT_FALSE(row1->tile(1)->addToPlayListIconView->isHidden());
    row1->tile(1)->faceView->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto *row2 = qobject_cast<BigImageCell *>(main.cellForRowAtIndexPath(&main, ui::IndexPath::make(2, 0)));
    EXPECT_EQ(row2->tile(2)->faceView->customObject.data(), main.topUsers[0].get());
    // Row 2 opens the next block: tile 1 is the header that leads to all users, and user 0 sits
    // beside it in tile 2.
    row2->tile(1)->faceView->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto *row0 = qobject_cast<BigImageCell *>(main.cellForRowAtIndexPath(&main, ui::IndexPath::make(0, 0)));
    row0->tile(1)->faceView->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The order is that of the taps above: a post in row 1, the users' header in row 2, then the
    // header in row 0.
    EXPECT_EQ(catcher.heard, (QStringList{QStringLiteral("weibo"), QStringLiteral("users"), QStringLiteral("weiboes 3")}));
    // The block header's picture flies out with the animation.
    EXPECT_FALSE(catcher.flying.isNull());
    for (auto *cell : {row0, row1, row2})
        delete cell;
}

TEST_F(GridTest, PicturesWaitWhileTheListMovesAndVisibleRowsAskAgainAtRest) {
    FlickGrid *g = grid(0, 0);
    g->image = ui::Image::named(QStringLiteral("mainpage_top_weibo"));
    // Has to come before the posts are set and the rows rebuilt, because a row built at rest would
    // ask for its pictures at once.
    g->moving = true;
    g->topWeiboes = posts(60);
    g->reloadData();
    g->layoutIfNeeded();
    // Gives a request that was wrongly queued its chance to go out; without these turns the zero
    // counts below would prove little.
    fnd::drainMainQueue();
    QCoreApplication::processEvents();
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(picturesAsked(n), 0) << n;
    // At rest: the rows in view ask for their pictures, and they show.
    g->moving = false;
    // The flick is just a flag, so no scroll view reports its end and the test calls the handler
    // itself. The flag is cleared first, or the rows would still count as moving when they ask
    // again.
    g->scrollViewDidEndDecelerating(g);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        for (ui::TableViewCell *cell : g->visibleCells())
            for (int tag = 2; tag <= 3; ++tag)
                if (!static_cast<BigImageCell *>(cell)->tile(tag)->faceView->hasImage())
                    return false;
        return true;
    }, 20));
    // Face 1 belongs to post 0, which stands in row 0 beside the header and so is in view.
    EXPECT_GT(picturesAsked(1), 0);
    // Each shown picture was resampled once to the tile's pixels at the screen's scale.
    auto *shown = static_cast<BigImageCell *>(g->visibleCells().front())->tile(2)->faceView;
    EXPECT_EQ(shown->image().qimage().size(), (shown->bounds().size() * 2).toSize());
    EXPECT_EQ(shown->image().scale(), 2.0);
    // The first row starts under the status bar, nothing over it.
    ui::View::flushLayouts();
    EXPECT_GE(g->convertPointToView(QPointF(0, 0), nullptr).y(), 20);
    ui::Screenshot::save(nav_.window, png(QStringLiteral("detail_grid.png")));
}

TEST(GridPictureFit, TheMiddleOfThePictureInTheTilesShapeAtTwiceItsSize) {
    // Left and right quarters red, the middle half green: a square tile keeps the green only.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 150; ++x)
            wide.setPixel(x, y, qRgb(0, 255, 0));
    struct Case {
        QSizeF points;
        QSize pixels;
    };
    // For a square tile the 200 by 100 picture is cut to its middle 100 by 100, columns 50 to 149,
    // which is exactly the green part. The 40 by 20 tile has the picture's own shape, so the red
    // quarters stay in and its colours are not checked. At 102 points the result is 204 pixels,
    // more than the cut part has, so fitting also enlarges.
    for (const Case &c : {Case{{50, 50}, {100, 100}}, Case{{102, 102}, {204, 204}}, Case{{40, 20}, {80, 40}}}) {
        const ui::Image fit = BigImageView::fitted(ui::Image(wide), c.points);
        EXPECT_EQ(fit.qimage().size(), c.pixels);
        EXPECT_EQ(fit.scale(), 2.0);
        EXPECT_EQ(fit.size(), c.points);
        if (c.points.width() == c.points.height()) {
            // Two opposite corners, one pixel in, are where red would show first if the cut were
            // off centre. The limit of 200 leaves room for blending at the edges when the picture
            // is resampled.
            for (const QPoint p : {QPoint(1, 1), QPoint(c.pixels.width() - 2, c.pixels.height() - 2)})
                EXPECT_GT(qGreen(fit.qimage().pixel(p)), 200) << c.pixels.width();
        }
    }
    // No picture in gives no picture out, rather than a blank one of the asked size that would
    // pass for a loaded picture.
    EXPECT_TRUE(BigImageView::fitted(ui::Image(), QSizeF(10, 10)).isNull());
}

TEST_F(GridTest, ReusedTileNeverShowsThePreviousItemsPicture) {
    FlickGrid *g = grid(0, 0);
    auto *tile = new UIAsyncImageView(QRectF(0, 0, 100, 100));
    g->addSubview(tile);
    // The first picture answers late; the tile stands for the second item meanwhile.
    server_->setRoute("GET", QStringLiteral("/static/slow.jpg"), sv::test::answerLate(QByteArray(), 300));
    // The two calls follow each other with no event turn between them. A turn here could let the
    // first fetch start, and the last check expects that it never reached the server.
    g->lazyLoad(tile, server_->baseUrl() + QStringLiteral("/static/slow.jpg"));
    g->lazyLoad(tile, face(3));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return tile->hasImage();
    }, 20));
    EXPECT_EQ(tile->url(), face(3));
    // The tile was rebound before its cache answered: the earlier address is not even fetched.
    EXPECT_TRUE(sv::test::requestsTo(*server_, QStringLiteral("/static/slow.jpg")).isEmpty());
}

TEST_F(GridTest, PressedCornerStaysForAFifthOfASecond) {
    FlickGrid *g = grid(0, 9);
    // Row 1 is used because tile 1 of row 0 is the back header; here tile 1 holds post 2.
    auto *row = qobject_cast<BigImageCell *>(g->cellForRowAtIndexPath(g, ui::IndexPath::make(1, 0)));
    UIAsyncImageView *corner = row->tile(1)->addToPlayListIconView;
    corner->sendActionsForControlEvents(ui::ControlEventTouchDown);
    EXPECT_EQ(corner->image().name(), QStringLiteral("mainpage_add_to_play_list_pressed"));
    corner->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The scheduler's clock is moved by hand, so nothing really waits: after 0.1 s the corner is
    // still pressed, and the next step brings the total to 0.25 s, past the 0.2 s limit.
    fnd::Scheduler::instance().advance(0.1);
    EXPECT_EQ(corner->image().name(), QStringLiteral("mainpage_add_to_play_list_pressed"));
    fnd::Scheduler::instance().advance(0.15);
    // The pressed picture's name starts with the same words, so this check alone would accept it;
    // the next one rules it out.
    EXPECT_TRUE(corner->image().name().startsWith(QStringLiteral("mainpage_add_to_play_list")));
    EXPECT_NE(corner->image().name(), QStringLiteral("mainpage_add_to_play_list_pressed"));
}

TEST_F(GridTest, GridListLoadsTodaysHotPostsEndsWithoutPagingAndPlaysATile) {
    // Three type numbers are in play: the screen is made with 2, its list then asks with 12, and
    // its table shows the posts as a grid of type 0. The checks below pin each step of that
    // mapping.
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("KGrideViewController"), fnd::Value{{"type", 2}});
    auto *grid = qobject_cast<KGrideViewController *>(screen);
    ASSERT_TRUE(grid);
    grid->setImage(ui::Image::named(QStringLiteral("mainpage_top_weibo")));
    nav_.nav->pushViewController(grid, false);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        // The table is tested first because the last condition calls through it, and it may not
        // exist until the view has loaded.
        fnd::drainMainQueue();
        return grid->tableView() && !grid->weiboList()->isStarted() && grid->tableView()->pyxRefreshHeadView();
    }, 20));
    EXPECT_EQ(grid->weiboList()->type(), 12);
    EXPECT_EQ(grid->tableView()->type(), 0);
    // Never pages: the end picture, no load-more tail.
    EXPECT_FALSE(grid->tableView()->pyxMoreTailView());
    EXPECT_TRUE(grid->tableView()->tableFooterView());
    EXPECT_FALSE(grid->tableView()->topWeiboes.empty());
    // Exactly one request also shows that reaching the end of the list did not fetch a second
    // page.
    EXPECT_EQ(sv::test::requestsTo(*server_, QStringLiteral("/api/content/hot/today_topics")).size(), 1);
    ui::Screenshot::save(nav_.window, png(QStringLiteral("grid_list.png")));

    // The add corner adds to the play list without opening the player.
    auto *tile = new UIAsyncImageView();
    // The handler is given just the tapped view, so the post to add has to travel in customObject,
    // as it does on a real tile.
    tile->customObject = grid->tableView()->topWeiboes.front().get();
    grid->view()->addSubview(tile);
    // The play list is shared by the whole process and may already hold items, so the check
    // compares with the count before the tap.
    const int before = PlayList::defaultPlayList()->count();
    grid->onAddPlayListIconClicked(tile);
    EXPECT_EQ(PlayList::defaultPlayList()->count(), before + 1);
    EXPECT_EQ(nav_.nav->topViewController(), grid);
}

}  // namespace

namespace {

std::vector<RadioItem> radioItems(int n) {
    std::vector<RadioItem> out;
    for (int i = 0; i < n; ++i) {
        RadioItem item;
        item.title = QStringLiteral("项目%1").arg(i);
        out.push_back(item);
    }
    return out;
}

struct TapCatcher : KGridTableViewDelegate {
    ui::Control *tapped = nullptr;
    void asyncImageViewClicked(ui::Control *view) override { tapped = view; }
};

TEST(PagedGridTest, PagesReuseAndOneColumn) {
    PlazaScrollView grid(QRectF(0, 0, 320, 300));
    // Three columns by two rows make 6 items a page, so 9 items need two pages of 320, which is
    // the width of 640.
    grid.createScrollView(radioItems(9), 3, 2);
    EXPECT_DOUBLE_EQ(grid.contentSize().width(), 640);
    // Item 6 opens page 2 at its top left.
    ui::View *sixth = grid.viewWithTag(PlazaScrollView::kPictureTag + 6);
    ASSERT_TRUE(sixth);
    EXPECT_EQ(sixth->frame().topLeft(), QPointF(320 + 19, 26));
    // Item 2 ends the first row; its right edge is as far from the page's edge as item 6's left
    // edge is from the start of page 2.
    EXPECT_EQ(grid.viewWithTag(PlazaScrollView::kPictureTag + 2)->frame().right(), 320 - 19);

    // Keeps the view pointers themselves, so the check after the second layout can tell a reused
    // view from a new one in the same place.
    QList<ui::View *> kept;
    for (int i = 0; i < 4; ++i)
        kept << grid.viewWithTag(PlazaScrollView::kPictureTag + i);
    std::vector<RadioItem> four = radioItems(4);
    // A changed title on a view that is kept shows that reuse also refreshes the caption.
    four[0].title = QStringLiteral("新的");
    grid.createScrollView(four, 3, 2);
    for (int i = 4; i < 9; ++i) {
        EXPECT_FALSE(grid.viewWithTag(PlazaScrollView::kPictureTag + i)) << i;
        EXPECT_FALSE(grid.viewWithTag(PlazaScrollView::kCaptionTag + i)) << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grid.viewWithTag(PlazaScrollView::kPictureTag + i), kept[i]);
    EXPECT_EQ(qobject_cast<ui::Label *>(grid.viewWithTag(PlazaScrollView::kCaptionTag))->text(), QStringLiteral("新的"));
    // Four items would fit on one page of 320, but the width stays at the 640 of the nine.
    EXPECT_DOUBLE_EQ(grid.contentSize().width(), 640);   // spans the longer list until the next layout

    TapCatcher catcher;
    // The delegate is set after the tiles were made and still hears the tap, so it need not be in
    // place before createScrollView().
    grid.setAysClickedDelegate(&catcher);
    auto *third = qobject_cast<ui::Control *>(grid.viewWithTag(PlazaScrollView::kPictureTag + 2));
    third->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(catcher.tapped, third);
    EXPECT_EQ(grid.itemForView(third)->title, QStringLiteral("项目2"));

    // One column: laid out in the middle instead of dividing by zero.
    PlazaScrollView single(QRectF(0, 0, 320, 300));
    single.createScrollView(radioItems(3), 1, 2);
    const QRectF f = single.viewWithTag(PlazaScrollView::kPictureTag + 2)->frame();
    EXPECT_TRUE(std::isfinite(f.x()));
    // One column of two rows holds 2 items a page, so item 2 opens page 2. A tile 57 wide is
    // centred there: 320 + 131.5 = 451.5.
    EXPECT_DOUBLE_EQ(f.x(), 320 + (320 - 57) / 2.0);
    EXPECT_DOUBLE_EQ(single.contentSize().width(), 640);
}

}  // namespace
