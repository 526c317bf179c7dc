// The counts a person reads on the rows of the lists of works: someone likes a work the list shows,
// and the list asked again as a person asks it (a pull on 消息, 最新作品 opened again) shows the
// work's count as the server has it; a count taken while the list shows (read again after a
// favourite anywhere in the app) is what the next start shows, before any reply.

#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "FlexTableView.h"
#include "HatRefreshHeadView.h"
#include "HomeViewControllerV4.h"
#include "KWeiboTableViewV2.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "NewsViewController.h"
#include "Scheduler.h"
#include "ServerScreenTest.h"
#include "ServerSilence.h"
#include "Session.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <QPointer>

#include <functional>

using sv::test::apiPath;

namespace {

using Rows = std::vector<std::shared_ptr<WeiBo>>;

// A list of works with counts, as a person reaches it.
struct CountedList {
    const char *name;
    const char *key;   // what the list asks
    // Opens the screen on the list, a new screen each time (as after a restart).
    std::function<ui::ViewController *(ui::NavigationController *)> open;
    std::function<Rows(ui::ViewController *)> rows;
    // The person asks the list again: a pull on its top, or its strip opened again.
    std::function<void(ui::ViewController *, ui::Window *)> askAgain;
    // Its works reach the list through someone's post that names the person (a forward).
    bool mentions = false;
};

// What the rows show counts of: a forward shows the work it forwards.
Rows countedRows(const Rows &rows) {
    Rows counted;
    for (const auto &p : rows)
        counted.push_back(p && p->countsPost() != p.get() ? p->replyTo() : p);
    return counted;
}

void pullDown(ui::TableView *table, ui::Window *window) {
    fnd::Scheduler::instance().advance(8.0);   // past the pause between two pulls
    const QPointF top = table->convertPointToView(QPointF(table->width() / 2, 40), nullptr);
    uitest::drag(window, top, top + QPointF(0, 300), 20, 10);
    fnd::Scheduler::instance().advance(1.0);
}

// The list is chosen at once, as a person may before the screen's cache shows: it stays chosen.
NewsViewController *openNews(ui::NavigationController *nav, int segment) {
    auto *news = new NewsViewController;
    nav->pushViewController(news, false);
    if (segment != 0)
        uitest::tapView(news->segControl()->buttons().at(segment));
    return news;
}

HomeViewControllerV4 *openHomeWorks(ui::NavigationController *nav) {
    auto *home = new HomeViewControllerV4;
    nav->pushViewController(home, false);
    uitest::tapView(home->segctlView()->buttons().at(0));
    uitest::tapView(home->hatView()->items().at(1));
    return home;
}

const CountedList kCountedLists[] = {
    {"消息 全部", "content.user.myfriend_topics", [](ui::NavigationController *nav) { return openNews(nav, 0); },
     [](ui::ViewController *s) { return static_cast<NewsViewController *>(s)->dataArray(0); },
     [](ui::ViewController *s, ui::Window *w) { pullDown(static_cast<NewsViewController *>(s)->friendsTable(), w); }},
    {"消息 @", "content.user.atme_topics", [](ui::NavigationController *nav) { return openNews(nav, 1); },
     [](ui::ViewController *s) { return countedRows(static_cast<NewsViewController *>(s)->dataArray(1)); },
     [](ui::ViewController *s, ui::Window *w) { pullDown(static_cast<NewsViewController *>(s)->atMeTable(), w); }, true},
    {"最新作品", "content.user.myfriend_topics_filter", [](ui::NavigationController *nav) { return openHomeWorks(nav); },
     [](ui::ViewController *s) { return FlexCellData::weibosFromCellData(static_cast<HomeViewControllerV4 *>(s)->friendTopicTV()->items()); },
     [](ui::ViewController *s, ui::Window *) {
         auto *home = static_cast<HomeViewControllerV4 *>(s);
         uitest::tapView(home->hatView()->items().at(0));
         uitest::tapView(home->hatView()->items().at(1));
     }},
};

const char *const kListTestNames[] = {"NewsAll", "NewsAtMe", "HomeLatestWorks"};
static_assert(std::size(kListTestNames) == std::size(kCountedLists));

class PullCountsTest : public sv::test::ServerScreenTest, public ::testing::WithParamInterface<int> {
protected:
    PullCountsTest()
        : ServerScreenTest({"content.user.myfriend_topics", "content.user.myfriend_topics_filter", "content.user.atme_topics",
                            "content.user.commentme_topics", "content.pm.getmessagelist",
                            "content.live.hotroom", "content.common.banner", "content.hot.today_topics",
                            "content.live.followplay", "content.live.myroom", "content.common.flashscreen",
                            "content.weibo.show", "content.weibo.favorite", "content.url.song"},
                           QStringLiteral("feed")) {}

