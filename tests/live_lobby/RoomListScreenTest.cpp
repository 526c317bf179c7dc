// The room tables and the room list of one type against the local API server: the grid's rows
// and tiles, the row list's strips and owner line, taps reaching the live room, the list kinds,
// paging at the end of the list and failures that keep the rows. PNGs of both forms go to
// build/test-artifacts/live.

#include "LiveLobbyTestEnv.h"
#include "Dispatch.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LiveRoomFindViewController.h"
#include "LiveRoomFriendTableView.h"
#include "LiveRoomFriendTableViewCell.h"
#include "LiveRoomGrideCell.h"
#include "LiveRoomGrideTableView.h"
#include "LiveRoomGrideView.h"
#include "LiveRoomSearchTableView.h"
#include "LiveRoomSearchTableViewCell.h"
#include "LiveRoomViewTypesController.h"
#include "LiveScreens.h"
#include "LiveUser.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ParseQueue.h"
#include "Room.h"
#include "RoomCoverCache.h"
#include "RoomCellDelegate.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "SocketUser.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "iVelum.h"
#include "kUISearchBar.h"
#include "View.h"
#include "Window.h"
#include "TestPicture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QTemporaryDir>

namespace {


std::shared_ptr<Room> room(int rid, const QString &ownerName = QStringLiteral("owner"), bool pwd = false) {
    auto r = RequestObj::makeShared<Room>();
    r->rid = QString::number(rid);
    r->name = QStringLiteral("room %1").arg(rid);
    r->userCount = rid;
    r->needPwd = pwd;
    r->ownerUser = std::make_shared<SocketUser>();
    r->ownerUser->name = ownerName;
    r->ownerUser->gender = 1;
    return r;
}

// A page of rooms as the server lists them.
QByteArray page(int first, int count, int pageNo, int pageNext) {
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + QByteArray(R"({"rid":")") + QByteArray::number(first + i) + R"(","roomname":"r)" +
                QByteArray::number(first + i) + R"(","usercount":"3","owner":{"uid":"1","nickname":"o"}})";
    return R"({"result":{"rooms":[)" + list + R"(],"page":)" + QByteArray::number(pageNo) + R"(,"page_next":)" +
           QByteArray::number(pageNext) + R"(,"page_count":3,"limit":21}})";
}

const QByteArray kError = R"({"error":"busy","code":500,"errmsg":"busy"})";

// Records the rooms the tables hand over.
class Owner : public QObject, public RoomCellDelegate, public KTableDelegate {
public:
    bool more = true;
    QStringList clicked, faces;
    void roomCellClicked(QObject *, const std::shared_ptr<Room> &r) override { clicked << r->rid; }
    void roomCellFaceClicked(QObject *, const std::shared_ptr<Room> &r) override { faces << r->rid; }
    bool needMore(ui::TableView *) override { return more; }
    void doMore(ui::TableView *) override {}
};

class RoomListScreenTest : public lobbytest::ScreenTest {
protected:
    RoomListScreenTest() : ScreenTest({"content.live.hotroom", "content.live.searchroom", "content.family.search_family"}) {}

    LiveRoomViewTypesController *open(const fnd::Value &list) {
        auto *screen = qobject_cast<LiveRoomViewTypesController *>(
            ScreenFactory::create(QStringLiteral("LiveRoomViewTypesController"), fnd::Value{{"roomList", list}}));
        if (screen)
            nav_.nav->pushViewController(screen, false);
        screen_ = screen;
        return screen;
    }
    bool waitIdle() {
        return sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            return screen_ && !screen_->isLoading() && screen_->roomList() && !screen_->roomList()->isStarted();
        }, 20);
    }
    int count(const QString &at = lobbytest::apiPath("content.live.hotroom")) const { return countAt(at); }
    // Scrolls the shown table to its end.
    void scrollToEnd() {
        TableViewPyx *t = screen_->shownTable();
        t->layoutIfNeeded();
        t->setContentOffset(QPointF(0, std::max(0.0, t->contentSize().height() - t->height())));
        screen_->scrollViewDidScroll(t);
    }

    QPointer<LiveRoomViewTypesController> screen_;
};

