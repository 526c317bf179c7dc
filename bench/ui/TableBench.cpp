// Scrolls a 1,000-row table of image-and-text cells through its whole length, rendering every
// frame offscreen at 320 x 568 points, scale 2 (640 x 1136 pixels). Reports the median and 95th
// percentile frame time and the process's peak resident memory.
#include "BenchSmoke.h"
#include "Image.h"
#include "Label.h"
#include "ImageView.h"
#include "ScrollBench.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Window.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

using namespace ui;

namespace {

// Feeds the table as both its data source and its delegate: 1000 rows of 60 points make 60,000
// points of content.
struct Songs : QObject, TableViewDataSource, TableViewDelegate {
    // Looked up once and shared by all rows, so the lookup is not part of the frame times.
    Image cover = Image::named("avatar_default");
    int numberOfRowsInSection(TableView *, int) override { return 1000; }
    double heightForRowAtIndexPath(TableView *, const IndexPath &) override { return 60; }
    TableViewCell *cellForRowAtIndexPath(TableView *t, const IndexPath &ip) override {
        // A reused cell still shows its former row. Settings common to all rows are made only on
        // creation, while the picture and both texts must be set on every call.
        TableViewCell *c = t->dequeueReusableCellWithIdentifier("song");
        if (!c) {
            c = new TableViewCell(TableViewCell::StyleSubtitle, "song");
            c->imageView()->setContentMode(ContentMode::ScaleAspectFit);
            c->setAccessoryType(TableViewCell::AccessoryDisclosureIndicator);
        }
        c->imageView()->setImage(cover);
        c->textLabel()->setText(QString::fromUtf8("第 %1 首 · 月亮代表我的心").arg(ip.row + 1));
        // Varies the number from row to row: row 269 gives 9953, and row 270 wraps round to 17.
        c->detailTextLabel()->setText(QString::fromUtf8("邓丽君 · 伴奏 · %1 次演唱").arg(ip.row * 37 % 9973));
        return c;
    }
};

// Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the highest value since
// the process started, so it includes the set-up and not just the scrolling.
double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void BM_ScrollTableRendering(benchmark::State &state) {
    Window window;
    auto *table = new TableView(window.bounds());
    Songs songs;
    table->setDataSource(&songs);
    table->setDelegate(&songs);
    window.addSubview(table);
    table->reloadData();
    // Each pass overwrites the times, so the frame counters describe the last pass only, when
    // cells made in earlier passes may already be there for reuse.
    std::vector<double> times;
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, table, 12);   // 12 points a frame: a brisk flick
    benchsupport::reportFrames(state, times);
    state.counters["cells_made"] = table->cellsCreated();
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_ScrollTableRendering)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
