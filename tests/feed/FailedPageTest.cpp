// A next page the server does not answer, in every paged list a person scrolls: dragged to the
// end while the server is silent, the footer spins until the request gives up, then stops, and a
// toast says the server did not answer; once the server answers again, a scroll at the very end
// (where the offset cannot move: a wheel turn, or a drag where the list asks only past its end)
// asks for the page again and it comes.

#include "ApiTestSupport.h"
#include "ActivityIndicatorView.h"
#include "AudienceViewController.h"
#include "Dispatch.h"
#include "FamilyListViewController.h"
#include "FeedScreens.h"
#include "GiftTableView.h"
#include "GiftViewController.h"
#include "HomeViewControllerV4.h"
#include "HttpClient.h"
#include "FlexTableView.h"
#include "InviteSongViewController.h"
#include "LiveRoomGrideTableView.h"
#include "LiveRoomViewController.h"
#include "LiveScreens.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "RechargeListTableView.h"
#include "Room.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "ServerScreenTest.h"
#include "ServerSilence.h"
#include "TableViewPyx.h"
#include "TestSupport.h"
#include "ToastOnScreen.h"
#include "UITableViewCustomer.h"
#include "UiTestSupport.h"
#include "WaitMicTableView.h"
#include "WeiboCommentTableView.h"
#include "WeiboTableViewController.h"
#include "iVelum.h"
#include "rechargeHistoryJailbreakViewController.h"

#include <QPointer>

#include <functional>

using sv::test::apiPath;
using Request = sv::dev::DevServer::Request;

namespace {

const QString kHotRooms = QStringLiteral("content.live.hotroom");
const QString kInvitePath = QStringLiteral("/lists/invite");

QString param(const Request &r, const char *name) {
    return r.queryValue(QLatin1String(name)) + r.formValue(QLatin1String(name));
}
// Which page a request asks: by its page number, or (an id-bounded list) by the id window's top.
int numberedPage(const Request &r) { return std::max(1, param(r, "page").toInt()); }
int windowPage(const Request &r) { return param(r, "id_max").isEmpty() ? 1 : 2; }

// `n` records of page `page`, each made by `one` from its number; their ids fall page by page.
QByteArray records(int page, int n, const std::function<QByteArray(int)> &one) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + one(10000 - 100 * page - i);
    return out;
}

// Page n of the hot rooms: 21 rooms, three pages.
QByteArray roomsPage(int n) {
    const QByteArray list = records(n, 21, [](int id) {
        return QStringLiteral(R"({"rid":"%1","roomname":"房间%1","usercount":"3","owner":{"uid":"1"}})").arg(id).toUtf8();
    });
    return R"({"result":{"rooms":[)" + list + R"(],"page":)" + QByteArray::number(n) + R"(,"page_next":)" +
           QByteArray::number(n < 3 ? n + 1 : n) + R"(,"page_count":3,"limit":21}})";
}

// Page n of a post list (comments, chorus invitations): 20 posts of 100.
QByteArray postsPage(int n) {
    const QByteArray list = records(n, 20, [](int id) {
        return QStringLiteral(R"({"tid":"%1","uid":"42","nickname":"小邓","type":"first","content":"name=歌%1&artist=邓丽君&bzid=123&fcid=%1"})")
            .arg(id)
            .toUtf8();
    });
    return R"({"result":{"total":"100","limit":"20","page":")" + QByteArray::number(n) + R"(","page_next":")" +
           QByteArray::number(n + 1) + R"(","topics":[)" + list + "]}}";
}

// Page n of the gift records: 20 of 100.
QByteArray giftsPage(int n) {
    const QByteArray list = records(n, 20, [](int id) {
        return QStringLiteral(R"({"id":"%1","uid":"%1","nickname":"送礼人","gid":"2","giftcount":"1","name":"玫瑰","recvtime":"1700000000"})")
            .arg(id)
            .toUtf8();
    });
    return R"({"result":{"total":100,"limit":20,"gifts":[)" + list + "]}}";
}

// Page n of the recharge orders: 20 a page, three pages.
QByteArray ordersPage(int n) {
    const QByteArray list = records(n, 20, [](int id) {
        return QStringLiteral(R"({"id":"%1","status":"2","money":"6.00","coin":"100"})").arg(id).toUtf8();
    });
    return R"({"result":{"orders":[)" + list + R"(],"page":)" + QByteArray::number(n) + R"(,"page_next":)" +
           QByteArray::number(n + 1) + R"(,"page_count":3,"limit":20,"total":60}})";
}

// Page n of a room's audience: 20 people a page, three pages counted from 0.
QByteArray audiencePage(int n) {
    const QByteArray list = records(n, 20, [](int id) {
        return QStringLiteral(R"({"uid":"%1","nickname":"听众%1"})").arg(id).toUtf8();
    });
    return R"({"result":{"users":{"page":)" + QByteArray::number(n - 1) + R"(,"page_next":)" + QByteArray::number(n) +
           R"(,"page_count":3,"limit":20,"total":60,"users":[)" + list + "]}}}";
}
int audiencePageOf(const Request &r) { return param(r, "page").isEmpty() ? 1 : param(r, "page").toInt() + 1; }

