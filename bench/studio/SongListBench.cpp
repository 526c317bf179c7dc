// Scrolls the song list (accompaniment rows with their pictures, 1,000 songs) through its whole
// length, rendering every frame offscreen at 320 x 568 points, scale 2. Reports the median and
// 95th percentile frame time.
#include "BenchSmoke.h"
#include "BenchMain.h"
#include "ScrollBench.h"
#include "KSongTableView.h"
#include "ModelFactory.h"
#include "Song.h"
#include "UIAsyncImageView.h"
#include "Window.h"


#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_ScrollSongList(benchmark::State &state) {
    ui::Window window;
    auto *list = new KSongTableView(window.bounds());
    list->setType(3);
    // Every row's singer picture comes from the image cache, as it does once seen.
    QImage face(88, 88, QImage::Format_ARGB32_Premultiplied);
    face.fill(QColor(180, 120, 170));
    const char *names[] = {"月亮代表我的心", "甜蜜蜜", "小城故事", "但愿人长久", "在水一方"};
    QList<std::shared_ptr<Song>> songs;
    for (int i = 0; i < 1000; ++i) {
        auto s = ModelFactory::make<Song>();
        s->setUid(QString::number(i + 1));
        s->setName(QString::fromUtf8(names[i % 5]));
        s->setSinger(QStringLiteral("邓丽君"));
        s->setSingCount(QString::number(i * 37 % 997));
        const QString pic = QStringLiteral("http://127.0.0.1:1/face/%1.jpg").arg(i % 50);
        UIAsyncImageView::storeImage(ui::Image(face), pic, false);
        s->setSingerPic(pic);
        songs << s;
    }
    list->setTableDataSource(songs);
    window.addSubview(list);
    list->reloadData();
    std::vector<double> times;
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, list, 12);
    benchsupport::reportFrames(state, times);
    state.counters["cells_made"] = list->cellsCreated();
}
BENCHMARK(BM_ScrollSongList)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

}  // namespace

int main(int argc, char **argv) { return bench::runQtBenchmarks(argc, argv, SV_BUNDLE, SV_OFFSCREEN_CONFIG); }
