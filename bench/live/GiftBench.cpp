// Gifts in a room under load, rendered offscreen at 320 x 568 points, scale 2:
// - 300 gift messages in 10 s (one every 1/30 s frame, a third of them precious) on the pop-up
//   view, and the same burst through the banner queue: main-thread time of each frame (the
//   display work, the scheduler's due calls and the render) while up to 20 + 20 views animate,
//   and the process's peak resident memory;
// - the send-gift grid with 600 gifts scrolled through its whole length.
#include "BenchSmoke.h"
#include "Gift.h"
#include "GiftAnimationView.h"
#include "GiftBannerQueue.h"
#include "GiftBannerView.h"
#include "GiftListTableView.h"
#include "GiftShowRule.h"
#include "ModelSupport.h"
#include "RoomGiftCatalogue.h"
#include "Scheduler.h"
#include "ScrollBench.h"
#include "Window.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 30;

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

std::shared_ptr<Gift> gift(int i) {
    auto g = ModelSupport::makeModel<Gift>();
    g->gid = QString::number(i % 7 + 1);
    g->name = QStringLiteral("礼物%1").arg(i);
    g->price = QString::number(10 + i % 50);
    g->width = 60 + i % 40;
    g->height = 60 + i % 30;
    g->playtime = 2.5f;
    g->ifprecious = i % 3 == 0 ? 1 : 0;
    return g;
}

// Runs `perGift` once a frame for 300 frames on the test clock and times each frame.
std::vector<double> burst(ui::Window &window, const std::function<void(Gift &, int)> &perGift) {
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    const int n = int(benchsupport::sized(300, 20));
    for (int i = 0; i < n; ++i) {
        std::shared_ptr<Gift> g = gift(i);
        QElapsedTimer t;
        t.start();
        perGift(*g, i);
        fnd::Scheduler::instance().advance(kFrame);
        benchsupport::renderFrame(window, frame);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    benchmark::DoNotOptimize(frame.constBits());
    return times;
}

void BM_GiftPopUps(benchmark::State &state) {
    fnd::Scheduler::instance().useTestClock();
    std::vector<double> times;
    for (auto _ : state) {
        ui::Window window;
        auto *view = new GiftAnimationView(window.bounds());
        window.addSubview(view);
        times = burst(window, [view](Gift &g, int i) { view->showGiftAnimation(g, QStringLiteral("听众%1").arg(i), QString(), false); });
        state.counters["on_screen"] = double(view->cheapArray().size() + view->expensiveArray().size());
    }
    benchsupport::reportFrames(state, times);
    state.counters["peak_MB"] = peakMegabytes();
    fnd::Scheduler::instance().useRealClock();
}
BENCHMARK(BM_GiftPopUps)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

void BM_GiftBannerQueue(benchmark::State &state) {
    fnd::Scheduler::instance().useTestClock();
    std::vector<double> times;
    for (auto _ : state) {
        ui::Window window;
        auto *banner = new GiftBannerView(QRectF(10, 400, 300, GiftBannerView::kHeight));
        window.addSubview(banner);
        RoomGiftCatalogue sounds;
        GiftBannerQueue queue(banner, &sounds);
        GiftShowRule *rule = queue.getGiftShowRule();
        rule->ruleType = GiftBannerQueue::kQueueMode;
        rule->showTime = 3.0f;
        rule->moneyLimit = 10;
        times = burst(window, [&queue](Gift &g, int i) { queue.offerGift(g, QStringLiteral("听众%1").arg(i)); });
        state.counters["waiting"] = queue.queueLength();
    }
    benchsupport::reportFrames(state, times);
    state.counters["peak_MB"] = peakMegabytes();
    fnd::Scheduler::instance().useRealClock();
}
BENCHMARK(BM_GiftBannerQueue)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

void BM_SendGiftGridScroll(benchmark::State &state) {
    ui::Window window;
    auto *table = new GiftListTableView(window.bounds());
    for (int i = 0; i < 600; ++i)
        table->giftCountListArray.push_back(gift(i));
    window.addSubview(table);
    table->reloadData();
    std::vector<double> times;
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, table, 12);
    benchsupport::reportFrames(state, times);
    state.counters["cells_made"] = table->cellsCreated();
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_SendGiftGridScroll)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