TEST_F(RoomListScreenTest, GridShowsEveryRoomThreeARowAndOnlyCoversOpenRooms) {
    LiveRoomGrideTableView grid(QRectF(0, 0, 320, 480));
    Owner owner;
    grid.setKdelegate(&owner);
    grid.setRoomCellDelegate(&owner);
    EXPECT_EQ(grid.numberOfRowsInSection(&grid, 0), 0);   // empty

    for (int i = 1; i <= 22; ++i)
        grid.rooms().push_back(room(i, QStringLiteral("o"), i == 2));
    grid.reloadData();
    // 22 rooms: seven full rows and an eighth with the 22nd room alone.
    ASSERT_EQ(grid.numberOfRowsInSection(&grid, 0), 8);
    auto *last = static_cast<LiveRoomGrideCell *>(grid.cellForRowAtIndexPath(&grid, ui::IndexPath{0, 7}));
    EXPECT_FALSE(last->grideView1()->isHidden());
    EXPECT_EQ(last->grideView1()->roomName()->text(), "room 22");
    EXPECT_EQ(last->grideView1()->roomPeopleCount()->text(), "22人");
    EXPECT_TRUE(last->grideView2()->isHidden());
    EXPECT_TRUE(last->grideView3()->isHidden());
    auto *first = static_cast<LiveRoomGrideCell *>(grid.cellForRowAtIndexPath(&grid, ui::IndexPath{0, 0}));
    EXPECT_TRUE(first->grideView1()->lockimgView()->isHidden());
    EXPECT_FALSE(first->grideView2()->lockimgView()->isHidden());   // lock exactly with a password

    // The last row is taller only when no further page comes.
    EXPECT_EQ(grid.heightForRowAtIndexPath(&grid, ui::IndexPath{0, 7}), 102);
    owner.more = false;
    EXPECT_EQ(grid.heightForRowAtIndexPath(&grid, ui::IndexPath{0, 7}), 108);
    EXPECT_EQ(grid.heightForRowAtIndexPath(&grid, ui::IndexPath{0, 6}), 102);

    // A cover opens its tile's room; selecting the row opens nothing.
    grid.asyImgClicked(first->grideView3()->roomCoverAsyImg());
    grid.didSelectRowAtIndexPath(&grid, ui::IndexPath{0, 0});
    EXPECT_EQ(owner.faces, QStringList{"3"});
    EXPECT_TRUE(owner.clicked.isEmpty());
}

// A tile's cover comes cropped from the picture's top to the tile's aspect at the tile's pixels;
// a second tile of the same cover shows it at once without asking the server again; a tile
// refilled before its cover arrived never shows the earlier room's cover.
TEST_F(RoomListScreenTest, GridCoversArriveFinishedToTheTileAndAreKept) {
    // 200 x 400: the top half red, the bottom half blue.
    const auto jpeg = [](QColor top, QColor bottom) {
        QImage image(200, 400, QImage::Format_RGB32);
        image.fill(bottom);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixelColor(x, y, top);
        return sv::test::jpegOf(image, 95);
    };
    const QByteArray redTop = jpeg(Qt::red, Qt::blue), greenTop = jpeg(Qt::green, Qt::blue);
    server_->setRoute("GET", QStringLiteral("/cover/*"), [redTop, greenTop](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply reply;
        reply.contentType = "image/jpeg";
        reply.body = r.path.contains("green") ? greenTop : redTop;
        return reply;
    });
    RoomCoverCache::clear();
    const QString base = server_->baseUrl() + QStringLiteral("/cover/");
    auto withCover = [&](int rid, const QString &name) {
        auto r = room(rid);
        r->imgpathNormal = base + name + QStringLiteral(".jpg");
        return r;
    };
    const auto arrived = [](LiveRoomGrideView &tile) {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return tile.roomCoverAsyImg()->hasImage();
        }, 20);
    };

    LiveRoomGrideView first(QRectF(6, 6, 98.67, 96));
    first.fill(withCover(1, QStringLiteral("red")));
    ASSERT_TRUE(arrived(first));
    const QImage shown = first.roomCoverAsyImg()->image().qimage();
    const QSizeF points = first.roomCoverAsyImg()->bounds().size();
    EXPECT_EQ(shown.size(), QSize(int(points.width() * 2), int(points.height() * 2)));
    // The tile is wider than the picture's half: only red from the top shows.
    EXPECT_GT(qRed(shown.pixel(shown.width() / 2, shown.height() - 2)), 200);
    EXPECT_LT(qBlue(shown.pixel(shown.width() / 2, shown.height() - 2)), 60);
    EXPECT_EQ(countAt(QStringLiteral("/cover/red.jpg")), 1);

    LiveRoomGrideView second(QRectF(6, 6, 98.67, 96));
    second.fill(withCover(2, QStringLiteral("red")));
    EXPECT_TRUE(second.roomCoverAsyImg()->hasImage());   // at once, from what was kept
    EXPECT_EQ(countAt(QStringLiteral("/cover/red.jpg")), 1);

    // Reused for a room without a cover while the earlier room's cover is being finished.
    RoomCoverCache::clear();
    LiveRoomGrideView reused(QRectF(6, 6, 98.67, 96));
    reused.fill(withCover(3, QStringLiteral("red")));
    EXPECT_FALSE(reused.roomCoverAsyImg()->hasImage());
    reused.fill(room(4));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return !RoomCoverCache::find(base + QStringLiteral("red.jpg"), points).isNull();
    }, 20));
    EXPECT_FALSE(reused.roomCoverAsyImg()->hasImage());   // still the default
    // and for another room with a cover: that one shows.
    reused.fill(withCover(5, QStringLiteral("green")));
    ASSERT_TRUE(arrived(reused));
    const QImage now = reused.roomCoverAsyImg()->image().qimage();
    EXPECT_GT(qGreen(now.pixel(now.width() / 2, 2)), 200);
    EXPECT_LT(qRed(now.pixel(now.width() / 2, 2)), 60);
}

