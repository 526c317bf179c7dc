// The home tab against the local API server: the cached and placeholder lists before any reply,
// the four lists' refresh and next pages, the empty-list notes, logout, taps reaching the player,
// the live room and the named screens, and the launch picture. PNGs of each segment and of the
// launch picture go to build/test-artifacts/home.

#include "FeedTestEnv.h"

#include "Account.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "FlexTableView.h"
#include "SocketUser.h"
#include "Label.h"
#include "FlexRoomView.h"
#include "FlexCellData.h"
#include "FlexCellRoom2.h"
#include "FlexCellRoom1.h"
#include "GroupView.h"
#include "HomeViewControllerV4.h"
#include "Image.h"
#include "ImageCache.h"
#include "KBaseViewController.h"
#include "LiverUserList.h"
#include "ModelFactory.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "NotificationCenter.h"
#include "ParseQueue.h"
#include "PlayList.h"
#include "PlayPost.h"
#include "RadioRequestObj.h"
#include "Room.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "ServerScreenTest.h"
#include "Screenshot.h"
#include "Session.h"
#include "SessionProfile.h"
#include "SongContext.h"
#include "SquareV3.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "UserDefaults.h"
#include "View.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "Window.h"
#include "ApiState.h"
#include "LiveSignalRoutes.h"
#include "SigPeer.h"
#include "SigServer.h"
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QSet>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <functional>

using sv::test::apiPath;
using sv::test::loginAs;

namespace {

const QStringList kHomeKeys = {"content.live.hotroom",          "content.common.banner",  "content.hot.today_topics",
                               "content.user.myfriend_topics_filter", "content.live.followplay", "content.live.myroom",
                               "content.common.flashscreen"};

QByteArray rooms(int first, int count, int page, int pageNext) {
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + QByteArray(R"({"rid":")") + QByteArray::number(first + i) + R"(","roomname":"r)" +
                QByteArray::number(first + i) + R"(","owner":{"uid":"1"}})";
    return R"({"result":{"rooms":[)" + list + R"(],"page":)" + QByteArray::number(page) + R"(,"page_next":)" +
           QByteArray::number(pageNext) + R"(,"page_count":3,"limit":21}})";
}

QByteArray topics(int first, int count, int totalNew) {
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + QByteArray(R"({"tid":")") + QByteArray::number(first - i) +
                R"(","uid":"7","nickname":"n","type":"first","content":"name=s&fcid=1&real=t"})";
    // A refresh's "total" counts the posts newer than the cursor the request carried.
    return R"({"result":{"total":")" + QByteArray::number(totalNew) + R"(","limit":"20","topics":[)" + list +
           "]}}";
}

const QByteArray kError = R"({"error":"busy","code":500,"errmsg":"busy"})";

class HomePageTest : public sv::test::ServerScreenTest {
protected:
    HomePageTest() : ServerScreenTest(kHomeKeys, QStringLiteral("home")) {}
    void prepare() override {
        PlayList::resetForTests();
        ScreenFactory::playWeibo = &PlayPost::play;
        HomeViewControllerV4::resetLaunchShownForTests();
    }

    HomeViewControllerV4 *open() {
        auto *home = new HomeViewControllerV4;
        nav_.nav->pushViewController(home, false);
        home_ = home;
        return home;
    }
    static bool idle(const HomeViewControllerV4 *h) {
        return h->roomListHot() && !h->roomListHot()->isStarted() && (!h->hotTopic() || !h->hotTopic()->isStarted()) &&
               (!h->friendTopic() || !h->friendTopic()->isStarted()) && (!h->lUserList() || !h->lUserList()->isStarted());
    }
    bool waitIdle() {
        return sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            return home_ && idle(home_) && home_->hotRoomTV()->items().size() > 0;
        }, 20);
    }
    int count(const QString &key) const { return countAt(apiPath(key)); }
    void segment(int index) {
        home_->segctlView()->setSelectedSegmentIndex(index);
        ASSERT_TRUE(waitIdle());
    }
    void shot(const QString &name) {
        home_->hotRoomTV()->layoutIfNeeded();
        ui::Screenshot::save(nav_.window, artifact(name));
    }
    // A person pulls `table` down past its refresh header and lets go; then the lists settle.
    bool pull(FlexTableView *table) {
        const QPointF top = table->convertPointToView(QPointF(table->width() / 2, 40), nullptr);
        uitest::drag(nav_.window, top, top + QPointF(0, 300), 20, 10);
        fnd::Scheduler::instance().advance(1.0);
        return waitIdle();
    }
    static int slotCount(int slot) {
        return int(Session::sharedSession()->valueForKeyPath(SessionProfile::keyString(slot)).items().size());
    }

    QPointer<HomeViewControllerV4> home_;
};

}  // namespace

