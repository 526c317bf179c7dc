// Parsing a 300-line word-timed lyric (as loaded for every song), laying its lines out for the
// view's width (done on every new lyric or size change), and one redraw of the scrolling lyric
// view at 320 x 568 points, scale 2 (done 20 times a second while lyrics play).
#include "CLyricParser.h"
#include "LyricLineLayout.h"
#include "LyricScrollView.h"
#include "View.h"
#include "Window.h"

#include <QApplication>
#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string makeLrcx(int lines) {
    static const char *const words[] = {"我", "爱", "你 ", "唱", "歌", "的 ", "时", "候", "love ", "you "};
    std::string s = "[ti:Bench]\n[ar:Singer]\n[offset:0]\n";
    for (int i = 0; i < lines; ++i) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", i * 4 / 60, i * 4 % 60, i % 100);
        s += tag;
        for (int w = 0; w < 10; ++w)
        {
            s += '<';
            s += std::to_string(w * 350);
            s += ",300>";
            s += words[(i + w) % 10];
        }
        s += "\r\n";
    }
    return s;
}

void BM_ParseLrcx300(benchmark::State &state) {
    const std::string file = makeLrcx(300);
    for (auto _ : state) {
        CLyricParser p;
        p.singMode = state.range(0) != 0;
        p.parseLyricBuffer(file.data(), std::int64_t(file.size()), true);
        p.fixLyricDurations(300 * 4000);
        benchmark::DoNotOptimize(p.lines.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_ParseLrcx300)->Arg(0)->Arg(1)->ArgName("singMode");

void BM_LayOut300Lines(benchmark::State &state) {
    const std::string file = makeLrcx(300);
    CLyricParser p;
    p.parseLyricBuffer(file.data(), std::int64_t(file.size()), true);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(32);  // 16 points at scale 2
    for (auto _ : state) {
        int subLines = 0;
        for (const auto &line : p.lines) {
            LyricLineLayout layout(line.get(), font, 2 * (320 - 20), true);
            subLines += layout.subLineCount();
        }
        benchmark::DoNotOptimize(subLines);
    }
}
BENCHMARK(BM_LayOut300Lines)->Unit(benchmark::kMillisecond);

// One frame of the view as the window draws it (background, lines, shadows, the edge mask), at
// a position inside a line of the 300-line lyric, for each display mode.
void BM_ScrollViewRedraw(benchmark::State &state) {
    const std::string file = makeLrcx(300);
    ui::Window window(QRectF(0, 0, 320, 568));
    auto *view = new LyricScrollView(QRectF(0, 0, 320, 568));
    view->initExtraData();
    view->setType(int(state.range(0)));
    view->setDuration(300 * 4000);
    view->setBackgroundColor(QColor(20, 20, 30));
    window.addSubview(view);
    auto parser = std::make_unique<CLyricParser>();
    parser->singMode = view->type() >= 2;
    parser->parseLyricBuffer(file.data(), std::int64_t(file.size()), true);
    view->setLyricParser(std::move(parser));
    view->setLyricStatus(1);
    ui::View::flushLayouts();
    view->setActive(false);
    view->setSchedule(150 * 4000 + 1700);
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        window.graphicsScene()->render(&painter, QRectF(0, 0, 640, 1136), QRectF(0, 0, 320, 568));
        painter.end();
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_ScrollViewRedraw)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("type")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
