// Parsing a 200 KB timeline reply of 500 posts: into fnd::Value, beside QJsonDocument alone.
#include "BenchReplies.h"
#include "Value.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

void BM_ParseIntoValue(benchmark::State &state) {
    // Built before the loop, so making the reply is not timed.
    QByteArray json = BenchReplies::timeline200KB();
    for (auto _ : state) {
        fnd::Value v = fnd::Value::fromJson(json);
        // Keeps the compiler from dropping a parse whose result nobody reads; freeing the value at
        // the end of each pass is timed too.
        benchmark::DoNotOptimize(v);
    }
    // Wants the total over all iterations, not the size of one reply.
    state.SetBytesProcessed(state.iterations() * json.size());
    state.counters["bytes"] = double(json.size());
}

// The baseline: same bytes and same unit, so the two times compare directly.
void BM_ParseQJsonDocument(benchmark::State &state) {
    QByteArray json = BenchReplies::timeline200KB();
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