TEST_F(RoomListScreenTest, RowListStripsOwnerLineAndLiveUsersOpeningTheirRoom) {
    LiveRoomFriendTableView list(QRectF(0, 0, 320, 480));
    Owner owner;
    list.setRoomCellDelegate(&owner);
    std::vector<std::shared_ptr<Room>> rooms;
    for (int i = 1; i <= 7; ++i)
        rooms.push_back(room(i, i == 1 ? QString(80, u'宽') : QStringLiteral("ab"), i == 3));
    list.setRooms(rooms);
    list.reloadData();
    const char *strips[] = {"findSong_red.png", "findSong_yellow.png", "findSong_blue.png", "findSong_green.png",
                            "findSong_purple.png", "findSong_red.png", "findSong_yellow.png"};
    for (int r = 0; r < 7; ++r) {
        auto *cell = static_cast<LiveRoomFriendTableViewCell *>(list.cellForRowAtIndexPath(&list, ui::IndexPath{0, r}));
        SCOPED_TRACE(r);
        EXPECT_EQ(cell->colorImageView()->image().name(), ui::Image::named(QString::fromLatin1(strips[r])).name());
        EXPECT_EQ(cell->lockImage()->isHidden(), r != 2);
        EXPECT_EQ(cell->peopleCountLabel()->text(), QStringLiteral("%1人").arg(r + 1));
        // The owner's name is cut at 180 pt and the badges follow it, whatever the cell showed before.
        const QRectF name = cell->ownerName()->frame();
        EXPECT_LE(name.width(), LiveRoomFriendTableViewCell::kMaxOwnerWidth);
        if (r == 0) {
            EXPECT_EQ(name.width(), LiveRoomFriendTableViewCell::kMaxOwnerWidth);
        }
        EXPECT_GT(cell->userGender()->frame().x(), name.right());
        EXPECT_LT(cell->userGender()->frame().x() - name.right(), 10);
        EXPECT_GT(cell->levelImageView()->frame().x(), cell->userGender()->frame().right());
    }
    list.didSelectRowAtIndexPath(&list, ui::IndexPath{0, 4});

    // Live users: a row opens the room he is live in; one without a room opens nothing.
    auto live = RequestObj::makeShared<LiveUser>();
    live->name = QStringLiteral("singer");
    live->room = room(77);
    auto idle = RequestObj::makeShared<LiveUser>();
    idle->name = QStringLiteral("idle");
    list.setUsers({live, idle});
    list.reloadData();
    auto *cell = static_cast<LiveRoomFriendTableViewCell *>(list.cellForRowAtIndexPath(&list, ui::IndexPath{0, 0}));
    EXPECT_EQ(cell->ownerName()->text(), "singer");
    EXPECT_EQ(cell->roomName()->text(), "room 77");
    list.didSelectRowAtIndexPath(&list, ui::IndexPath{0, 0});
    list.didSelectRowAtIndexPath(&list, ui::IndexPath{0, 1});
    EXPECT_EQ(owner.clicked, (QStringList{"5", "77"}));
}

