// Scrolls a comment list of 1,000 rows whose heights are measured from their texts (one to
// several lines, some answering other comments) through its whole length, rendering every frame
// offscreen at 320 x 568 points, scale 2. Reports the median and 95th percentile frame time, the
// time the first reload takes to measure the 1,000 row heights, and the rows made.
#include "BenchSmoke.h"
#include "ScrollBench.h"
#include "WeiBo.h"
#include "WeiboCommentTableView.h"
#include "Window.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace {

WeiboCommentTableView::Rows comments(int count) {
    WeiboCommentTableView::Rows rows;
    const QString texts[] = {QString::fromUtf8("好听！"), QString::fromUtf8("这首歌唱得真有味道，副歌部分尤其好，期待下一首"),
                             QString::fromUtf8("第一次听就单曲循环了一下午，高音稳，转音也很自然，录音的环境也很安静，推荐给朋友们了").repeated(2)};
    for (int i = 0; i < count; ++i) {
        auto w = RequestObj::makeShared<WeiBo>();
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
    std::vector<double> times;
    double reloadMs = 0;
    for (auto _ : state) {
        QElapsedTimer reload;
        reload.start();
        table->setSourceData(rows);
        table->reloadData();
        if (reloadMs == 0)   // the first reload measures every text; later ones reuse the heights
            reloadMs = reload.nsecsElapsed() / 1e6;
        times = benchsupport::scrollFrames(window, table, 12);   // 12 points a frame: a brisk flick
    }
    benchsupport::reportFrames(state, times);
    state.counters["first_reload_ms"] = reloadMs;
    state.counters["cells_made"] = table->cellsCreated();
}
BENCHMARK(BM_ScrollCommentList)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
