// Downloads a 20 MB accompaniment from the local server through the song rows' item downloader
// (argument 0: the shell's own SongFileDownloads; 1: the play list's FileDownloadManager, which
// the app installs) and, in the same run, with curl; reports both speeds and their ratio.
#include "BenchSmoke.h"
#include "BenchMain.h"
#include "DevServer.h"
#include "FileDownloadManagerAdapter.h"
#include "ItemDownloads.h"
#include "ModelFactory.h"
#include "Song.h"
#include "SongFileDownloads.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// A multiple of 4, which the fill loop relies on: it copies four bytes at each step and has no
// case for a shorter tail.
constexpr qint64 kSize = 20ll * 1024 * 1024;

// Turns the two callbacks into the end of a wait: either one quits the loop, and only success sets
// `ok`, so a failure returns with `ok` still false. The callbacks must come after exec() has
// begun, as quit() has no effect on a loop that is not running.
struct Done : QObject, ItemDownloadListener {
    QEventLoop loop;
    bool ok = false;
    void downloadFinished(Song *) override {
        ok = true;
        loop.quit();
    }
    void downloadError(Song *) override { loop.quit(); }
};

void BM_DownloadAccompaniment(benchmark::State &state) {
    QTemporaryDir fixtures;
    QByteArray bytes(int(kSize), Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so results can be compared between runs.
    QRandomGenerator gen(19);
    for (int i = 0; i < bytes.size(); i += 4) {
        const quint32 v = gen.generate();
        memcpy(bytes.data() + i, &v, 4);
    }
    QFile f(fixtures.path() + "/big.mp3");
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // Closing flushes QFile's buffer, so the whole file is on disk before the server is asked for
    // it.
    f.close();
    sv::dev::DevServer server(fixtures.path());
    server.setRecording(false);
    server.start(0);
    const QString url = server.baseUrl() + "/big.mp3";

    double ours = 0, curl = 0;
    int runs = 0;
    for (auto _ : state) {
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("bench"));
        song->setPath(url);
        song->setSize(kSize);
        ItemDownloads *downloads = state.range(0) == 0 ? static_cast<ItemDownloads *>(&SongFileDownloads::shared())
                                                       : static_cast<ItemDownloads *>(&FileDownloadManagerAdapter::shared());
        // Done before the clock starts, so that a copy from an earlier pass neither replaces the
        // transfer nor adds its removal to the time.
        downloads->removeItem(*song);
        Done done;
        QElapsedTimer t;
        t.start();
        downloads->download(*song, &done, &done);
        done.loop.exec();
        ours += t.nsecsElapsed() / 1e9;
        if (!done.ok)
            state.SkipWithError("download failed");
        downloads->removeItem(*song);

        t.restart();
        // execute() blocks until curl exits, and the body goes to /dev/null, so curl's time holds
        // no disk write.
        QProcess::execute("curl", {"-s", "-o", "/dev/null", url});
        curl += t.nsecsElapsed() / 1e9;
        ++runs;
    }
    const double mb = kSize / (1024.0 * 1024.0);
    // Total megabytes over total seconds, not a mean of speeds: five passes of 20 MB in 2 s give
    // 50 MB/s.
    state.counters["ours_MBps"] = mb * runs / ours;
    state.counters["curl_MBps"] = mb * runs / curl;
    state.counters["ratio"] = curl / ours;   // above 1: faster than curl (its start-up included)
}
BENCHMARK(BM_DownloadAccompaniment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5));

}  // namespace

int main(int argc, char **argv) { return bench::runQtBenchmarks(argc, argv, SV_BUNDLE); }
