// The movie player: time from play to the first buffer handed to the sound device (a local file
// and the same file over loopback HTTP), CPU per second of 480x480 H.264 playback against
// `ffmpeg -re -i FILE -f null -` on the same file, and resident memory over a 10-minute work.
// The sound device is the file-backed one (it keeps real time); fixtures are made by ffmpeg.
// A smoke pass makes shorter fixtures of its own (the 480x480 clip plays for 2 s, not 10).

#include "BenchSmoke.h"
#include "AudioSession.h"
#include "DevServer.h"
#include "FileSoundDevice.h"
#include "MediaPlayer.h"
#include "MoviePlayer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

QString g_dir;

// The 480x480 clip's length: it plays in real time, twice.
const long kClipSeconds = benchsupport::sized(10, 2);

bool ffmpeg(const QStringList &args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

QString fixture(const QString &name) {
    if (g_dir.isEmpty()) {
        if (benchsupport::smoke()) {
            // Made afresh for the run: smoke runs in parallel never share a half-written file.
            static QTemporaryDir smokeDir;
            g_dir = smokeDir.path();
        } else {
            g_dir = QDir::tempPath() + QStringLiteral("/sonvela-bench-player");
        }
        QDir().mkpath(g_dir);
    }
    const QString path = g_dir + u'/' + name;
    if (QFile::exists(path)) return path;
    if (name == "clip480.mp4")
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=480x480:rate=20:duration=" + QString::number(kClipSeconds), "-f", "lavfi", "-i",
                "sine=frequency=440:duration=" + QString::number(kClipSeconds), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
    else if (name == "song.m4a")
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-c:a", "aac", path});
    else if (name == "work10min.m4a")
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=" + QString::number(benchsupport::sized(600, 20)), "-c:a", "aac", "-b:a", "128k", path});
    return path;
}

void useFileDevice(double speed) {
    media::AudioSession::shared().setDeviceFactory(
        [speed] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice("", "", speed)); });
}

template <class Done>
bool spin(Done done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// play() -> the first frames handed to the device: local file, then loopback HTTP.
void BM_FirstAudibleBuffer(benchmark::State &state) {
    useFileDevice(1.0);
    const QString path = fixture("song.m4a");
    sv::dev::DevServer server;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    if (state.range(0) == 1) {
        server.start();
        server.setFile("/song.m4a", f.readAll(), "audio/mp4");
    }
    const QString url = state.range(0) == 1 ? server.baseUrl() + "/song.m4a" : path;
    for (auto _ : state) {
        media::MoviePlayer p;
        const auto start = std::chrono::steady_clock::now();
        p.setContentURL(url);
        p.play();
        if (!spin([&] { return p.firstAudibleDelay() > 0; }, 10)) {
            state.SkipWithError("no sound");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        p.setContentURL(QString());
    }
    state.SetLabel(state.range(0) == 1 ? "loopback HTTP" : "local file");
}
BENCHMARK(BM_FirstAudibleBuffer)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(10));

// CPU seconds per second of playback, ours and ffmpeg's (-re: real time) on the same file.
void BM_PlaybackCpu480(benchmark::State &state) {
    useFileDevice(1.0);
    const QString path = fixture("clip480.mp4");
    for (auto _ : state) {
        const double before = cpuSeconds(RUSAGE_SELF);
        media::MoviePlayer p;
        p.setContentURL(path);
        p.play();
        int frames = 0;
        std::shared_ptr<const media::VideoFrame> last;
        spin(
            [&] {
                auto f = p.currentFrame();   // what the video view does on each refresh
                if (f && f != last) ++frames, last = f;
                QThread::msleep(8);
                return p.playbackState() == media::MoviePlayer::kStateStopped && p.currentPlaybackTime() > 1;
            },
            60);
        const double ours = (cpuSeconds(RUSAGE_SELF) - before) / double(kClipSeconds);
        const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
        QProcess ff;
        ff.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-re", "-i", path, "-f", "null", "-"});
        ff.waitForFinished(60000);
        const double theirs = (cpuSeconds(RUSAGE_CHILDREN) - childBefore) / double(kClipSeconds);
        state.counters["ours_cpu_per_s"] = ours;
        state.counters["ffmpeg_cpu_per_s"] = theirs;
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        state.counters["frames_shown"] = frames;
    }
}
BENCHMARK(BM_PlaybackCpu480)->Iterations(benchsupport::sized(1))->Unit(benchmark::kSecond);

// Resident memory while a 10-minute work plays (the device runs 30 times faster than real time).
void BM_TenMinuteWorkMemory(benchmark::State &state) {
    useFileDevice(30.0);
    const QString path = fixture("work10min.m4a");
    for (auto _ : state) {
        const double before = residentMB();
        media::MoviePlayer p;
        p.setContentURL(path);
        p.play();
        double peak = 0, atMinute1 = 0;
        spin(
            [&] {
                peak = std::max(peak, residentMB());
                if (atMinute1 == 0 && p.currentPlaybackTime() > 60) atMinute1 = residentMB();
                QThread::msleep(20);
                return p.playbackState() == media::MoviePlayer::kStateStopped && p.currentPlaybackTime() > 1;
            },
            120);
        state.counters["rss_before_MB"] = before;
        state.counters["rss_at_1min_MB"] = atMinute1;
        state.counters["rss_at_end_MB"] = residentMB();
        state.counters["rss_peak_MB"] = peak;
        state.counters["played_s"] = p.currentPlaybackTime();
    }
}
BENCHMARK(BM_TenMinuteWorkMemory)->Iterations(benchsupport::sized(1))->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
