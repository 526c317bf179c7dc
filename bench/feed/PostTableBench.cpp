// Scrolls a post timeline table of 1,000 mixed rows (own works, chorus pairs, reposts of a work,
// plain texts, posts whose origin is gone; one to several lines of text) through its whole
// length, rendering every frame offscreen at 320 x 568 points, scale 2. Every height is measured
// from the row's text when the table asks for it (nothing is cached). Reports the median and 95th
// percentile frame time and the rows made; compare with bench_ui_table.
#include "KWeiboTableViewV2.h"
#include "ScrollBench.h"
#include "WeiBo.h"
#include "Window.h"

#include <memory>
#include <vector>

namespace {

KWeiboTableViewV2::Rows posts(int count) {
    KWeiboTableViewV2::Rows rows;
    const QString texts[] = {QString::fromUtf8("第一次唱"), QString::fromUtf8("和朋友一起合唱的，大家听听看，副歌部分我们练了好几遍"),
                             QString::fromUtf8("今天在录音棚待了一下午，终于把这首歌录好了，高音部分还是有点紧张，欢迎大家多提意见").repeated(3)};
    for (int i = 0; i < count; ++i) {
        auto w = RequestObj::makeShared<WeiBo>();
        w->setTid(QString::number(9000 + i));
        w->setUid(QString::number(i % 53));
        w->setNickname(QString::fromUtf8("歌手%1").arg(i));
        w->setReal_content(texts[i % 3]);
        w->setAddtime(QString::number(1369060200 + i));
        w->setReplys(QString::number(i % 40));
        w->setLikedCount(QString::number(i * 7 % 300));
        w->setListenedCount(QString::number(i * 13 % 5000));
        w->setCover_url(QString(""));
        switch (i % 5) {
        case 0: w->setFcid(QString::number(i)); w->setSong_name(QString::fromUtf8("月亮代表我的心")); break;
        case 1: {
            w->setFcid(QString::number(i));
            w->setSong_name(QString::fromUtf8("甜蜜蜜"));
            auto partner = RequestObj::makeShared<WeiBo>();
            partner->setTid(QString::number(20000 + i));
            partner->setNickname(QString::fromUtf8("搭档%1").arg(i));
            partner->setHcCount(QString::number(i % 9));
            w->setCombinedBy(partner);
            break;
        }
        case 2: {
            auto origin = RequestObj::makeShared<WeiBo>();
            origin->setTid(QString::number(30000 + i));
            origin->setFcid(QString::number(i));
            origin->setNickname(QString::fromUtf8("原唱%1").arg(i));
            origin->setSong_name(QString::fromUtf8("小城故事"));
            origin->setCover_url(QString(""));
            w->setType(1);
            w->setTotid(origin->tid());
            w->setReplyTo(origin);
            break;
        }
        case 3: break;   // plain text
        default: w->setType(1); w->setTotid(QStringLiteral("1")); break;   // its origin is gone
        }
        rows.push_back(w);
    }
    return rows;
}

void BM_ScrollPostTable(benchmark::State &state) {
    ui::Window window;
    auto *table = new KWeiboTableViewV2(window.bounds());
    table->setType(2);
    window.addSubview(table);
    const auto rows = posts(1000);
    std::vector<double> times;
    for (auto _ : state) {
        table->setSourceData(rows);
        table->reloadData();
        times = benchsupport::scrollFrames(window, table, 12);   // 12 points a frame: a brisk flick
    }
    benchsupport::reportFrames(state, times);
    state.counters["cells_made"] = table->cellsCreated();
}
BENCHMARK(BM_ScrollPostTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