TEST_F(RoomListScreenTest, ViewTypeChoosesTheTableAndTheServersRoomsOpenTheLiveRoom) {
    // The hot rooms of the server (its rooms file), as the row list (view type 3) and the grid.
    for (int viewType : {3, 0, 1, 2, 4}) {
        SCOPED_TRACE(viewType);
        LiveRoomViewTypesController *screen =
            open(fnd::Value{{"viewType", viewType}, {"dataType", 13}, {"accessType", 2}, {"title", QString("热门房间")}});
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(screen->title(), "热门房间");
        EXPECT_EQ(screen->friendTabelView()->isHidden(), viewType != 3);
        EXPECT_EQ(screen->hotTableView()->isHidden(), viewType == 3);
        ASSERT_FALSE(screen->hotTableView()->rooms().empty());
        EXPECT_EQ(screen->hotTableView()->rooms().front()->rid, "1001");
        EXPECT_GT(screen->shownTable()->numberOfRowsInSection(0), 0);
        if (viewType == 3 || viewType == 0) {
            screen->shownTable()->layoutIfNeeded();
            ui::Screenshot::save(nav_.window, artifact(viewType == 3 ? "roomlist_rows.png" : "roomlist_grid.png"));
        }
        nav_.nav->popViewControllerAnimated(false);
        fnd::drainMainQueue();
    }

    LiveRoomViewTypesController *screen = open(fnd::Value{{"viewType", 0}});
    ASSERT_TRUE(waitIdle());
    auto *row = static_cast<LiveRoomGrideCell *>(screen->hotTableView()->cellForRowAtIndexPath(screen->hotTableView(), ui::IndexPath{0, 0}));
    screen->hotTableView()->asyImgClicked(row->grideView1()->roomCoverAsyImg());
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenClassName(), "VideoLivingViewController");
    EXPECT_EQ(pushed->screenSetup().dictionaryForKey("videoRoom").QVMStringForKey("rid"), "1001");
}

TEST_F(RoomListScreenTest, PagesAtTheEndOnlyWhenIdleAndAFailedPageKeepsTheRows) {
    // Without an address of its own the list pages through the hot rooms.
    server_->setJson(lobbytest::apiPath("content.live.hotroom"), page(1, 21, 1, 2));
    LiveRoomViewTypesController *screen = open(fnd::Value{{"viewType", 0}});
    ASSERT_NE(screen, nullptr);
    // The end reached while the first page loads asks nothing more.
    scrollToEnd();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(screen->hotTableView()->rooms().size(), 21u);

    server_->setJson(lobbytest::apiPath("content.live.hotroom"), kError);
    scrollToEnd();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(screen->hotTableView()->rooms().size(), 21u);   // kept
    const auto sentAll = server_->requests();
    const auto &sent = sentAll.back();
    EXPECT_EQ(sent.queryValue("page").isNull() ? sent.formValue("page") : sent.queryValue("page"), "2");

    // The next attempt works and appends; the last page removes the footer and asks no more.
    server_->setJson(lobbytest::apiPath("content.live.hotroom"), page(22, 4, 2, 2));
    scrollToEnd();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count(), 3);
    ASSERT_EQ(screen->hotTableView()->rooms().size(), 25u);
    EXPECT_EQ(screen->hotTableView()->rooms().back()->rid, "25");
    EXPECT_EQ(screen->hotTableView()->numberOfRowsInSection(screen->hotTableView(), 0), 9);
    scrollToEnd();
    fnd::drainMainQueue();
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(screen->hotTableView()->tableFooterView(), nullptr);

    // Pull to refresh: the first page again replaces the rows.
    server_->setJson(lobbytest::apiPath("content.live.hotroom"), page(100, 2, 1, 1));
    screen->pyxRefreshTableHeaderDidTriggerRefresh(nullptr);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(screen->hotTableView()->rooms().size(), 2u);
    EXPECT_EQ(screen->hotTableView()->rooms().front()->rid, "100");
}

TEST_F(RoomListScreenTest, ADirectAddressServesTheListAndALateReplyToAClosedScreenChangesNothing) {
    server_->setJson(QStringLiteral("/direct/rooms"), page(40, 21, 1, 2));
    const QString url = server_->baseUrl() + QStringLiteral("/direct/rooms");
    LiveRoomViewTypesController *screen = open(fnd::Value{{"directAPIPath", url}, {"viewType", 3}, {"accessType", 2}});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(screen->friendTabelView()->items().size(), 21u);
    EXPECT_EQ(screen->friendTabelView()->items().front().room->rid, "40");
    EXPECT_EQ(count(), 0);   // not the hot rooms
    // A server-given address pages by id bounds, and its reply gives no total: it has one page.
    EXPECT_EQ(count("/direct/rooms"), 1);
    scrollToEnd();
    fnd::drainMainQueue();
    EXPECT_EQ(count("/direct/rooms"), 1);
    EXPECT_FALSE(screen->isLoading());

    // Closed while its first page is on its way: the reply finds nobody.
    screen->getRoomListPopularRefresh();
    nav_.nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    EXPECT_TRUE(screen_.isNull());
}

