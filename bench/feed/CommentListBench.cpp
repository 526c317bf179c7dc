// Scrolls a comment list of 1,000 rows whose heights are measured from their texts (one to
// several lines, some answering other comments) through its whole length, rendering every frame
// offscreen at 320 x 568 points, scale 2. Reports the median and 95th percentile frame time, the
// time to measure the 1,000 row heights on reload, and the rows made.
#include "Paths.h"
#include "WeiBo.h"
#include "WeiboCommentTableView.h"
#include "Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

WeiboCommentTableView::Rows comments(int count) {
    WeiboCommentTableView::Rows rows;
    const QString texts[] = {QString::fromUtf8("好听！"), QString::fromUtf8("这首歌唱得真有味道，副歌部分尤其好，期待下一首"),
                             QString::fromUtf8("第一次听就单曲循环了一下午，高音稳，转音也很自然，录音的环境也很安静，推荐给朋友们了").repeated(2)};
    for (int i = 0; i < count; ++i) {
        auto w = std::make_shared<WeiBo>();
        w->setTid(QString::number(5000 + i));
        w->setUid(QString::number(i % 97));
        w->setNickname(QString::fromUtf8("听众%1").arg(i));
        w->setTotid(i % 5 == 0 && i > 0 ? QString::number(5000 + i - 1) : QStringLiteral("1"));
        w->setReal_content(texts[i % 3]);
        w->setAddtime(QString::number(1369060200 + i));
        w->setGender(i % 2);
        rows.push_back(w);
    }
    return rows;
}

void BM_ScrollCommentList(benchmark::State &state) {
    ui::Window window;
    auto *table = new WeiboCommentTableView(window.bounds());
    table->setType(6);
    window.addSubview(table);
    const auto rows = comments(1000);
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    const double step = 12;   // points a frame: a brisk flick
    std::vector<double> times;
    double reloadMs = 0;
    for (auto _ : state) {
        times.clear();
        QElapsedTimer reload;
        reload.start();
        table->setSourceData(rows);
        table->reloadData();
        if (reloadMs == 0)   // the first reload measures every text; later ones reuse the heights
            reloadMs = reload.nsecsElapsed() / 1e6;
        const double end = table->maximumOffset().y();
        for (double y = 0; y <= end; y += step) {
            QElapsedTimer t;
            t.start();
            table->setContentOffset(QPointF(0, y));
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
    state.counters["first_reload_ms"] = reloadMs;
    state.counters["cells_made"] = table->cellsCreated();
}
BENCHMARK(BM_ScrollCommentList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SV_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("SONVELA_BUNDLE"))
        fnd::paths::setBundle(SV_BUNDLE);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
