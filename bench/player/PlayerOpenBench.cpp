// Opening the player on a work: from the push of the player container (a post whose recording
// and counts come from the devserver on loopback) until its first frame is drawn offscreen at
// 320 x 568 points, scale 2. Each iteration opens the container in a fresh window; the median
// and 95th percentile are reported in milliseconds.

#include "BenchSmoke.h"
#include "ApiConfig.h"
#include "AudioSession.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "FileSoundDevice.h"
#include "ImagePreload.h"
#include "KBaseViewController.h"
#include "KNViewController.h"
#include "KPlayer.h"
#include "Paths.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerScreens.h"
#include "Session.h"
#include "View.h"
#include "WeiBo.h"
#include "Window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

QByteArray toneBytes() {
    const QString path = QDir::tempPath() + QStringLiteral("/sonvela-bench-player-open-tone.m4a");
    if (!QFile::exists(path)) {
        QProcess p;
        p.start("ffmpeg", {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=5",
                           "-c:a", "aac", path});
        p.waitForFinished(120000);
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// CPU time of the calling thread, in nanoseconds.
qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Draws the window's 320 x 568 points into `frame` at scale 2, as the screen shows them.
void drawFrame(ui::Window &window, QImage &frame) {
    QPainter p(&frame);
    window.graphicsScene()->render(&p, QRectF(0, 0, 640, 1136), QRectF(0, 0, 320, 568));
}

void BM_OpenPlayerToFirstFrame(benchmark::State &state) {
    sv::dev::DevServer server(QStringLiteral(SV_FIXTURES));
    server.start(0);
    server.setFile("/api/content/url/song", toneBytes(), "audio/mp4");
    qputenv("SV_API_HOST", server.baseUrl().toUtf8());
    ApiConfig::reload();
    Session::resetSharedSession();
    PlayerScreens::registerAll();
    // A started app: what the app does once after its launch, and the start's first turns.
    PlayerScreens::warmUp();
    QCoreApplication::processEvents();
    // A person's first tap comes long after the warm-up's reads and its turns on this thread are
    // done; without this the figure measures how far they got on a busy machine. (A tap before
    // they finish is covered by the player's warm-up tests: it takes what is ready and makes the
    // rest itself.)
    if (!qEnvironmentVariableIsSet("SV_PLAYER_OPEN_NO_WAIT")) {
        fnd::drainMainQueue();
        ui::finishPreloads();
    }
    QImage frame(640, 1136, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (auto _ : state) {
        auto post = RequestObj::makeShared<WeiBo>();
        post->setTid("1001");
        post->setFcid("501");
        post->setBzid("123");
        post->setUid("42");
        post->setNickname(QStringLiteral("歌手"));
        post->setSong_name(QStringLiteral("月亮代表我的心"));
        post->setReal_content(QStringLiteral("第一次唱"));
        PlayList::defaultPlayList()->replaceByObject(PlayItems::fromWeiBo(post));
        auto window = std::make_unique<ui::Window>();
        auto *root = new KBaseViewController;
        auto *nav = new KNViewController(root);
        window->setRootViewController(nav);
        ui::View::flushLayouts();
        // The tap lands on a screen that is already on display.
        drawFrame(*window, frame);

        QElapsedTimer t;
        t.start();
        const qint64 cpu0 = threadCpuNs();
        root->pushPlayerView();
        ui::View::flushLayouts();
        drawFrame(*window, frame);
        times.push_back(t.nsecsElapsed() / 1e6);
        cpuTimes.push_back((threadCpuNs() - cpu0) / 1e6);
        benchmark::DoNotOptimize(frame.constBits());

        state.PauseTiming();
        KPlayer::defaultPlayer()->stop();
        window.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // The first open after the start is the one that meets every cold cache.
    state.counters["first_ms"] = times.empty() ? 0 : times.front();
    // The main thread's own time on that open: what a busy machine does not inflate.
    state.counters["first_cpu_ms"] = cpuTimes.empty() ? 0 : cpuTimes.front();
    std::sort(cpuTimes.begin(), cpuTimes.end());
    state.counters["median_cpu_ms"] = cpuTimes[cpuTimes.size() / 2];
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, size_t(times.size() * 0.95))];
    server.stop();
}
BENCHMARK(BM_OpenPlayerToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(20));

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SV_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    if (qEnvironmentVariableIsEmpty("SONVELA_BUNDLE"))
        fnd::paths::setBundle(SV_BUNDLE);
    media::AudioSession::shared().setDeviceFactory(
        [] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice("", "", 1.0)); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