TEST_F(HomePageTest, PlaceholdersBeforeAnyReplyThenTheServersListsCachedForTheNextStart) {
    server_->setJson(apiPath("content.live.hotroom"), kError);
    server_->setJson(apiPath("content.hot.today_topics"), kError);
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    // Empty cache and failed replies: a banner row and 20 placeholder rooms, 20 placeholder posts.
    const FlexRow &roomsShown = home->hotRoomTV()->items();
    ASSERT_EQ(roomsShown.size(), 21);
    EXPECT_EQ(roomsShown[0]->type, "SquareV3");
    EXPECT_TRUE(roomsShown[1]->as<Room>()->rid.isEmpty());
    EXPECT_EQ(home->hotTopicTV()->items().size(), 20);
    EXPECT_TRUE(home->friendTopicTV()->items().isEmpty());
    // Placeholders open nothing and play nothing.
    KBaseViewController::lastPushed = nullptr;
    home->onEvent(FlexEvent{"click", "room", roomsShown[1]});
    home->onEvent(FlexEvent{"click", "weibo", home->hotTopicTV()->items()[0]});
    EXPECT_EQ(KBaseViewController::lastPushed, nullptr);
    EXPECT_EQ(PlayList::defaultPlayList()->count(), 0);

    // The fixtures' lists replace them and go to slots 28 and 10.
    server_->removeRoute("*", apiPath("content.live.hotroom"));
    server_->removeRoute("*", apiPath("content.hot.today_topics"));
    home->APIGetHotRooms(true);
    ASSERT_TRUE(waitIdle());
    ASSERT_GE(home->hotRoomTV()->items().size(), 4);
    EXPECT_EQ(home->hotRoomTV()->items()[1]->as<Room>()->rid, "1001");
    EXPECT_GT(home->hotRoomTV()->rowCount(), 2);
    EXPECT_EQ(slotCount(28), 1);
    shot("home_hotrooms.png");
    segment(2);
    EXPECT_FALSE(home->hotTopicTV()->items().isEmpty());
    EXPECT_FALSE(home->hotTopicTV()->items()[0]->as<WeiBo>()->tid().isEmpty());
    EXPECT_EQ(slotCount(10), 1);
    shot("home_hottopics.png");

    // The next start shows the cached rooms at once, before any reply.
    nav_.nav->popViewControllerAnimated(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    server_->setJson(apiPath("content.live.hotroom"), kError);
    HomeViewControllerV4 *again = open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(again->hotRoomTV()->items()[1]->as<Room>()->rid, "1001");
}

namespace {
// The room tiles the lobby's row at `path` shows: its large tile, or both halves of a pair (none
// on other rows).
QList<FlexRoomView *> roomTilesAt(FlexTableView *table, const ui::IndexPath &path) {
    ui::TableViewCell *cell = static_cast<ui::TableView *>(table)->cellForRowAtIndexPath(path);
    if (auto *one = qobject_cast<FlexCellRoom1 *>(cell))
        return {one->roomCellView()};
    if (auto *two = qobject_cast<FlexCellRoom2 *>(cell))
        return {two->roomCellLeft(), two->roomCellRight()};
    return {};
}
}  // namespace

// The local server's rooms look like rooms: each tile shows the room's own cover (not one
// picture for all) and its whole name, on the large tile and on both halves of a pair, with a
// verified owner's mark too.
TEST_F(HomePageTest, TheLocalServersRoomTilesShowTheirOwnCoversAndWholeNames) {
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    FlexTableView *table = home->hotRoomTV();
    QList<FlexRoomView *> tiles;
    for (int row = 1; row < table->rowCount(); ++row) {
        table->scrollToRowAtIndexPath(ui::IndexPath::make(row, 0), ui::TableView::ScrollPositionTop, false);
        table->layoutIfNeeded();
        const QList<FlexRoomView *> here = roomTilesAt(table, ui::IndexPath::make(row, 0));
        tiles << here;
        for (FlexRoomView *tile : here) {
            const QString name = tile->roomName()->text();
            if (tile->isHidden())
                continue;
            EXPECT_FALSE(name.isEmpty()) << "a room tile without a name, row " << row;
            const double needed = QFontMetricsF(tile->roomName()->font().qfont()).horizontalAdvance(name);
            EXPECT_LE(needed, tile->roomName()->width()) << name.toStdString() << " is cut on a tile " << tile->width() << " wide";
            EXPECT_LE(tile->roomName()->frame().right(), tile->peopleCount()->x() + 0.5);
        }
    }
    ASSERT_GE(tiles.size(), 5);
    // Every room the server lists has its tile, the last one too whatever the count.
    QStringList listed, shown;
    for (const auto &room : home->roomListHot()->roomList)
        listed << room->name;
    for (FlexRoomView *tile : tiles)
        if (!tile->isHidden())
            shown << tile->roomName()->text();
    EXPECT_EQ(shown, listed);
    QSet<QString> covers;
    for (FlexRoomView *tile : tiles) {
        const QString cover = tile->avatar()->url();
        if (tile->isHidden())
            continue;
        EXPECT_TRUE(cover.contains(QStringLiteral("/static/rooms/"))) << cover.toStdString();
        covers << cover;
    }
    EXPECT_EQ(covers.size(), qsizetype(std::count_if(tiles.begin(), tiles.end(), [](FlexRoomView *t) { return !t->isHidden(); })))
        << "every room has a cover of its own";
    // A verified owner's mark leaves a half tile room for a five-character name and two digits.
    FlexCellRoom2 pair;
    auto verified = RequestObj::makeShared<Room>();
    verified->rid = QStringLiteral("9");
    verified->name = QStringLiteral("夏雨歌房15");
    verified->userCount = 36;
    verified->ownerUser = std::make_shared<SocketUser>();
    verified->ownerUser->auth = QStringLiteral("认证");
    pair.setData({FlexCellData::make(verified, QStringLiteral("Room"), 0), FlexCellData::make(verified, QStringLiteral("Room"), 1)});
    FlexRoomView *half = pair.roomCellLeft();
    ASSERT_FALSE(half->authIcon()->isHidden());
    EXPECT_LE(QFontMetricsF(half->roomName()->font().qfont()).horizontalAdvance(verified->name), half->roomName()->width());
    shot("home_room_tiles.png");
}

TEST_F(HomePageTest, HotRoomPagesFollowTheShownRoomsOnceAndRoomsOpenTheLiveRoom) {
    server_->setJson(apiPath("content.live.hotroom"), rooms(1, 5, 1, 2));
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(home->hotRoomTV()->items().size(), 6);   // banner + 5
    ASSERT_TRUE(home->needMore(home->hotRoomTV()));
    // The next page follows the last shown room (5), which stays.
    server_->setJson(apiPath("content.live.hotroom"), rooms(6, 3, 2, 3));
    // Repeated bottom events while the page loads start one request.
    const int before = count("content.live.hotroom");
    for (int i = 0; i < 3; ++i)
        home->onEvent(FlexEvent{"scroll_bottom", "tableview", nullptr, -1, home->hotRoomTV()});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("content.live.hotroom"), before + 1);
    const FlexRow &items = home->hotRoomTV()->items();
    auto rids = [&] {
        QStringList out;
        for (int i = 1; i < items.size(); ++i)
            out << items[i]->as<Room>()->rid;
        return out;
    };
    EXPECT_EQ(rids(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // A page that starts with the last shown room (8) adds only the rooms after it.
    ASSERT_TRUE(home->needMore(home->hotRoomTV()));
    server_->setJson(apiPath("content.live.hotroom"), rooms(8, 2, 3, 3));
    home->onEvent(FlexEvent{"scroll_bottom", "tableview", nullptr, -1, home->hotRoomTV()});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(rids(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    ASSERT_EQ(items.size(), 10);
    // No more: the end picture.
    EXPECT_NE(home->hotRoomTV()->tableFooterView(), nullptr);

    home->onEvent(FlexEvent{"click", "room", items[6]});
    ASSERT_NE(KBaseViewController::lastPushed, nullptr);
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenClassName(), "VideoLivingViewController");
    EXPECT_EQ(pushed->screenSetup().dictionaryForKey("videoRoom").QVMStringForKey("rid"), "6");
}

namespace {

// A rooms file of 67 rooms (three pages of 21 and four more), owned in turn by the verified owners
// 10 and 11 and the plain 1001, each with a name of its own.
class HomeLobbyTest : public HomePageTest {
protected:
    static constexpr int kRooms = 67;
    static QString ownerOf(int i) { return QStringList{"10", "11", "1001"}.at(i % 3); }
    static QString nameOf(int i) { return QStringLiteral("夏雨歌房%1").arg(i, 2, 10, QLatin1Char('0')); }
    void SetUp() override {
        ASSERT_TRUE(roomsDir_.isValid());
        QJsonArray list;
        for (int i = 1; i <= kRooms; ++i)
            list.append(QJsonObject{{"rid", QString::number(5000 + i)},
                                    {"name", nameOf(i)},
                                    {"type", "user"},
                                    {"audience", "0"},
                                    {"owner", QJsonObject{{"uid", ownerOf(i)}, {"name", "owner" + ownerOf(i)}, {"level", "3"}}}});
        const QJsonObject users{{"10", QJsonObject{{"name", "房主小林"}, {"level", "5"}, {"gender", "2"}}},
                                {"11", QJsonObject{{"name", "Owner Two"}, {"level", "3"}, {"gender", "1"}}},
                                {"1001", QJsonObject{{"name", "Ada"}, {"level", "5"}, {"gender", "2"}}}};
        QFile file(roomsDir_.filePath("rooms.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"rooms", list}, {"users", users}}).toJson());
        file.close();
        hadRooms_ = qEnvironmentVariableIsSet("SV_DEVSERVER_ROOMS");
        oldRooms_ = qgetenv("SV_DEVSERVER_ROOMS");
        qputenv("SV_DEVSERVER_ROOMS", file.fileName().toLocal8Bit());
        HomePageTest::SetUp();
    }
    void TearDown() override {
        HomePageTest::TearDown();
        if (hadRooms_)
            qputenv("SV_DEVSERVER_ROOMS", oldRooms_);
        else
            qunsetenv("SV_DEVSERVER_ROOMS");
    }
    QString roomsFile() const { return roomsDir_.filePath("rooms.json"); }

    // Drags the lobby up to its end as a person does, with unhurried drags of 40% of the list's
    // height (what a drag and the glide after it pass is less than a screen, so every row comes
    // into view; a busier machine only drags slower). `afterFirstPage` runs once the first page
    // shows. Checks each tile (the whole name, the verified mark for verified owners only) and
    // answers the names seen with the number of rows each was seen in.
    QMap<QString, int> dragToTheEnd(HomeViewControllerV4 *home, const std::function<void()> &afterFirstPage = {}) {
        FlexTableView *table = home->hotRoomTV();
        QMap<QString, int> seen;   // name -> rows it was seen in
        QSet<QString> rowsSeen;
        auto look = [&] {
            table->layoutIfNeeded();
            for (const ui::IndexPath &path : table->indexPathsForVisibleRows()) {
                const QList<FlexRoomView *> tiles = roomTilesAt(table, path);
                for (int half = 0; half < tiles.size(); ++half) {
                    FlexRoomView *tile = tiles[half];
                    if (tile->isHidden())
                        continue;
                    const QString name = tile->roomName()->text();
                    const QString place = QStringLiteral("%1/%2").arg(path.row).arg(half);
                    if (!rowsSeen.contains(place)) {
                        rowsSeen.insert(place);
                        seen[name] += 1;
                    }
                    const int n = name.startsWith(QStringLiteral("夏雨歌房")) ? name.mid(4).toInt() : 0;
                    const bool verified = n > 0 && ownerOf(n) != QLatin1String("1001");
                    EXPECT_EQ(!tile->authIcon()->isHidden(), verified) << name.toStdString();
                    EXPECT_LE(QFontMetricsF(tile->roomName()->font().qfont()).horizontalAdvance(name), tile->roomName()->width() + 0.5)
                        << name.toStdString() << " is cut";
                }
            }
        };
        look();
        if (afterFirstPage)
            afterFirstPage();
        const QPointF from = table->convertPointToView(QPointF(table->width() / 2, table->height() * 0.7), nullptr);
        const QPointF to = table->convertPointToView(QPointF(table->width() / 2, table->height() * 0.3), nullptr);
        auto atEnd = [&] { return table->contentOffset().y() >= table->contentSize().height() - table->height() - 0.5; };
        for (int drags = 0; drags < 300 && !(atEnd() && !home->needMore(table)); ++drags) {
            uitest::drag(nav_.window, from, to, 20, 30);
            fnd::Scheduler::instance().advance(1.0);
            EXPECT_TRUE(waitIdle());
            look();
        }
        EXPECT_FALSE(home->needMore(table));
        EXPECT_TRUE(atEnd());
        return seen;
    }
    // The rooms of `expected` missing from `seen` and those seen more than once, as a failure says.
    static std::string missingOrTwice(const QMap<QString, int> &seen, const QStringList &expected) {
        QStringList missing, twice;
        for (const QString &name : expected) {
            if (!seen.contains(name))
                missing << name;
            else if (seen.value(name) > 1)
                twice << name;
        }
        if (missing.isEmpty() && twice.isEmpty())
            return std::string();
        return ("never seen: " + missing.join(u' ') + "; seen twice: " + twice.join(u' ')).toStdString();
    }
    static QStringList allNames() {
        QStringList names;
        for (int i = 1; i <= kRooms; ++i)
            names << nameOf(i);
        return names;
    }
    QTemporaryDir roomsDir_;
    bool hadRooms_ = false;
    QByteArray oldRooms_;
};

}  // namespace

// A person drags the lobby up to its end: every room the server lists comes by once, the user's
// own new room (listed last) too, each name whole, and only the verified owners' rooms carry the
// verified mark.
TEST_F(HomeLobbyTest, DraggingTheLobbyToItsEndShowsEveryRoomOnceWithTheMarkOnlyForVerifiedOwners) {
    sv::dev::DevServer::Request make;
    make.method = QStringLiteral("GET");
    make.path = QStringLiteral("/api/content/live/getrid");
    const auto made = server_->state()->answer(make);
    ASSERT_TRUE(made);
    const QString ownRid = QJsonDocument::fromJson(made->body).object().value("result").toObject().value("rid").toString();
    ASSERT_FALSE(ownRid.isEmpty());

    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    const QMap<QString, int> seen = dragToTheEnd(home);
    shot("home_lobby_end.png");
    const QStringList expected = allNames() << QStringLiteral("歌手的房间");
    EXPECT_EQ(missingOrTwice(seen, expected), "");
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_EQ(home->hotRoomTV()->items().size(), expected.size() + 1);   // and the banner
}

// Someone enters room 50 (on the third page) from another device once the first page shows: the
// lobby, ordered by who is in each room, still brings every room once as it is paged, room 50
// with its listener counted.
TEST_F(HomeLobbyTest, EveryRoomComesOnceWhileSomeoneEntersARoomBetweenPages) {
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(roomsFile()));
    ASSERT_TRUE(sig.start());
    sv::dev::installLiveSignalRoutes(*server_, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig());
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    SigPeer listener;
    const QMap<QString, int> seen = dragToTheEnd(home, [&] {
        ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), QStringLiteral("1001"), QStringLiteral("5050")));
    });
    EXPECT_EQ(missingOrTwice(seen, allNames()), "");
    EXPECT_EQ(seen.size(), kRooms);
    int fifty = -1;
    for (const FlexItem &item : home->hotRoomTV()->items())
        if (const auto room = item ? item->as<Room>() : nullptr; room && room->rid == QLatin1String("5050"))
            fifty = room->userCount;
    EXPECT_EQ(fifty, 1);
}

// Back on the home tab from a room: the tiles count the people now in the rooms, not those of the
// last visit.
TEST_F(HomePageTest, TheRoomTilesCountThePeopleAgainWhenTheTabComesBack) {
    auto roomsWith = [](int people) {
        return QStringLiteral(R"({"result":{"rooms":[{"rid":"1001","roomname":"r","usercount":"%1","owner":{"uid":"1"}},)"
                              R"({"rid":"1002","roomname":"s","usercount":"0","owner":{"uid":"1"}},)"
                              R"({"rid":"1003","roomname":"t","usercount":"0","owner":{"uid":"1"}}],)"
                              R"("page":1,"page_next":1,"page_count":1,"limit":21}})")
            .arg(people)
            .toUtf8();
    };
    server_->setJson(apiPath("content.live.hotroom"), roomsWith(0));
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    ASSERT_GE(home->hotRoomTV()->items().size(), 2);
    EXPECT_EQ(home->hotRoomTV()->items()[1]->as<Room>()->userCount, 0);

    auto *away = new KBaseViewController;
    nav_.nav->pushViewController(away, false);
    server_->setJson(apiPath("content.live.hotroom"), roomsWith(1));
    nav_.nav->popViewControllerAnimated(false);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return idle(home) && home->hotRoomTV()->items().size() > 1 && home->hotRoomTV()->items()[1]->as<Room>()->userCount == 1;
    }, 20));
}

