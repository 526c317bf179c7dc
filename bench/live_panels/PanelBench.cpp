// The room panels under load, rendered offscreen at 320 x 568 points, scale 2:
// - the audience list with 5,000 people scrolled through its whole length: the frame times
//   (goal: under 4 ms a frame), and how many row cells were made for it;
// - the user card over a room screen against the devserver on loopback, from the open until the
//   profile filled it and its buttons are on (goal: under 150 ms).
#include "ApiTestSupport.h"
#include "BenchServer.h"
#include "BenchSmoke.h"
#include "BenchWait.h"
#include "Button.h"
#include "DevServer.h"
#include "KBaseViewController.h"
#include "LiveUser.h"
#include "ModelSupport.h"
#include "NavigationController.h"
#include "Room.h"
#include "UserHeadViewController.h"
#include "ScrollBench.h"
#include "WaitMicTableView.h"
#include "Window.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <memory>
#include <vector>

namespace {

std::shared_ptr<LiveUser> person(int i) {
    auto u = ModelSupport::makeModel<LiveUser>();
    u->uid = QString::number(1000 + i);
    // Names from short to long, as a crowded room has them.
    u->name = QStringLiteral("听众%1").arg(i) + QStringLiteral("的歌").repeated(i % 5);
    u->gender = 1 + i % 2;
    u->level = QString::number(1 + i % 20);
    u->levelName = QStringLiteral("新人");
    u->isOnline = true;
    return u;
}

void BM_AudienceScroll5000(benchmark::State &state) {
    ui::Window window;
    auto *table = new WaitMicTableView(window.bounds());
    table->userTableType = 1;
    const int n = int(benchsupport::sized(5000, 200));
    for (int i = 0; i < n; ++i)
        table->waitMicArray.push_back(person(i));
    window.addSubview(table);
    table->reloadData();
    std::vector<double> times;
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, table, 40);
    benchsupport::reportFrames(state, times);
    state.counters["rows"] = n;
}
BENCHMARK(BM_AudienceScroll5000)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(2));

void BM_CardOpenToFilled(benchmark::State &state) {
    QTemporaryDir home;
    QString error;
    auto server = benchsupport::startStateServer(home.path(), &error);
    if (!server) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    sv::test::loginAs(QStringLiteral("13"));
    auto room = std::make_shared<Room>();
    room->rid = QStringLiteral("1001");
    room->owner = QStringLiteral("10");
    std::vector<double> times;
    for (auto _ : state) {
        ui::Window window;
        auto *host = new KBaseViewController;
        auto *nav = new ui::NavigationController(host);
        window.setRootViewController(nav);
        QElapsedTimer t;
        t.start();
        UserHeadViewController *card = UserHeadViewController::showOver(host, room, QStringLiteral("10"));
        const bool filled = bench::spinUntil([card] { return card->button(UserHeadViewController::More)->isEnabled(); }, 10000);
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!filled)
            state.SkipWithError("the card was not filled");
        delete nav;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["max_ms"] = times.empty() ? 0 : times.back();
    sv::test::stopApiServer(server.get());
}
BENCHMARK(BM_CardOpenToFilled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(20));

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