// Room search through the server's rooms: by owner, by id, nothing found, a failure; further
// pages, and a tapped result entering the room.
TEST_F(RoomListScreenTest, RoomSearchFindsByOwnerOrIdSaysWhenNothingIsFoundAndEntersTheRoom) {
    auto *find = qobject_cast<LiveRoomFindViewController *>(ScreenFactory::create(QStringLiteral("LiveRoomFindViewController")));
    ASSERT_NE(find, nullptr);
    nav_.nav->pushViewController(find, false);
    fnd::drainMainQueue();
    EXPECT_EQ(find->searchBarView()->placeholder(), "输入房间的ID，名称，房主名称");
    auto searchFor = [&](const QString &text) {
        find->searchBarView()->setText(text);
        find->search();
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !find->isLoading();
        }, 20);
    };
    auto rids = [&] {
        QStringList out;
        for (const auto &r : find->findTableView()->rooms())
            out << r->rid;
        return out;
    };
    ASSERT_TRUE(searchFor(QStringLiteral("房主")));
    EXPECT_EQ(rids(), (QStringList{"1001", "1003", "1006"}));
    auto *cell = static_cast<LiveRoomSearchTableViewCell *>(find->findTableView()->cellForRowAtIndexPath(find->findTableView(), ui::IndexPath{0, 0}));
    EXPECT_EQ(cell->ownerName()->text(), "管理员: 房主小林");
    EXPECT_EQ(cell->roomID()->text(), "ID：1001");
    // A video room moves its name right of the mark.
    EXPECT_FALSE(cell->videoIconImageView()->isHidden());
    EXPECT_EQ(cell->roomName()->frame(), QRectF(120, cell->roomName()->y(), 163, cell->roomName()->height()));
    EXPECT_GT(cell->userGender()->x(), cell->ownerName()->frame().right());
    find->findTableView()->layoutIfNeeded();
    ui::Screenshot::save(nav_.window, artifact("room_search.png"));

    ASSERT_TRUE(searchFor(QStringLiteral("1002")));
    EXPECT_EQ(rids(), QStringList{"1002"});
    cell = static_cast<LiveRoomSearchTableViewCell *>(find->findTableView()->cellForRowAtIndexPath(find->findTableView(), ui::IndexPath{0, 0}));
    EXPECT_TRUE(cell->videoIconImageView()->isHidden());
    EXPECT_EQ(cell->roomName()->frame(), QRectF(85, cell->roomName()->y(), 175, cell->roomName()->height()));
    EXPECT_FALSE(cell->lockImage()->isHidden());

    iVelum::resetShared();
    ASSERT_TRUE(searchFor(QStringLiteral("no such room")));
    EXPECT_TRUE(rids().isEmpty());
    EXPECT_EQ(iVelum::shared()->text(), "房间搜索结果为空");

    // A failed first page empties the list and says why; a failed further page keeps the rows.
    ASSERT_TRUE(searchFor(QStringLiteral("房主")));
    ASSERT_EQ(rids().size(), 3);
    server_->setJson(lobbytest::apiPath("content.live.searchroom"), kError);
    iVelum::resetShared();
    ASSERT_TRUE(searchFor(QStringLiteral("房主")));
    EXPECT_TRUE(rids().isEmpty());
    EXPECT_FALSE(iVelum::shared()->text().isEmpty());
    EXPECT_NE(iVelum::shared()->text(), "房间搜索结果为空");

    server_->setJson(lobbytest::apiPath("content.live.searchroom"), page(1, 21, 1, 2));
    ASSERT_TRUE(searchFor(QStringLiteral("r")));
    ASSERT_EQ(rids().size(), 21);
    server_->setJson(lobbytest::apiPath("content.live.searchroom"), kError);
    TableViewPyx *t = find->findTableView();
    t->layoutIfNeeded();
    t->setContentOffset(QPointF(0, std::max(0.0, t->contentSize().height() - t->height())));
    find->scrollViewDidScroll(t);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return !find->isLoading();
    }, 20));
    EXPECT_EQ(rids().size(), 21);
    EXPECT_EQ(count(lobbytest::apiPath("content.live.searchroom")), 7);

    find->findTableView()->didSelectRowAtIndexPath(find->findTableView(), ui::IndexPath{0, 2});
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenClassName(), "VideoLivingViewController");
    EXPECT_EQ(pushed->screenSetup().dictionaryForKey("videoRoom").QVMStringForKey("rid"), "3");
}