// Somebody leaves a room while the lobby shows it: a pull counts the people in it again.
TEST_F(HomePageTest, APullAfterSomeoneLeftARoomCountsItsPeopleAgain) {
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    ASSERT_TRUE(sig.start());
    sv::dev::installLiveSignalRoutes(*server_, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig());
    auto listener = std::make_unique<SigPeer>();
    ASSERT_TRUE(listener->enter(sig.port(), sig.livesig(), QStringLiteral("13"), QStringLiteral("1005")));
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    auto people = [&] {
        for (const FlexItem &item : home->hotRoomTV()->items())
            if (const auto room = item ? item->as<Room>() : nullptr; room && room->rid == QLatin1String("1005"))
                return room->userCount;
        return -1;
    };
    ASSERT_EQ(people(), 1);
    listener.reset();   // he leaves
    ASSERT_TRUE(sv::test::waitUntil([&] { return sig.clientCount() == 0; }));
    ASSERT_TRUE(pull(home->hotRoomTV()));
    EXPECT_EQ(people(), 0);
}

// A pull on the followed works shows them as they are now: a row already shown takes its work's
// new count of likes.
TEST_F(HomePageTest, APullOnTheFollowedWorksShowsTheShownRowsNewCounts) {
    loginAs(QStringLiteral("42"));
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    segment(0);
    home->HatRefreshHeadButtonClicked(home->hatView(), 1);
    ASSERT_TRUE(waitIdle());
    FlexTableView *feed = home->friendTopicTV();
    std::shared_ptr<WeiBo> work;
    for (const FlexItem &item : feed->items())
        if (const auto post = item ? item->as<WeiBo>() : nullptr; post && post->hasSong() && !work)
            work = post;
    ASSERT_TRUE(work);
    const int likes = work->likedCount().toInt();
    sv::dev::DevServer::Request like;
    like.method = QStringLiteral("GET");
    like.path = QStringLiteral("/api/content/weibo/like");
    like.query = {{QStringLiteral("fcid"), work->fcid()}};
    ASSERT_TRUE(server_->state()->answer(like));
    ASSERT_TRUE(pull(feed));
    QString shown;
    for (const FlexItem &item : feed->items())
        if (const auto post = item ? item->as<WeiBo>() : nullptr; post && post->tid() == work->tid())
            shown = post->likedCount();
    EXPECT_EQ(shown, QString::number(likes + 1));

    // A pull that fails leaves the rows and their next page: scrolling on still loads it.
    const QString topicsPath = apiPath("content.user.myfriend_topics_filter");
    server_->setJson(topicsPath, topics(400, 20, 25));
    const int asked = count("content.user.myfriend_topics_filter");
    // A pull within 7 s of the last one is not sent.
    fnd::Scheduler::instance().advance(8.0);
    ASSERT_TRUE(pull(feed));
    ASSERT_EQ(count("content.user.myfriend_topics_filter"), asked + 1);
    ASSERT_EQ(feed->items().size(), 20);
    server_->setRaw(topicsPath, 500, "down for a moment", "text/plain");
    fnd::Scheduler::instance().advance(8.0);
    ASSERT_TRUE(pull(feed));
    ASSERT_EQ(count("content.user.myfriend_topics_filter"), asked + 2);
    EXPECT_EQ(feed->items().size(), 20) << "the rows stay";
    EXPECT_TRUE(home->needMore(feed)) << "and so does their next page";
    server_->setJson(topicsPath, topics(380, 5, 25));
    const QPointF from = feed->convertPointToView(QPointF(feed->width() / 2, feed->height() * 0.7), nullptr);
    const QPointF to = feed->convertPointToView(QPointF(feed->width() / 2, feed->height() * 0.3), nullptr);
    for (int drags = 0; drags < 60 && feed->items().size() == 20; ++drags) {
        uitest::drag(nav_.window, from, to, 20, 30);
        fnd::Scheduler::instance().advance(1.0);
        ASSERT_TRUE(waitIdle());
    }
    ASSERT_EQ(feed->items().size(), 25);
    EXPECT_EQ(feed->items()[20]->as<WeiBo>()->tid(), "380");
}

