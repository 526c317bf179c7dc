// A next page the server does not answer, in every paged room list a person scrolls: dragged to
// the end while the server is silent, the footer spins until the request gives up, then stops,
// and a toast says the server did not answer; once the server answers again, a scroll at the very
// end (where the offset cannot move) asks for the page again and it comes.

#include "ApiTestSupport.h"
#include "ActivityIndicatorView.h"
#include "Dispatch.h"
#include "HomeViewControllerV4.h"
#include "HttpClient.h"
#include "FlexTableView.h"
#include "LiveRoomGrideTableView.h"
#include "LiveRoomViewController.h"
#include "LiveScreens.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "ServerScreenTest.h"
#include "ServerSilence.h"
#include "TestSupport.h"
#include "ToastOnScreen.h"
#include "UITableViewCustomer.h"
#include "UiTestSupport.h"
#include "iVelum.h"

#include <QPointer>

#include <functional>

using sv::test::apiPath;

namespace {

const QString kHotRooms = QStringLiteral("content.live.hotroom");

// Page n of the hot rooms: 21 rooms, three pages.
QByteArray roomsPage(int n) {
    QByteArray list;
    for (int i = 0; i < 21; ++i)
        list += (i ? "," : "") + QStringLiteral(R"({"rid":"%1","roomname":"房间%1","usercount":"3","owner":{"uid":"1"}})")
                                     .arg(3000 + 100 * n + i)
                                     .toUtf8();
    return R"({"result":{"rooms":[)" + list + R"(],"page":)" + QByteArray::number(n) + R"(,"page_next":)" +
           QByteArray::number(n < 3 ? n + 1 : n) + R"(,"page_count":3,"limit":21}})";
}

// A list screen a person scrolls: how to open it, its table, and how many rooms it shows.
struct PagedList {
    const char *name;
    std::function<ui::ViewController *()> make;
    std::function<UITableViewCustomer *(ui::ViewController *)> table;
    std::function<int(ui::ViewController *)> rooms;
};

const PagedList kPagedLists[] = {
    {"the home tab's lobby",
     [] { return new HomeViewControllerV4; },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<HomeViewControllerV4 *>(s)->hotRoomTV(); },
     [](ui::ViewController *s) { return int(static_cast<HomeViewControllerV4 *>(s)->hotRoomTV()->items().size()) - 1; }},
    {"the live lobby",
     [] { return ScreenFactory::create(QStringLiteral("LiveRoomViewController")); },
     [](ui::ViewController *s) -> UITableViewCustomer * { return static_cast<LiveRoomViewController *>(s)->hotTableView(); },
     [](ui::ViewController *s) { return int(static_cast<LiveRoomViewController *>(s)->hotTableView()->rooms().size()); }},
};

class FailedPageTest : public sv::test::ServerScreenTest, public ::testing::WithParamInterface<int> {
protected:
    FailedPageTest()
        : ServerScreenTest({kHotRooms, "content.common.banner", "content.hot.today_topics",
                            "content.user.myfriend_topics_filter", "content.live.followplay", "content.live.myroom",
                            "content.common.flashscreen", "content.live.followroom", "content.user.info"},
                           QStringLiteral("home")) {}
    void prepare() override { LiveScreens::registerAll(); }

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
    int secondPagesAsked() const {
        int n = 0;
        for (const auto &r : sv::test::requestsTo(*server_, apiPath(kHotRooms)))
            n += (r.queryValue(QStringLiteral("page")) + r.formValue(QStringLiteral("page"))) == QLatin1String("2");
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
    server_->setRoute("*", apiPath(kHotRooms), [silence](const sv::dev::DevServer::Request &r) {
        const int page = std::max(1, (r.queryValue(QStringLiteral("page")) + r.formValue(QStringLiteral("page"))).toInt());
        if (page > 1)
            silence->wait();
        sv::dev::DevServer::Reply reply;
        reply.body = roomsPage(page);
        return reply;
    });
    ui::ViewController *screen = list.make();
    ASSERT_NE(screen, nullptr);
    QPointer<ui::ViewController> guard(screen);
    nav_.nav->pushViewController(screen, false);
    UITableViewCustomer *table = list.table(screen);
    ASSERT_TRUE(settle([&] { return list.rooms(screen) == 21; })) << list.rooms(screen) << " rooms";

    // Dragged to the end: the second page is asked and the footer spins.
    const QPointF from = table->convertPointToView(QPointF(table->width() / 2, table->height() * 0.7), nullptr);
    const QPointF to = table->convertPointToView(QPointF(table->width() / 2, table->height() * 0.3), nullptr);
    for (int drags = 0; drags < 40 && secondPagesAsked() == 0; ++drags) {
        uitest::drag(nav_.window, from, to, 20, 30);
        fnd::Scheduler::instance().advance(1.0);
        settle([] { return true; });
    }
    ASSERT_EQ(secondPagesAsked(), 1);
    EXPECT_TRUE(spinning(table));

    // The request gives up: the spinner stops and the person is told.
    for (int i = 0; i < 40 && spinning(table); ++i) {
        fnd::Scheduler::instance().advance(1.0);
        settle([] { return true; });
    }
    EXPECT_FALSE(spinning(table)) << "still spinning " << fnd::Scheduler::instance().now() << " s on";
    EXPECT_NE(sv::test::toastBox(QStringLiteral("网络超时")), nullptr);
    EXPECT_EQ(list.rooms(screen), 21) << "the rows shown stay";

    // The server answers again; a wheel turn at the very end asks for the page again.
    silence->end();
    ASSERT_TRUE(settle([] { return HttpClient::operationCountOnThisThread() == 0; }));
    fnd::Scheduler::instance().advance(6.0);   // the toast goes
    for (int turns = 0; turns < 5 && secondPagesAsked() < 2; ++turns) {
        uitest::wheel(table, -1);
        settle([] { return true; });
    }
    EXPECT_TRUE(settle([&] { return list.rooms(screen) == 42; })) << list.rooms(screen) << " rooms";
    EXPECT_EQ(secondPagesAsked(), 2);
    EXPECT_FALSE(spinning(table));
}

INSTANTIATE_TEST_SUITE_P(PagedRoomLists, FailedPageTest, ::testing::Range(0, int(std::size(kPagedLists))),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param == 0 ? std::string("HomeLobby") : std::string("LiveLobby"); });