TEST_F(RoomListScreenTest, FamilySearchShowsFamiliesWithTheirMemberCount) {
    server_->setJson(lobbytest::apiPath("content.family.search_family"),
                     R"({"result":{"family":[{"rid":"3001","roomname":"r","family_name":"歌友会","membercount":"12","owner":{"uid":"1","nickname":"o"}}],"page":1,"page_next":1}})");
    auto *find = qobject_cast<LiveRoomFindViewController *>(
        ScreenFactory::create(QStringLiteral("LiveRoomFindViewController"), fnd::Value{{"isFamilyRoom", true}}));
    ASSERT_NE(find, nullptr);
    nav_.nav->pushViewController(find, false);
    fnd::drainMainQueue();
    EXPECT_EQ(find->searchBarView()->placeholder(), "输入房间的ID或家族名称");
    find->searchBarView()->setText(QStringLiteral("歌友"));
    find->search();
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return !find->isLoading();
    }, 20));
    ASSERT_EQ(find->findTableView()->rooms().size(), 1u);
    EXPECT_EQ(server_->requests().back().path, lobbytest::apiPath("content.family.search_family"));
    auto *cell = static_cast<LiveRoomSearchTableViewCell *>(find->findTableView()->cellForRowAtIndexPath(find->findTableView(), ui::IndexPath{0, 0}));
    EXPECT_EQ(cell->reuseIdentifier(), "FamilySearchCell");
    EXPECT_EQ(cell->roomName()->text(), find->findTableView()->rooms().front()->familyName);

    server_->setJson(lobbytest::apiPath("content.family.search_family"), R"({"result":{"family":[],"page":1,"page_next":1}})");
    iVelum::resetShared();
    find->search();
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return !find->isLoading();
    }, 20));
    EXPECT_EQ(iVelum::shared()->text(), "家族搜索结果为空");
}

// Addresses from outside (a push or a board item): a scheme other than http(s), a dead port and
// an HTML answer leave an empty, usable list, never a crash or a spinner that stays.
TEST_F(RoomListScreenTest, BadAddressesAndAnswersLeaveAnEmptyUsableList) {
    server_->setRaw(QStringLiteral("/html/rooms"), 200, "<html><body>not json</body></html>", "text/html");
    server_->setJson(QStringLiteral("/odd/rooms"),
                     R"({"result":{"rooms":[{"rid":"1","roomname":")" + QByteArray(100000, 'x') + R"(","usercount":"-5"},{"rid":"1","usercount":"1000000000000"},{"family":{"a":1}}],"page":"x"}})");
    const QString base = server_->baseUrl();
    const struct {
        QString url;
        int rooms;
    } cases[] = {{QStringLiteral("file:///etc/passwd"), 0}, {QStringLiteral("javascript:alert(1)"), 0},
                 {QStringLiteral("http://127.0.0.1:1/none"), 0}, {base + QStringLiteral("/html/rooms"), 0},
                 {base + QStringLiteral("/odd/rooms"), 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.left(60).toStdString());
        LiveRoomViewTypesController *screen = open(fnd::Value{{"directAPIPath", c.url}, {"viewType", 0}});
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !screen->roomList()->isStarted();
        }, 30));
        fnd::drainMainQueue();
        EXPECT_EQ(int(screen->hotTableView()->rooms().size()), c.rooms);
        screen->hotTableView()->reloadData();
        screen->hotTableView()->layoutIfNeeded();
        if (c.rooms) {
            auto *row = static_cast<LiveRoomGrideCell *>(screen->hotTableView()->cellForRowAtIndexPath(screen->hotTableView(), ui::IndexPath{0, 0}));
            EXPECT_EQ(row->grideView1()->roomPeopleCount()->text(), "0人");   // a negative count
        }
        nav_.nav->popViewControllerAnimated(false);
        fnd::drainMainQueue();
    }
}

}  // namespace