TEST_F(HomePageTest, FriendsAreaNotesRefreshRulesLogoutAndTaps) {
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    // Anonymous on strip 0: no request for the live users.
    segment(0);
    home->HatRefreshHeadButtonClicked(home->hatView(), 0);
    EXPECT_EQ(count("content.live.followplay"), 0);

    loginAs(QStringLiteral("42"));
    server_->setJson(apiPath("content.live.followplay"), R"({"result":{"page":"0","page_count":"1","sv_users":[]}})");
    home->HatRefreshHeadButtonClicked(home->hatView(), 0);
    ASSERT_TRUE(waitIdle());
    ASSERT_NE(home->friendRoomTV()->tailData(), nullptr);
    EXPECT_EQ(home->friendRoomTV()->tailData()->info.note, "暂无歌友在线，快去关注吧");
    shot("home_friends_empty.png");
    home->onEvent(FlexEvent{"", "empty", home->friendRoomTV()->tailData()});
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(),
              "RecomViewController");
    nav_.nav->popToViewController(home, false);

    // The server's answer: the followed owners in their rooms, one a row.
    server_->removeRoute("*", apiPath("content.live.followplay"));
    ASSERT_TRUE(follow(QStringLiteral("10")));
    ASSERT_TRUE(follow(QStringLiteral("11")));
    home->HatRefreshHeadButtonClicked(home->hatView(), 0);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(home->friendRoomTV()->items().size(), 2);
    EXPECT_EQ(home->friendRoomTV()->tailData(), nullptr);
    shot("home_friends_live.png");

    // Followed works: every refresh shows the newest page whole (no newest id asked), and a
    // total over a page leaves more to load.
    const QString topicsPath = apiPath("content.user.myfriend_topics_filter");
    server_->setJson(topicsPath, topics(100, 2, 2));
    home->HatRefreshHeadButtonClicked(home->hatView(), 1);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(home->friendTopicTV()->items().size(), 2);
    server_->setJson(topicsPath, topics(400, 20, 25));
    home->HatRefreshHeadButtonClicked(home->hatView(), 1);
    ASSERT_TRUE(waitIdle());
    for (const auto &pair : sv::test::lastRequestTo(*server_, topicsPath).query)
        EXPECT_NE(pair.first, QStringLiteral("id_min"));
    EXPECT_EQ(home->friendTopicTV()->items().size(), 20);
    EXPECT_EQ(home->friendTopicTV()->items()[0]->as<WeiBo>()->tid(), "400");
    EXPECT_TRUE(home->needMore(home->friendTopicTV()));
    EXPECT_EQ(slotCount(16), 1);
    shot("home_friends_works.png");

    // A tapped work leaves one entry in the main play list and opens the player.
    home->onEvent(FlexEvent{"click", "weibo", home->friendTopicTV()->items()[2]});
    home->onEvent(FlexEvent{"click", "weibo", home->friendTopicTV()->items()[3]});
    EXPECT_EQ(PlayList::getList(QStringLiteral("playlist.plist"))->list().size(), 1);
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(),
              "WeiboDetailViewControllerV3");
    nav_.nav->popToViewController(home, false);
    KBaseViewController::lastPushed = nullptr;
    home->onEvent(FlexEvent{"click", "uid", FlexCellData::make(QStringLiteral("7"), QString(), 0)});
    EXPECT_NE(KBaseViewController::lastPushed, nullptr);
    nav_.nav->popToViewController(home, false);

    // Logout empties the friends area.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_logout"));
    EXPECT_TRUE(home->friendRoomTV()->items().isEmpty());
    EXPECT_EQ(home->friendRoomTV()->tailData(), nullptr);
    ASSERT_TRUE(waitIdle());
}

