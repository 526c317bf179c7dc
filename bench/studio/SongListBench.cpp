// Scrolls the song list (accompaniment rows with their pictures, 1,000 songs) through its whole
// length, rendering every frame offscreen at 320 x 568 points, scale 2. Reports the median and
// 95th percentile frame time.
#include "BenchMain.h"
#include "KSongTableView.h"
#include "ModelFactory.h"
#include "Song.h"
#include "UIAsyncImageView.h"
#include "Window.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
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
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    const double step = 12;
    const double end = list->maximumOffset().y();
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (double y = 0; y <= end; y += step) {
            QElapsedTimer t;
            t.start();
            list->setContentOffset(QPointF(0, y));
            ui::View::flushLayouts();
            QPainter p(&frame);
            window.graphicsScene()->render(&p, QRectF(0, 0, 640, 1136), QRectF(0, 0, 320, 568));
            p.end();
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
    std::sort(times.begin(), times.end());
    state.counters["frames"] = double(times.size());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[size_t(times.size() * 0.95)];
    state.counters["cells_made"] = list->cellsCreated();
}
BENCHMARK(BM_ScrollSongList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return bench::runQtBenchmarks(argc, argv, SV_BUNDLE, SV_OFFSCREEN_CONFIG); }
