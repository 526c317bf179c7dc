// The local server's song library: importing a folder of 1,000 short songs (files per second),
// and the answer to a song search over 10,000 songs on loopback, with its median and 95th
// percentile in microseconds (the goal is under 5 ms). And the upload bank: what one block of an
// upload of 16,384 blocks costs, in microseconds (the same as a block of a small upload).
//
// The songs are links to one short file made by ffmpeg, under "singer - name" file names with a
// lyric beside each, in three category folders: the importer reads every one of them in full.

#include "BenchSmoke.h"
#include "DevServer.h"
#include "UploadBank.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

QString g_work;   // the benchmark's folder
QString g_tone;   // the one short song every library entry links to

const char *const kCategories[] = {"流行", "民谣", "经典"};

// A library of `count` songs under `root` (made once per size).
QString library(int count) {
    const QString root = g_work + QStringLiteral("/library%1").arg(count);
    if (QDir(root).exists())
        return root;
    for (int i = 0; i < count; ++i) {
        const QString dir = root + u'/' + QString::fromUtf8(kCategories[i % 3]);
        QDir().mkpath(dir);
        const QString stem = dir + QStringLiteral("/歌手%1 - 第%2首歌").arg(i % 997).arg(i);
        if (::link(QFile::encodeName(g_tone).constData(), QFile::encodeName(stem + QStringLiteral(".mp3")).constData()) != 0)
            std::abort();
        QFile lyric(stem + QStringLiteral(".lrcx"));
        if (!lyric.open(QIODevice::WriteOnly))
            std::abort();
        lyric.write("[00:00.50]<0,300>一<300,300>起\n[00:01.20]<0,400>唱<400,300>歌\n");
    }
    return root;
}

void BM_ImportThousandSongs(benchmark::State &state) {
    const int songs = int(benchsupport::sized(1000, 50));
    const QString root = library(songs);
    sv::dev::DevServer server;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh state each round: every song is new to it.
        const bool opened = server.setDataDir(g_work + QStringLiteral("/import-state%1").arg(round++));
        state.ResumeTiming();
        if (!opened || !server.setLibraryDir(root)) {
            state.SkipWithError("import failed");
            break;
        }
    }
    state.counters["files/s"] = benchmark::Counter(double(state.iterations()) * songs, benchmark::Counter::kIsRate);
}

void BM_SearchOverTenThousandSongs(benchmark::State &state) {
    static sv::dev::DevServer *server = [] {
        auto *s = new sv::dev::DevServer;
        if (!s->setDataDir(g_work + QStringLiteral("/search-state")) || !s->setLibraryDir(library(int(benchsupport::sized(10000, 200)))) || !s->start(0))
            std::abort();
        return s;
    }();
    httplib::Client client("127.0.0.1", server->port());
    client.set_keep_alive(true);
    std::vector<double> micros;
    int n = 0;
    for (auto _ : state) {
        // A singer's number: "歌手12" matches the ten songs of 歌手12 and those of 歌手120..129,
        // about a hundred of the 10,000; the first page of them comes back.
        const std::string path =
            "/api/content/search/song?rn=20&pn=0&song=" +
            QUrl::toPercentEncoding(QStringLiteral("歌手%1").arg(n++ % 997)).toStdString();
        const auto start = std::chrono::steady_clock::now();
        const auto res = client.Get(path);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!res || res->status != 200 || res->body.find("\"songs\"") == std::string::npos) {
            state.SkipWithError("search failed");
            break;
        }
    }
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[std::min(micros.size() - 1, micros.size() * 95 / 100)];
}

// Blocks of one upload of `range(0)` blocks, each a small block of its own (the bank's work, not
// the copying of bytes, is what grows with the count).
void BM_UploadBlock(benchmark::State &state) {
    const qint64 blocks = benchsupport::smoke() ? 16 : state.range(0);
    sv::dev::UploadBank bank(g_work + QStringLiteral("/bank%1").arg(blocks));
    QFile piece(g_work + QStringLiteral("/piece"));
    if (!piece.open(QIODevice::WriteOnly) || piece.write("abcd") != 4)
        std::abort();
    piece.close();
    sv::dev::DevServer::Request request;
    request.method = QStringLiteral("POST");
    sv::dev::DevServer::FilePart part;
    part.field = QStringLiteral("upfile");
    part.savedPath = piece.fileName();
    part.size = 4;
    request.files = {part};
    qint64 index = 0;
    for (auto _ : state) {
        request.form = {{"uid", "1"}, {"bzid", "1"}, {"fcid", "1"}, {"time", "1"}, {"blocks", QString::number(blocks)},
                        {"block", QString::number(index++ % (blocks - 1))}, {"block_size", "4"},
                        {"song_size", QString::number(blocks * 4)}};
        if (!bank.answerBlock(request).body.contains("\"bank\""))
            state.SkipWithError("block refused");
    }
}

BENCHMARK(BM_UploadBlock)->Arg(64)->Arg(16384)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_ImportThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SearchOverTenThousandSongs)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    g_work = work.path();
    g_tone = g_work + QStringLiteral("/tone.mp3");
    const QByteArray make = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i sine=frequency=440:duration=1 "
                            "-c:a libmp3lame -b:a 32k '" + QFile::encodeName(g_tone) + "'";
    if (std::system(make.constData()) != 0) {
        std::fprintf(stderr, "bench_devserver: ffmpeg is needed (scripts/setup)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
