/*
 * Steps a view through its scroll range, timing each offset change together with its rendering,
 * then sorts the times to reduce them to counters. Everything runs on the calling thread, so a
 * frame's time includes the layout it causes.
 */
#include "ScrollBench.h"

#include "BenchMain.h"
#include "BenchSmoke.h"
#include "ScrollView.h"
#include "Window.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace benchsupport {

std::vector<double> scrollFrames(ui::Window &window, ui::ScrollView *view, double step) {
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    const double end = view->maximumOffset().y();
    // With an end of 1000, a step of 12 becomes 251 and gives four frames, at 0, 251, 502 and 753.
    if (smoke())
        step = std::max(step, end / 4 + 1);   // a few frames over the whole length
    for (double y = 0; y <= end; y += step) {
        QElapsedTimer t;
        t.start();
        view->setContentOffset(QPointF(0, y));
        renderFrame(window, frame);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    // Keeps the compiler from treating the rendered pixels as unused.
    benchmark::DoNotOptimize(frame.constBits());
    return times;
}

void renderFrame(ui::Window &window, QImage &frame) {
    ui::View::flushLayouts();
    QPainter p(&frame);
    window.graphicsScene()->render(&p, QRectF(0, 0, 640, 1136), QRectF(0, 0, 320, 568));
}

void reportFrames(benchmark::State &state, std::vector<double> times) {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["frames"] = double(times.size());
    state.counters["median_ms"] = times[times.size() / 2];
    // The index is cut down to a whole number, so it stays below the size: four frames give index
    // 3, one gives 0.
    state.counters["p95_ms"] = times[size_t(times.size() * 0.95)];
}

int offscreenMain(int argc, char **argv) { return bench::runQtBenchmarks(argc, argv, SV_BUNDLE, SV_OFFSCREEN_CONFIG); }

}  // namespace benchsupport
