// Upload of a 20 MB recording to the local server over loopback: the resumable upload in
// 65536-byte blocks (map request, then one multipart request per block, each block streamed
// from its byte range of the file) against one plain multipart POST of the whole file on the
// same HTTP client. The counters give the throughput and the growth of the resident size, which
// stays flat for the blocks since no more than one block is in memory at a time.

#include "BenchSmoke.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "HttpClient.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "ParseQueue.h"
#include "Paths.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "UploadBank.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const qint64 kSize = benchsupport::sized(20, 1) * 1024ll * 1024;
sv::dev::DevServer *g_server = nullptr;
QString g_file;
QString g_banks;

// Resident size in kB ("VmRSS") or its peak ("VmHWM").
qint64 procStatus(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void waitFor(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_BlockUpload20MB(benchmark::State &state) {
    const qint64 rssBefore = procStatus("VmRSS:");
    const qint64 peakBefore = procStatus("VmHWM:");
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh bank each run, so every block travels.
        sv::dev::UploadBank bank(g_banks + QStringLiteral("/run%1").arg(run++));
        bank.install(*g_server);
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("1"));
        song->setFileURL(QUrl::fromLocalFile(g_file));
        song->allocContext(Session::sharedSession());
        state.ResumeTiming();
        song->upload(Session::sharedSession(), QStringLiteral("bench"));
        waitFor([&] { return song->context()->status() == 3 || song->context()->status() == 4; });
        if (song->context()->status() != 3) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["rss_growth_MB"] = double(procStatus("VmRSS:") - rssBefore) / 1024.0;
    state.counters["peak_growth_MB"] = double(procStatus("VmHWM:") - peakBefore) / 1024.0;
}

void BM_PlainMultipart20MB(benchmark::State &state) {
    const qint64 rssBefore = procStatus("VmRSS:");
    const qint64 peakBefore = procStatus("VmHWM:");
    HttpClient client;
    client.setBaseURL(QUrl(g_server->baseUrl() + QStringLiteral("/plain")));
    for (auto _ : state) {
        bool done = false, ok = false;
        fnd::Value part = fnd::Value::dictionary();
        part.set("key", "upfile");
        part.set("filename", "rec.mp4");
        part.set("data", g_file);
        client.apiPath(QString(), fnd::Value(), fnd::Value{{"bzid", "1"}}, fnd::Value(fnd::ValueArray{part}),
                       [&](const QByteArray &) { done = ok = true; }, [&](const RequestError &) { done = true; }, 60);
        waitFor([&] { return done; });
        if (!ok) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["rss_growth_MB"] = double(procStatus("VmRSS:") - rssBefore) / 1024.0;
    state.counters["peak_growth_MB"] = double(procStatus("VmHWM:") - peakBefore) / 1024.0;
}

BENCHMARK(BM_BlockUpload20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(3));
BENCHMARK(BM_PlainMultipart20MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(3));

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    sv::dev::DevServer server;
    server.setRecording(false);
    server.setJson(QStringLiteral("/plain"), R"({"result":"ok"})");
    if (!server.start(0))
        return 1;
    g_server = &server;
    qputenv("SV_API_HOST", server.baseUrl().toUtf8());
    g_banks = home.path() + QStringLiteral("/banks");
    g_file = ModelSession::path(4, QStringLiteral("bench.mp4"));
    {
        QFile f(g_file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((i * 31) & 0xff);
        for (qint64 n = 0; n < kSize; n += chunk.size())
            f.write(chunk);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    return 0;
}
