// Listing a music folder of 2,000 audio files (short MP3s made by ffmpeg, in 20 subfolders):
//  - the time until the first row reaches the main thread;
//  - the time until the whole list is there.
// A smoke pass lists 40 files in the same 20 subfolders, once each way.
#include "BenchSmoke.h"
#include "MusicLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const long kFiles = benchsupport::sized(2000, 40);

const QString &folder() {
    static std::unique_ptr<QTemporaryDir> dir;
    static QString root;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        root = dir->path() + "/Music";
        QDir().mkpath(root);
        const QString seed = dir->path() + "/seed.mp3";
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-metadata",
                                     "title=Song", "-metadata", "artist=Singer", seed});
        for (long i = 0; i < kFiles; ++i) {
            const QString sub = QString("%1/album%2").arg(root).arg(i % 20);
            QDir().mkpath(sub);
            QFile::copy(seed, QString("%1/track%2.mp3").arg(sub).arg(i));
        }
    }
    return root;
}

// One query on the main thread's loop; `firstOnly` stops at the first batch.
double timeQuery(bool firstOnly, size_t *rows) {
    media::MusicLibrary library;
    bool first = false, done = false;
    size_t count = 0;
    QElapsedTimer t;
    t.start();
    library.query(folder(), [&](std::vector<media::MusicLibraryItem> items, bool finished) {
        count += items.size();
        first = first || count > 0;
        done = finished;
    });
    while (!(firstOnly ? first : done))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double seconds = t.nsecsElapsed() / 1e9;
    *rows = count;
    return seconds;
}

void BM_MusicFolderFirstRow(benchmark::State &state) {
    folder();
    size_t rows = 0;
    for (auto _ : state)
        state.SetIterationTime(timeQuery(true, &rows));
}
BENCHMARK(BM_MusicFolderFirstRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5));

void BM_MusicFolderFullList(benchmark::State &state) {
    folder();
    size_t rows = 0;
    for (auto _ : state)
        state.SetIterationTime(timeQuery(false, &rows));
    state.counters["rows"] = double(rows);
    state.counters["files_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MusicFolderFullList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(2));

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