// In the friends' works a tap on words without a recording opens no player (it would wait on an
// empty stage for ever); a work beside it still opens the player.
TEST_F(HomePageTest, ATappedWordsOnlyPostOpensNoPlayer) {
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    loginAs(QStringLiteral("42"));
    ASSERT_NO_FATAL_FAILURE(ft::postWordsOnly(QStringLiteral("今天只说话")));
    segment(0);
    home->HatRefreshHeadButtonClicked(home->hatView(), 1);
    ASSERT_TRUE(waitIdle());
    FlexTableView *feed = home->friendTopicTV();
    std::vector<std::shared_ptr<WeiBo>> posts;
    for (const FlexItem &item : feed->items())
        posts.push_back(item ? item->as<WeiBo>() : nullptr);
    const auto [wordsRow, workRow] = ft::wordsAndWorkRows(posts, QStringLiteral("今天只说话"));
    ASSERT_GE(wordsRow, 0);
    ASSERT_GE(workRow, 0);
    auto tapRow = [&](int r) {
        feed->scrollToRowAtIndexPath(ui::IndexPath::make(r, 0), ui::TableView::ScrollPositionTop, false);
        ui::View::flushLayouts();
        ui::View *cell = feed->ui::TableView::cellForRowAtIndexPath(ui::IndexPath::make(r, 0));
        ASSERT_TRUE(cell);
        uitest::tapView(cell);
        fnd::drainMainQueue();
    };
    KBaseViewController::lastPushed = nullptr;
    tapRow(wordsRow);
    EXPECT_EQ(KBaseViewController::lastPushed.data(), nullptr) << "the player opened for words";
    EXPECT_EQ(nav_.nav->topViewController(), home);
    tapRow(workRow);
    ASSERT_TRUE(KBaseViewController::lastPushed);
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(),
              "WeiboDetailViewControllerV3");
    nav_.nav->popToViewController(home, false);
}