// A family's room as the room's menu hands it to the family lists.
fnd::Value familyRoom() {
    Room family;
    family.rid = QStringLiteral("60001");
    family.fid = QStringLiteral("77");
    return fnd::Value{{"currentRoom", family.toDictWithFamily()}};
}

std::shared_ptr<Room> audienceRoom() {
    auto room = RequestObj::makeShared<Room>();
    room->rid = QStringLiteral("1001");
    room->owner = QStringLiteral("1");
    return room;
}

// A list screen a person scrolls: how to open it, its table, and how many rows it shows; the
// route of its pages, which page a request asks and the server's answer for that page.
struct PagedList {
    const char *name;
    QString route;   // a URL key, or a path of its own
    QString path() const { return route.startsWith(u'/') ? route : apiPath(route); }
    std::function<int(const Request &)> pageOf;
    std::function<QByteArray(int)> reply;
    int perPage;
    bool askedPastTheEnd;   // asks only when pulled past its end, which a wheel never does
    std::function<ui::ViewController *(int port)> make;
    std::function<UITableViewCustomer *(ui::ViewController *)> table;
    std::function<int(ui::ViewController *)> rows;
};

const PagedList kPagedLists[] = {
    {"HomeLobby", kHotRooms, numberedPage, roomsPage, 21, false,
     [](int) { return new HomeViewControllerV4; },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<HomeViewControllerV4 *>(s)->hotRoomTV(); },
     [](ui::ViewController *s) { return int(static_cast<HomeViewControllerV4 *>(s)->hotRoomTV()->items().size()) - 1; }},
    {"LiveLobby", kHotRooms, numberedPage, roomsPage, 21, false,
     [](int) { return ScreenFactory::create(QStringLiteral("LiveRoomViewController")); },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<LiveRoomViewController *>(s)->hotTableView(); },
     [](ui::ViewController *s) { return int(static_cast<LiveRoomViewController *>(s)->hotTableView()->rooms().size()); }},
    {"PostComments", QStringLiteral("content.weibo.topic_comments"), windowPage, postsPage, 20, false,
     [](int) {
         return ScreenFactory::create(QStringLiteral("WeiboTableViewController"),
                                      fnd::Value{{"list", QString("replyList")}, {"weiboId", QString("1001")}});
     },
     [](ui::ViewController *s) -> UITableViewCustomer * {
         return qobject_cast<WeiboCommentTableView *>(static_cast<WeiboTableViewController *>(s)->tableView());
     },
     [](ui::ViewController *s) { return int(static_cast<WeiboTableViewController *>(s)->tableSource().size()); }},
    {"ChorusInvitations", kInvitePath, numberedPage, postsPage, 20, false,
     [](int port) {
         auto *s = new InviteSongViewController;
         s->createSimplePageList(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(kInvitePath), {});
         return s;
     },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<InviteSongViewController *>(s)->inviteSongTableView(); },
     [](ui::ViewController *s) { return int(static_cast<InviteSongViewController *>(s)->weiboes().size()); }},
    {"RoomAudience", QStringLiteral("content.live.getusers"), audiencePageOf, audiencePage, 20, true,
     [](int) {
         auto *s = new AudienceViewController;
         s->setCurrentRoom(audienceRoom());
         return s;
     },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<AudienceViewController *>(s)->audienceTableView(); },
     [](ui::ViewController *s) { return int(static_cast<AudienceViewController *>(s)->audienceTableView()->waitMicArray.size()); }},
    {"FamilyApplications", QStringLiteral("content.family.apply_list"), audiencePageOf, audiencePage, 20, true,
     [](int) { return ScreenFactory::create(QStringLiteral("FamilyApplyViewController"), familyRoom()); },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<FamilyListViewController *>(s)->tableView(); },
     [](ui::ViewController *s) { return int(static_cast<FamilyListViewController *>(s)->tableView()->waitMicArray.size()); }},
    {"GiftRecords", QStringLiteral("content.live.recentgift"), windowPage, giftsPage, 20, true,
     [](int) {
         auto *s = new GiftViewController;
         s->setGiftUserId(QStringLiteral("42"));
         return s;
     },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<GiftViewController *>(s)->recentGiftTable(); },
     [](ui::ViewController *s) { return int(static_cast<GiftViewController *>(s)->recentGiftTable()->giftArray.size()); }},
    {"RechargeOrders", QStringLiteral("content.live.trade_get_user_order"), numberedPage, ordersPage, 20, false,
     [](int) { return new rechargeHistoryJailbreakViewController; },
     [](ui::ViewController *s) -> UITableViewCustomer * {
         return static_cast<rechargeHistoryJailbreakViewController *>(s)->rechargeListTableView();
     },
     [](ui::ViewController *s) {
         return int(static_cast<rechargeHistoryJailbreakViewController *>(s)->rechargeListTableView()->rechargeList.size());
     }},
};

