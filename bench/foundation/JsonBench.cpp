// Parsing a 200 KB timeline reply of 500 posts: into fnd::Value, beside QJsonDocument alone.
#include "Value.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

QByteArray timelineReply() {
    QByteArray out = R"({"result":"ok","total":"500","list":[)";
    for (int i = 0; i < 500; ++i) {
        if (i)
            out += ',';
        out += QString::asprintf(
                   R"({"tid":%lld,"uid":"%d","nick":"歌手%d","face":"http://img.example/face/%d.jpg",)"
                   R"("content":"今天唱了一首新歌，大家来听听吧 #%d","ctime":"1369060200","comments":%d,)"
                   R"("reposts":"%d","favs":%d,"song":{"sid":"%d","name":"月亮代表我的心","singer":"邓丽君",)"
                   R"("url":"http://media.example/song/%d.m4a","duration":245.5,"hot":true},"pics":[],"extra":null})",
                   9007199254740993LL + i, 10000 + i, i, i, i, i % 17, i % 5, i % 9, 300 + i, 300 + i)
                   .toUtf8();
    }
    out += "]}";
    return out;
}

void BM_ParseIntoValue(benchmark::State &state) {
    QByteArray json = timelineReply();
    for (auto _ : state) {
        fnd::Value v = fnd::Value::fromJson(json);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(state.iterations() * json.size());
    state.counters["bytes"] = double(json.size());
}

void BM_ParseQJsonDocument(benchmark::State &state) {
    QByteArray json = timelineReply();
    for (auto _ : state) {
        QJsonDocument d = QJsonDocument::fromJson(json);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * json.size());
}

}  // namespace

BENCHMARK(BM_ParseIntoValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseQJsonDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
