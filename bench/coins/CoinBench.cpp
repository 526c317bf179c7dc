// The coin screens, rendering offscreen at 320 x 568 points, scale 2:
// (1) the recharge screen against the devserver on loopback: from the push until the balance,
//     the products and the discount lines are drawn (goal: under 300 ms);
// (2) the coin records (1,000 recharge orders) and the gift records (1,000 received gifts)
//     scrolled through their whole length: the frame times (goal: median under 16 ms);
// (3) a next page of 20 rows appended to 1,000: from the reply's rows to the rows drawn (goal:
//     under 100 ms).
#include "Account.h"
#include "AlixPayOrderSonvela.h"
#include "ApiTestSupport.h"
#include "BenchSmoke.h"
#include "BenchWait.h"
#include "CheaperTableView.h"
#include "CoinScreens.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "Gift.h"
#include "GiftTableView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "ModelSupport.h"
#include "NavigationController.h"
#include "Paths.h"
#include "RechargeListTableView.h"
#include "RechargeViewController.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollBench.h"
#include "Session.h"
#include "Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

namespace {

bool spin(const std::function<bool()> &done, int limitMs = 20000) { return bench::spinUntil(done, limitMs); }

// Test order i. Status, fee and amount repeat every five orders while the time moves on by ten
// minutes: i = 7 gives status 3, fee "18", amount "300" and a time 4200 s after that of order 0.
std::shared_ptr<AlixPayOrderSonvela> order(int i) {
    auto o = ModelSupport::makeModel<AlixPayOrderSonvela>();
    o->time = 1369060200.0 + i * 600;
    o->status = 1 + i % 5;
    o->total_fee = QString::number(6 * (1 + i % 5));
    o->amount = QString::number(100 * (1 + i % 5));
    return o;
}

// Test gift i, one minute after the one before. The gift ids repeat after seven while each account
// is different: i = 7 gives gid "1" again, with uid "107".
std::shared_ptr<Gift> received(int i) {
    auto g = ModelSupport::makeModel<Gift>();
    g->gid = QString::number(1 + i % 7);
    g->recvtime = QString::number(1369060200 + i * 60);
    g->account = Account::fromUserRecord(fnd::Value{{"uid", QString::number(100 + i)}, {"nickname", QStringLiteral("听众%1").arg(i)}});
    return g;
}

// The set-up order matters: the home folder is switched before the session is reset, and the
// server has to be running before useApiHost points requests at it.
void BM_RechargeScreenToDrawn(benchmark::State &state) {
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    Session::resetSharedSession();
    auto server = std::make_unique<sv::dev::DevServer>(sv::test::devServerFixtures());
    if (!server->setDataDir(home.path() + QStringLiteral("/state")) || !server->start(0)) {
        state.SkipWithError("no devserver");
        return;
    }
    sv::test::useApiHost(*server);
    CoinScreens::registerAll();
    sv::test::loginAs(QStringLiteral("42"));
    // 320 x 568 points at scale 2.
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    double ms = 0;
    for (auto _ : state) {
        ui::Window window;
        auto *root = new KBaseViewController;
        auto *nav = new ui::NavigationController(root);
        window.setRootViewController(nav);
        // The root screen is laid out before the clock starts, so its cost stays out of the
        // result.
        ui::View::flushLayouts();
        QElapsedTimer t;
        t.start();
        auto *screen = qobject_cast<RechargeViewController *>(ScreenFactory::create(QStringLiteral("RechargeViewController")));
        common::pushView(root, screen);
        (void)screen->view();
        // The replies arrive through the event loop, so it runs until the table has a height and
        // the balance label a text; a frame drawn earlier would lack them.
        spin([screen] { return screen->cheaperTableView()->frame().height() > 0 && !screen->balanceLabel()->text().isEmpty(); });
        benchsupport::renderFrame(window, frame);
        // Taken before the teardown and overwritten in each pass, so the counter shows the last
        // pass.
        ms = t.nsecsElapsed() / 1e6;
        // The screens go while the window still exists; it leaves scope just after.
        delete nav;
    }
    state.counters["push_to_drawn_ms"] = ms;
    sv::test::stopApiServer(server.get());
}
BENCHMARK(BM_RechargeScreenToDrawn)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5));

// Shows `table` (filled by the caller) in the window and scrolls it through its length once an
// iteration.
void scrollThrough(benchmark::State &state, ui::Window &window, ui::TableView *table) {
    window.addSubview(table);
    table->reloadData();
    std::vector<double> times;
    // Each iteration replaces the times, so the report covers the last scroll through.
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, table, 12);
    benchsupport::reportFrames(state, times);
}

void BM_CoinRecordsScroll(benchmark::State &state) {
    ui::Window window;
    auto *table = new RechargeListTableView(window.bounds());
    table->rechargeTableViewType = 1;
    for (int i = 0, n = int(benchsupport::sized(1000, 40)); i < n; ++i)
        table->rechargeList.push_back(order(i));
    scrollThrough(state, window, table);
}
BENCHMARK(BM_CoinRecordsScroll)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

void BM_GiftRecordsScroll(benchmark::State &state) {
    ui::Window window;
    auto *table = new GiftTableView(window.bounds());
    for (int i = 0, n = int(benchsupport::sized(1000, 40)); i < n; ++i)
        table->giftArray.push_back(received(i));
    scrollThrough(state, window, table);
}
BENCHMARK(BM_GiftRecordsScroll)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

void BM_RecordsNextPageShown(benchmark::State &state) {
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    double ms = 0;
    for (auto _ : state) {
        // Building the long list and drawing its end are set-up and stay untimed, so the measured
        // part begins with a table already showing its last rows, as when a user has scrolled to
        // the end.
        state.PauseTiming();
        ui::Window window;
        auto *table = new RechargeListTableView(window.bounds());
        table->rechargeTableViewType = 1;
        const int n = int(benchsupport::sized(1000, 40));
        for (int i = 0; i < n; ++i)
            table->rechargeList.push_back(order(i));
        window.addSubview(table);
        table->reloadData();
        table->setContentOffset(table->maximumOffset());
        benchsupport::renderFrame(window, frame);
        std::vector<std::shared_ptr<AlixPayOrderSonvela>> page;
        // The new rows carry on the numbering: 1000 to 1019 at full size.
        for (int i = 0; i < 20; ++i)
            page.push_back(order(n + i));
        state.ResumeTiming();
        // A separate clock, as the benchmark's own time also takes in destroying the window and
        // the page at the end of the pass.
        QElapsedTimer t;
        t.start();
        table->rechargeList.insert(table->rechargeList.end(), page.begin(), page.end());
        table->reloadData();
        // The end is asked for again after the reload, because the list is now 20 rows longer; at
        // the old offset the new rows would lie below the visible part.
        table->setContentOffset(table->maximumOffset());
        benchsupport::renderFrame(window, frame);
        ms = t.nsecsElapsed() / 1e6;
    }
    state.counters["more_to_shown_ms"] = ms;
}
BENCHMARK(BM_RecordsNextPageShown)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5));

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