    static bool settle(const std::function<bool()> &done) {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return done();
        }, 20);
    }
    static std::shared_ptr<WeiBo> find(const Rows &rows, const QString &tid) {
        for (const auto &p : rows)
            if (p && p->tid() == tid)
                return p;
        return nullptr;
    }
    // Someone else (`uid`) likes the work: the server's count moves, the app is not told.
    bool likedElsewhere(const WeiBo &work, int uid) {
        sv::dev::DevServer::Request like;
        like.method = QStringLiteral("GET");
        like.path = QStringLiteral("/api/content/weibo/like");
        like.query = {{QStringLiteral("fcid"), work.fcid()}, {QStringLiteral("sig"), QStringLiteral("tok%1").arg(uid)}};
        return bool(server_->state()->answer(like));
    }
    // Someone else (`uid`) forwards a work of the person's, naming him ("@歌手").
    bool forwardedNaming(const QString &tid, int uid) {
        sv::dev::DevServer::Request forward;
        forward.method = QStringLiteral("GET");
        forward.path = apiPath(QStringLiteral("content.weibo.new_forward"));
        forward.query = {{QStringLiteral("totid"), tid}, {QStringLiteral("content"), QStringLiteral("@歌手 听听这首")},
                         {QStringLiteral("sig"), QStringLiteral("tok%1").arg(uid)}};
        const auto reply = server_->state()->answer(forward);
        return reply && reply->body.contains("\"tid\"");
    }
};

}  // namespace

TEST_P(PullCountsTest, AskedAgainTheRowsShowTheServersCountsAndTheNextStartShowsTheLastShown) {
    const CountedList &list = kCountedLists[GetParam()];
    SCOPED_TRACE(list.name);
    sv::test::loginAs(QStringLiteral("42"));
    if (list.mentions)
        ASSERT_TRUE(forwardedNaming(QStringLiteral("1002"), 13));
    ui::ViewController *screen = list.open(nav_.nav);
    ASSERT_TRUE(settle([&] { return !list.rows(screen).empty() && sv::test::requestsTo(*server_, apiPath(list.key)).size() > 0; }));
    ASSERT_TRUE(settle([] { return HttpClient::operationCountOnThisThread() == 0; }));
    std::shared_ptr<WeiBo> work;
    for (const auto &p : list.rows(screen))
        if (p && p->hasSong() && !work)
            work = p;
    ASSERT_TRUE(work) << "a work among the rows";
    const QString tid = work->tid();
    const int likes = work->likedCount().toInt();

    // Liked elsewhere, then the list is asked again: its row reads the server's count.
    ASSERT_TRUE(likedElsewhere(*work, 13));
    const size_t asked = sv::test::requestsTo(*server_, apiPath(list.key)).size();
    list.askAgain(screen, nav_.window);
    ASSERT_TRUE(settle([&] {
        return sv::test::requestsTo(*server_, apiPath(list.key)).size() > asked && HttpClient::operationCountOnThisThread() == 0;
    }));
    const auto shown = [&] {
        const auto row = find(list.rows(screen), tid);
        return row ? row->likedCount().toInt() : -1;
    };
    EXPECT_TRUE(settle([&] { return shown() == likes + 1; })) << shown() << " likes shown, " << likes << " before";

    // Someone plays it, then the person keeps it among the favourites (from the player, say),
    // after which the app reads the work again: the row takes the counts the server then has, and
    // so does the next start, with the server silent.
    const int listens = find(list.rows(screen), tid)->listenedCount().toInt();
    sv::dev::DevServer::Request play;
    play.method = QStringLiteral("GET");
    play.path = apiPath(QStringLiteral("content.url.song"));
    play.query = {{QStringLiteral("fcid"), work->fcid()}};
    play.headers = {{QStringLiteral("Range"), QStringLiteral("bytes=0-")}};
    ASSERT_TRUE(server_->state()->answer(play));
    auto keep = std::make_unique<WeiBo>();
    keep->setTid(tid);
    QObject kept;
    keep->favorite(&kept, [](const fnd::KeyChange &) {});
    const auto shownListens = [&] {
        const auto row = find(list.rows(screen), tid);
        return row ? row->listenedCount().toInt() : -1;
    };
    ASSERT_TRUE(settle([&] { return shownListens() == listens + 1; })) << shownListens();
    auto silence = std::make_shared<ServerSilence>();
    SilenceEnder ender{silence};
    server_->setRoute("*", apiPath(list.key), [silence](const sv::dev::DevServer::Request &) {
        silence->wait();
        return sv::dev::DevServer::Reply{};
    });
    nav_.nav->popToRootViewControllerAnimated(false);
    ui::ViewController *again = list.open(nav_.nav);
    ASSERT_TRUE(settle([&] { return find(list.rows(again), tid) != nullptr; })) << "the cached rows show";
    EXPECT_EQ(find(list.rows(again), tid)->likedCount().toInt(), likes + 1);
    EXPECT_EQ(find(list.rows(again), tid)->listenedCount().toInt(), listens + 1);
}

INSTANTIATE_TEST_SUITE_P(ListsOfWorks, PullCountsTest, ::testing::Range(0, int(std::size(kCountedLists))),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(kListTestNames[i.param]);
                         });