TEST_F(HomePageTest, MyRoomButtonCreatesARoomForAUserWithoutOne) {
    loginAs(QStringLiteral("42"));
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    // The server's answer (no room) has come when the button, showing his room while it was
    // asked for, offers to open one.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return count("content.live.myroom") > 0 && home->myLiveBtn()->currentImage().name() == "mainpage_openShow";
    }, 20));
    home->onButtonClicked(home->myLiveBtn());
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenClassName(), "ManageRoomViewController");
    EXPECT_TRUE(pushed->screenSetup().boolForKey("isCreateNewRoom"));
}

TEST_F(HomePageTest, LaunchIndexTurnsAndWrapsAndTheListIsFetchedAfterFiveSeconds) {
    auto &defaults = fnd::UserDefaults::standard();
    struct Case {
        std::int64_t stored;
        int next;
    } cases[] = {{4, 5}, {2147483646, 0}, {-3, 0}, {0, 1}};
    for (const Case &c : cases) {
        defaults.setInteger(c.stored, "launchImageIndex");
        EXPECT_EQ(HomeViewControllerV4::getCurrentLaunchImageIndex(), c.next) << c.stored;
    }
    defaults.setObject(fnd::Value(QStringLiteral("abc")), "launchImageIndex");
    EXPECT_EQ(HomeViewControllerV4::getCurrentLaunchImageIndex(), 1);

    // The list fetched after 5 s prefetches its pictures, goes to slot 30 and shows nothing.
    const QString picture = server_->baseUrl() + QStringLiteral("/static/images/placeholder.png");
    server_->setJson(apiPath("content.common.flashscreen"),
                     QByteArray(R"({"items":[{"type":"adv","items":[{"title":"t","data_type":1,"url":"http://127.0.0.1/x","image":")") +
                         picture.toUtf8() + R"(","starttime":"0","endtime":"4102444800","duration":"3"}]}]})");
    HomeViewControllerV4 *home = open();
    ASSERT_TRUE(waitIdle());
    fnd::Scheduler::instance().advance(5.0);
    ASSERT_TRUE(sv::test::waitUntil([] { return slotCount(30) > 0; }, 20));
    ASSERT_TRUE(sv::test::waitUntil([&] { return ImageCache::sharedImageCache().diskImageExistsForKey(picture); }, 20));
    EXPECT_EQ(home->launchView(), nullptr);
    EXPECT_EQ(nav_.window->viewWithTag(10001), nullptr);
}

