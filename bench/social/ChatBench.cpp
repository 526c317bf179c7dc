// The private chat's screens, rendering offscreen at 320 x 568 points, scale 2:
// (1) the bubble table with 2,000 messages: one reload (sorting, grouping and measuring every
//     text), then a scroll through the whole table with the frame times;
// (2) the friend picker with 5,000 cached friends: the nickname sort the picker runs on every
//     list it shows (alone, on a shuffled copy), the time until they show in nickname order, then
//     one filter keystroke;
// (3) a chat left open for 60 s against the devserver on loopback (a poll every 5 s): the main
//     thread's processor time as a share of one core, and the resident memory before and after.
// A smoke pass runs each once on small lists, and the chat only until its first poll, which the
// scheduler's test clock brings on at once.
#include "Account.h"
#include "ApiTestSupport.h"
#include "BenchServer.h"
#include "BenchSmoke.h"
#include "BenchWait.h"
#include "ProcessMemory.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "MyFriendsViewController.h"
#include "NSQuellData.h"
#include "NavigationController.h"
#include "NewChatViewController.h"
#include "Paths.h"
#include "Scheduler.h"
#include "PrivateMessageList.h"
#include "ScrollBench.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SocialScreens.h"
#include "UIQuellTableView.h"
#include "UserList.h"
#include "Window.h"
#include "kUISearchBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using socialbench::residentMb;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

bool spin(const std::function<bool()> &done, int limitMs = 60000) { return bench::spinUntil(done, limitMs); }

class Bubbles : public UIQuellTableViewDataSource {
public:
    explicit Bubbles(int count) {
        for (int i = 0; i < count; ++i)
            rows.push_back(NSQuellData::dataWithText(
                QString::fromUtf8("这首歌你听过吗？我昨天录了一遍").repeated(1 + i % 4), 1369060200.0 + i * 45, i % 2, QString()));
    }
    int rowsForQuellTable(UIQuellTableView *) override { return int(rows.size()); }
    NSQuellDataPtr quellTableViewDataForRow(UIQuellTableView *, int row) override { return rows[size_t(row)]; }
    std::vector<NSQuellDataPtr> rows;
};

void BM_BubbleTableReloadAndScroll(benchmark::State &state) {
    Bubbles source(int(benchsupport::sized(2000, 40)));
    ui::Window window;
    auto *table = new UIQuellTableView(window.bounds());
    table->setQuellDataSource(&source);
    window.addSubview(table);
    double reloadMs = 0;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        table->reloadData();
        ui::View::flushLayouts();
        reloadMs = t.nsecsElapsed() / 1e6;
        table->setContentOffset(QPointF(0, 0));
        times = benchsupport::scrollFrames(window, table, 40);
    }
    state.counters["reload_ms"] = reloadMs;
    benchsupport::reportFrames(state, times);
}
BENCHMARK(BM_BubbleTableReloadAndScroll)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

void BM_PickerSortAndFilter(benchmark::State &state) {
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    qputenv("SV_API_HOST", "http://127.0.0.1:9");   // no server: the cache is what shows
    Session::resetSharedSession();
    sv::test::loginAs(QStringLiteral("42"));
    const int count = int(benchsupport::sized(5000, 50));
    std::vector<std::shared_ptr<Account>> friends;
    for (int i = 0; i < count; ++i)
        friends.push_back(Account::fromUserRecord(fnd::Value{
            {"uid", QString::number(100000 + i)},
            {"nickname", (i % 3 ? QString::fromUtf8("好友%1") : QStringLiteral("Friend%1")).arg((i * 7919) % count)}}));
    UserList cache;
    cache.fillWithArray(friends);
    Session::sharedSession()->setCacheObject(MyFriendsViewController::kCacheSlot, cache);
    double sortMs = 0, showMs = 0, keystrokeMs = 0;
    for (auto _ : state) {
        // The sort alone, on the order the server's reply comes in.
        std::vector<std::shared_ptr<Account>> unsorted = friends;
        QElapsedTimer sortTimer;
        sortTimer.start();
        MyFriendsViewController::sortByNickname(unsorted);
        sortMs = sortTimer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(unsorted.data());
        ui::Window window;
        auto *picker = new MyFriendsViewController;
        auto *nav = new ui::NavigationController(picker);
        QElapsedTimer t;
        t.start();
        window.setRootViewController(nav);
        spin([picker, count] { return int(picker->friendsArray().size()) == count; }, 20000);
        showMs = t.nsecsElapsed() / 1e6;
        ui::View::flushLayouts();
        t.restart();
        picker->textDidChange(picker->nameSearchBar(), QStringLiteral("友12"));
        ui::View::flushLayouts();
        keystrokeMs = t.nsecsElapsed() / 1e6;
        delete nav;
    }
    state.counters["friends"] = count;
    state.counters["sort_ms"] = sortMs;   // goal: under 50
    state.counters["show_sorted_ms"] = showMs;
    state.counters["filter_keystroke_ms"] = keystrokeMs;
}
BENCHMARK(BM_PickerSortAndFilter)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

// The smoke pass of the open chat: once its opening fetch is answered, the test clock moves on
// one poll interval and the poll must reach the server. Whether it came.
bool smokeUntilFirstPoll(const sv::dev::DevServer &server, NewChatViewController *chat) {
    const auto fetches = [&server] {
        return sv::test::requestsTo(server, sv::test::apiPath(QStringLiteral("content.pm.getmessage"))).size();
    };
    if (!chat || !spin([&] { return fetches() > 0 && !chat->privateMessageList()->isInFlight(); }, 20000))
        return false;
    const auto opened = fetches();
    fnd::Scheduler::instance().advance(NewChatViewController::kPollInterval);
    return spin([&] { return fetches() > opened; }, 20000);
}

void BM_ChatOpenAMinute(benchmark::State &state) {
    QTemporaryDir home;
    auto server = benchsupport::startStateServer(state, home.path());
    if (!server)
        return;
    SocialScreens::registerAll();
    sv::test::loginAs(QStringLiteral("42"));
    const int seconds = 60;
    double cpuShare = 0, before = 0, after = 0;
    if (benchsupport::smoke())
        fnd::Scheduler::instance().useTestClock();
    for (auto _ : state) {
        ui::Window window;
        auto *chat = ScreenFactory::create(QStringLiteral("NewChatViewController"),
                                           fnd::Value{{"privateMessageFromID", QString("7")}, {"userName", QString("bella")}});
        auto *nav = new ui::NavigationController(chat);
        window.setRootViewController(nav);
        if (benchsupport::smoke()) {
            if (!smokeUntilFirstPoll(*server, qobject_cast<NewChatViewController *>(chat)))
                state.SkipWithError("the chat never polled");
            delete nav;
            continue;
        }
        spin([] { return false; }, 2000);   // opened and the first page shown
        before = residentMb();
        const double cpu0 = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // The app's own event loop, idle between polls (a spinning loop would measure itself).
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        cpuShare = 100.0 * (threadCpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
        after = residentMb();
        delete nav;
    }
    state.counters["main_thread_cpu_percent"] = cpuShare;
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = after;
    state.counters["polls"] = sv::test::requestsTo(*server, sv::test::apiPath(QStringLiteral("content.pm.getmessage"))).size();
    if (benchsupport::smoke())
        fnd::Scheduler::instance().useRealClock();
    sv::test::stopApiServer(server.get());
}
BENCHMARK(BM_ChatOpenAMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
