// Decoding and showing 200 cached 140 x 140 thumbnails in a scrolling list, three ways: every
// picture already in memory, every picture on disk only, every picture fetched from a server on
// loopback. One iteration scrolls the whole list from top to bottom, 20 points a frame, and a
// frame is only counted as drawn once every visible row shows its picture. Reported: frames per
// second and the process's peak resident memory.
#include "BenchPictures.h"
#include "BenchSmoke.h"
#include "DevServer.h"
#include "ImageCache.h"
#include "ImageManager.h"
#include "Paths.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "TableViewDataSource.h"
#include "UIAsyncImageView.h"
#include "View.h"
#include "Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// Served pictures and list rows share this count, so each row has a picture of its own and the
// list never runs past what the server holds.
const int kRows = int(benchsupport::sized(200, 12));
// A 140-point picture placed at y 5 leaves 5 points below it: 5 + 140 + 5 = 150.
constexpr double kRowHeight = 150;

QByteArray thumbnailBytes(int i) { return benchsupport::numberedJpeg(i, 140, 160, 220, 40); }

// Built and stocked with one JPEG per row on the first call, which comes from urlFor. It is never
// deleted, so no destructor runs after the application object in main has gone.
sv::dev::DevServer &server() {
    static sv::dev::DevServer *s = [] {
        auto *srv = new sv::dev::DevServer;
        srv->setRecording(false);
        srv->start(0);
        for (int i = 0; i < kRows; ++i)
            srv->setRaw(QString("/thumb/%1.jpg").arg(i), 200, thumbnailBytes(i), "image/jpeg");
        return srv;
    }();
    return *s;
}

QString urlFor(int i) { return server().baseUrl() + QString("/thumb/%1.jpg").arg(i); }

class ThumbList : public QObject, public ui::TableViewDataSource {
public:
    int numberOfRowsInSection(ui::TableView *, int) override { return kRows; }
    // A new cell gets an image view tagged 77; a recycled one still has it and is searched by that
    // tag. LoadImage runs in both cases, so a recycled view turns to the picture of its new row.
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
        ui::TableViewCell *cell = t->dequeueReusableCellWithIdentifier("thumb");
        UIAsyncImageView *view = nullptr;
        if (!cell) {
            cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, "thumb");
            view = new UIAsyncImageView(QRectF(10, 5, 140, 140));
            view->setTag(77);
            cell->contentView()->addSubview(view);
        } else {
            view = static_cast<UIAsyncImageView *>(cell->contentView()->viewWithTag(77));
        }
        view->LoadImage(urlFor(p.row));
        return cell;
    }
};

// On Linux ru_maxrss is in kilobytes and is the high-water mark of the whole process. It never
// falls, so a later benchmark's figure includes the peaks of those run before it.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Scrolls the list once; returns the frames drawn.
int scrollThrough(ui::Window &window, ui::TableView &table) {
    table.setContentOffset(QPointF(0, 0));
    int frames = 0;
    // The last offset that still fills the table: 200 rows give 200 * 150 - 568 = 29432. In steps
    // of 20 the offsets run from 0 to 29420, which makes 1472 frames.
    const double end = kRows * kRowHeight - table.height();
    for (double y = 0; y <= end; y += 20) {
        table.setContentOffset(QPointF(0, y));
        // Pending layout is applied before the visible cells are looked at below.
        ui::View::flushLayouts();
        // Wait for the visible rows' pictures (disk and network answer later).
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            bool all = true;
            for (ui::TableViewCell *c : table.visibleCells()) {
                auto *v = static_cast<UIAsyncImageView *>(c->contentView()->viewWithTag(77));
                if (v && !v->hasImage())
                    all = false;
            }
            // Five seconds bound the wait of one frame, so a picture that never comes cannot hang
            // the run; the frame is then rendered and counted as it stands.
            if (all || waited.elapsed() > 5000)
                break;
            // This loop holds the main thread, so answers delivered through the event loop can
            // only arrive here.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        benchmark::DoNotOptimize(window.renderImage(1.0));
        ++frames;
    }
    return frames;
}

// Selects what is emptied before each timed pass: nothing for Memory, the memory cache for Disk,
// both caches for Network.
enum class Source { Memory, Disk, Network };

void run(benchmark::State &state, Source source) {
    ui::Window window(QRectF(0, 0, 320, 568));
    auto *table = new ui::TableView(QRectF(0, 0, 320, 568));
    table->setRowHeight(kRowHeight);
    ThumbList list;
    table->setDataSource(&list);
    window.addSubview(table);
    // The cache is shared by the whole process and outlives each benchmark, so every run puts it
    // into the state it needs instead of counting on a fresh one.
    auto &cache = ImageCache::sharedImageCache();
    // Fill the disk cache once by a pass over the network.
    if (source != Source::Network) {
        cache.clearMemory();
        table->reloadData();
        scrollThrough(window, *table);
        // The timed passes may read from disk, so the writes of the filling pass have to be
        // finished first.
        cache.waitForDisk();
    }
    int frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Emptying the caches and reloading the table stay outside the measured time.
        state.PauseTiming();
        if (source != Source::Memory)
            cache.clearMemory();
        if (source == Source::Network)
            cache.clearDisk();
        table->reloadData();
        state.ResumeTiming();
        // A clock of its own feeds the fps counter; it covers the scroll alone, waits for pictures
        // included.
        QElapsedTimer t;
        t.start();
        frames += scrollThrough(window, *table);
        seconds += t.nsecsElapsed() / 1e9;
    }
    // Averaged over the iterations: three passes of 1472 frames sum to 4416 and are reported as
    // 1472. The fps below divides the plain sums instead.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
    state.counters["peak_rss_MB"] = peakRssKb() / 1024.0;
    state.counters["cached_MB"] = cache.memoryCost() / 1048576.0;
}

void BM_ThumbnailsMemoryHit(benchmark::State &state) { run(state, Source::Memory); }
void BM_ThumbnailsDiskHit(benchmark::State &state) { run(state, Source::Disk); }
void BM_ThumbnailsNetwork(benchmark::State &state) { run(state, Source::Network); }

BENCHMARK(BM_ThumbnailsMemoryHit)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));
BENCHMARK(BM_ThumbnailsDiskHit)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));
BENCHMARK(BM_ThumbnailsNetwork)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

}  // namespace

int main(int argc, char **argv) {
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Set before any benchmark runs. The directory lives until main returns and is then removed
    // with its contents.
    fnd::paths::setHome(home.path());
    fnd::paths::setBundle(QString(SV_BENCH_BUNDLE));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