TEST_F(HomePageTest, ASecondStartShowsTheCachedLaunchPictureForItsCappedTime) {
    const QString picture = server_->baseUrl() + QStringLiteral("/static/launch.png");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(186, 49, 172));
    UIAsyncImageView::storeImage(ui::Image(image, 2.0), picture, true);
    ImageCache::sharedImageCache().waitForDisk();
    struct Case {
        double lastTime;
        double shownFor;
        bool shown;
        double endOffset;   // the item's end relative to now
    } cases[] = {{3, 3, true, 0}, {9007199254740992.0, 10, true, 100}, {3, 0, false, -1}};
    // Whole seconds now, as the cached times are: "now" can equal an item's end.
    const double w = fnd::wallTime();
    fnd::Scheduler::instance().advance(std::ceil(w) - w);
    int n = 0;
    for (const Case &c : cases) {
        SquareV3 list;
        SquareCategoryItem block;
        block.type = 1;
        block.rrobj = RequestObj::makeShared<RadioRequestObj>();
        RadioItem item;
        item.image = picture;
        item.startTime = 0;
        item.endTime = fnd::wallTime() + c.endOffset;
        item.lastTime = c.lastTime;
        block.rrobj->items.push_back(item);
        list.allItems.push_back(block);
        Session::sharedSession()->setCacheObject(30, list);
        list.endRequests();
        HomeViewControllerV4::resetLaunchShownForTests();
        HomeViewControllerV4 *home = open();
        ui::View *launch = nav_.window->viewWithTag(10001);
        EXPECT_EQ(launch != nullptr, c.shown) << n;
        if (launch) {
            if (n == 0)
                ui::Screenshot::save(nav_.window, artifact("home_launch.png"));
            fnd::Scheduler::instance().advance(c.shownFor - 0.5);
            EXPECT_NE(nav_.window->viewWithTag(10001), nullptr) << n;
            fnd::Scheduler::instance().advance(1.0);
            EXPECT_EQ(nav_.window->viewWithTag(10001), nullptr) << n;
        }
        ASSERT_TRUE(waitIdle());
        nav_.nav->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)home;
        ++n;
    }
}
