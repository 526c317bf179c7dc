// Parsing a 300-line word-timed lyric (as loaded for every song), and laying its lines out for
// the view's width (done on every new lyric or size change).
#include "CLyricParser.h"
#include "LyricLineLayout.h"

#include <QFont>
#include <QGuiApplication>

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

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