class FailedPageTest : public sv::test::ServerScreenTest, public ::testing::WithParamInterface<int> {
protected:
    FailedPageTest()
        : ServerScreenTest({kHotRooms, "content.common.banner", "content.hot.today_topics",
                            "content.user.myfriend_topics_filter", "content.live.followplay", "content.live.myroom",
                            "content.common.flashscreen", "content.live.followroom", "content.user.info",
                            "content.weibo.topic_comments", "content.live.getusers", "content.live.getusers_myfriend",
                            "content.live.recentgift", "content.live.trade_get_user_order", "content.live.trade_get_user_present",
                            "content.family.apply_list"},
                           QStringLiteral("home")) {}
    void prepare() override {
        LiveScreens::registerAll();
        FeedScreens::registerAll();
        sv::test::setSessionUser(QStringLiteral("42"), QStringLiteral("tok42"), QStringLiteral("歌手"));
    }

    // Lets replies in and due timers run until `done`.
    static bool settle(const std::function<bool()> &done) {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return done();
        }, 20);
    }
    static bool spinning(UITableViewCustomer *table) {
        ui::View *footer = table->tableFooterView();
        if (!footer)
            return false;
        for (ui::View *v : footer->subviews())
            if (auto *spinner = qobject_cast<ui::ActivityIndicatorView *>(v); spinner && spinner->isAnimating())
                return true;
        return false;
    }
    int secondPagesAsked(const PagedList &list) const {
        int n = 0;
        for (const auto &r : sv::test::requestsTo(*server_, list.path()))
            n += list.pageOf(r) == 2;
        return n;
    }
};

}  // namespace

TEST_P(FailedPageTest, AFailedPageEndsItsSpinnerSaysSoAndIsAskedAgainAtTheEnd) {
    const PagedList &list = kPagedLists[GetParam()];
    SCOPED_TRACE(list.name);
    // The server answers the first page; the second it holds while the silence lasts.
    auto silence = std::make_shared<ServerSilence>();
    SilenceEnder ender{silence};
    server_->setRoute("*", list.path(), [silence, &list](const Request &r) {
        const int page = list.pageOf(r);
        if (page > 1)
            silence->wait();
        sv::dev::DevServer::Reply reply;
        reply.body = list.reply(page);
        return reply;
    });
    ui::ViewController *screen = list.make(server_->port());
    ASSERT_NE(screen, nullptr);
    QPointer<ui::ViewController> guard(screen);
    nav_.nav->pushViewController(screen, false);
    UITableViewCustomer *table = list.table(screen);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(settle([&] { return list.rows(screen) == list.perPage; })) << list.rows(screen) << " rows";

    // Dragged to the end: the second page is asked and the footer spins.
    const QPointF from = table->convertPointToView(QPointF(table->width() / 2, table->height() * 0.7), nullptr);
    const QPointF to = table->convertPointToView(QPointF(table->width() / 2, table->height() * 0.3), nullptr);
    for (int drags = 0; drags < 40 && secondPagesAsked(list) == 0; ++drags) {
        uitest::drag(nav_.window, from, to, 20, 30);
        fnd::Scheduler::instance().advance(1.0);
        settle([] { return true; });
    }
    ASSERT_EQ(secondPagesAsked(list), 1);
    EXPECT_TRUE(spinning(table));

    // The request gives up: the spinner stops and the person is told.
    for (int i = 0; i < 40 && spinning(table); ++i) {
        fnd::Scheduler::instance().advance(1.0);
        settle([] { return true; });
    }
    EXPECT_FALSE(spinning(table)) << "still spinning " << fnd::Scheduler::instance().now() << " s on";
    EXPECT_NE(sv::test::toastBox(QStringLiteral("网络超时")), nullptr);
    EXPECT_EQ(list.rows(screen), list.perPage) << "the rows shown stay";

    // The server answers again; at the very end a wheel turn asks for the page again (a list that
    // asks only when pulled past its end is dragged there).
    silence->end();
    ASSERT_TRUE(settle([] { return HttpClient::operationCountOnThisThread() == 0; }));
    fnd::Scheduler::instance().advance(6.0);   // the toast goes
    for (int turns = 0; turns < 5 && secondPagesAsked(list) < 2; ++turns) {
        if (list.askedPastTheEnd)
            uitest::drag(nav_.window, from, to, 20, 30);
        else
            uitest::wheel(table, -1);
        settle([] { return true; });
    }
    EXPECT_TRUE(settle([&] { return list.rows(screen) == 2 * list.perPage; })) << list.rows(screen) << " rows";
    EXPECT_EQ(secondPagesAsked(list), 2);
    EXPECT_FALSE(spinning(table));
}

INSTANTIATE_TEST_SUITE_P(PagedLists, FailedPageTest, ::testing::Range(0, int(std::size(kPagedLists))),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(kPagedLists[i.param].name); });
