// The server layer end to end: small GET requests through the whole path (build, send over
// loopback to the local server, parse on the parse queue, status on the main thread), and the
// parse queue's throughput on a 200 KB timeline reply.
#include "BaseAPI.h"
#include "BenchReplies.h"
#include "DevServer.h"
#include "HttpClient.h"
#include "Dispatch.h"
#include "ParseQueue.h"
#include "Paths.h"
#include "RequestObj.h"
#include "Session.h"
#include "SongContext.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

// A timeline-like model: its reply step reads every post of "result" with the typed reads.
class TimelineModel : public RequestObj {
    Q_OBJECT
public:
    using RequestObj::RequestObj;
    // Written by the reply step on the parse queue and read by the benchmark on the main thread,
    // hence atomic.
    std::atomic<int> posts{0};
};

// The initialiser registers the steps before main runs. The first step is empty, as this model is
// only parsed and not sent here; the second does the reading that is measured.
const bool kInstalled = BaseAPI::installSteps(
    "TimelineModel", [](ParseArgs &) {},
    [](ParseArgs &a) {
        int n = 0;
        for (const fnd::Value &p : a.dict.arrayForKey("list").items()) {
            benchmark::DoNotOptimize(p.QVMStringForKey("tid"));
            benchmark::DoNotOptimize(p.integerForKey("comments"));
            benchmark::DoNotOptimize(p.dictionaryForKey("song").QVMStringForKey("url"));
            ++n;
        }
        // Assigned rather than added, so parsing the same reply again still leaves the count of
        // one reply.
        static_cast<TimelineModel *>(a.model)->posts = n;
    });

sv::dev::DevServer *g_server = nullptr;

void BM_SmallGetWholePath(benchmark::State &state) {
    RequestObj model;
    for (auto _ : state) {
        // Each pass takes a new context and runs the event loop while its status is 1. The status
        // is set on the main thread, so without processEvents it would not change. Ending on a
        // status other than 3 fails the benchmark.
        model.allocContext(Session::sharedSession());
        model.doAPI("content.common.home", fnd::Value{{"page", 1}});
        while (model.context()->status() == 1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (model.context()->status() != 3) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Baseline: the same GET on the HTTP client alone (no request building, no parse queue).
void BM_SmallGetClientOnly(benchmark::State &state) {
    HttpClient client;
    client.setBaseURL(QUrl(g_server->baseUrl() + "/api/content/common/home"));
    for (auto _ : state) {
        bool done = false;
        // Both callbacks set done, so the wait ends on an error as well as on a reply. They
        // capture a local by reference, which holds because the pass does not end before one of
        // them has run.
        client.apiPath(QString(), fnd::Value{{"page", 1}}, fnd::Value(), fnd::Value(),
                       [&](const QByteArray &) { done = true; }, [&](const RequestError &) { done = true; }, 0);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ParseQueueTimeline200KB(benchmark::State &state) {
    const QString text = QString::fromUtf8(BenchReplies::timeline200KB());
    const int batch = 20;
    std::vector<std::unique_ptr<TimelineModel>> models;
    for (int i = 0; i < batch; ++i)
        models.push_back(std::make_unique<TimelineModel>());
    for (auto _ : state) {
        // The jobs hold references to the models and the text, so waitUntilIdle must come before
        // either goes away. It also puts the parsing, not just the queueing, inside the measured
        // time.
        for (auto &m : models)
            ParseQueue::async([&m, &text] {
                Session::sharedSession()->songAPI()->parseRetValue("content.weibo.recent_topics", m.get(), text);
            });
        ParseQueue::waitUntilIdle();
    }
    if (models.front()->posts != 500)
        state.SkipWithError("posts not read");
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * text.toUtf8().size());
    state.counters["replies/s"] = benchmark::Counter(double(state.iterations() * batch), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SmallGetWholePath)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SmallGetClientOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParseQueueTimeline200KB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    (void)kInstalled;
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    sv::dev::DevServer server;
    server.setJson("/api/content/common/home", R"({"result":{"ok":"1"}})");
    if (!server.start(0))
        return 1;
    // The benchmarks reach the server through this pointer and the environment variable, so both
    // are set before they run.
    g_server = &server;
    qputenv("SV_API_HOST", server.baseUrl().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both queues are emptied while the server, the temporary home and the application object
    // still exist; they are destroyed on return.
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    return 0;
}

#include "ApiBench.moc"
