// The recording screen with its real engine on the file-backed sound device:
//  - from "record" (the count-down's end) to the first buffer the microphone captures;
//  - from "finish" on a 4-minute take to the preview page ready (the engine previewing);
//  - one 0.1 s tick of the preview page (lyric position, slider, labels) while the engine plays.
#include "BenchSmoke.h"
#include "Application.h"
#include "AudioSession.h"
#include "Button.h"
#include "DareVizozu.h"
#include "Dispatch.h"
#include "FileSoundDevice.h"
#include "ModelFactory.h"
#include "NavigationController.h"
#include "Paths.h"
#include "PlayerProtocol.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "ScrollBench.h"
#include "Scheduler.h"
#include "SecretStore.h"
#include "Session.h"
#include "Song.h"
#include "View.h"
#include "WavFile.h"
#include "Window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;
// Zero means that no buffer has come yet. The device callback writes it and the benchmark's loop
// polls it, so it is atomic in case the two run on different threads.
std::atomic<std::int64_t> g_firstCapture{0};   // steady-clock ns of the first buffer with input

// The file-backed device, noting when it first hands a captured buffer to the engine.
class StampedDevice : public media::SoundDevice {
public:
    StampedDevice(const std::string &mic, double speed) : inner_(mic, {}, speed) {}
    // The engine's callback and its pointer are kept before the inner device opens, because
    // forward() reads both and may be called as soon as that device runs. The inner device gets
    // this wrapper as its ref, not the engine's.
    int open(const media::SoundDeviceConfig &config, media::SoundDeviceCallback callback, void *ref) override {
        callback_ = callback;
        ref_ = ref;
        return inner_.open(config, &StampedDevice::forward, this);
    }
    int start() override { return inner_.start(); }
    int stop() override { return inner_.stop(); }
    void close() override { inner_.close(); }
    bool isRunning() const override { return inner_.isRunning(); }
    std::string name() const override { return inner_.name(); }
    media::SoundDeviceConfig config() const override { return inner_.config(); }
    std::string lastError() const override { return inner_.lastError(); }

private:
    // Static, since the device takes a plain function and a void pointer; `ref` is the wrapper
    // that open() passed in.
    static void forward(void *ref, const float *input, float *output, std::uint32_t frames) {
        auto *self = static_cast<StampedDevice *>(ref);
        // A null input carries no captured sound, so it sets no stamp, but the buffer still goes
        // on to the engine.
        if (input) {
            std::int64_t expected = 0;
            // Stores the time only while the value is still 0, so later buffers cannot move it:
            // after a stamp of 5000, a buffer at 6000 finds a non-zero value and leaves it alone.
            g_firstCapture.compare_exchange_strong(
                expected, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
        }
        // Called after the stamp, which keeps the engine's own work on this buffer out of the
        // measured time.
        self->callback_(self->ref_, input, output, frames);
    }
    media::FileSoundDevice inner_;
    media::SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
};

struct Env {
    QTemporaryDir home;
    QString acc4, acc30, mic;
    Env() {
        fnd::paths::setHome(home.path());
        SecretStore::useMemoryOnly(true);
        acc4 = home.path() + "/acc4.mp3";
        acc30 = home.path() + "/acc30.mp3";
        mic = home.path() + "/mic.wav";
        // The accompaniment must outlast the take recorded over it: 250 s for a take of 240 s, or
        // 15 s for 10 s in a smoke pass. QProcess::execute waits for ffmpeg to end, so the file is
        // written before a screen opens it.
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:sample_rate=44100:duration=" + QString::number(benchsupport::sized(250, 15)),
                                     "-ac", "2", acc4});
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:sample_rate=44100:duration=30",
                                     "-ac", "2", acc30});
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10",
                                     "-ac", "2", "-c:a", "pcm_s16le", mic});
        ui::Application::sharedApplication()->becomeActive();
        ui::View::setAnimationsInstant(true);
    }
};

// Built on the first call and then shared, so ffmpeg makes the three sound files once per run.
// Being static, it also outlives the device factories that hold a reference to it.
Env &env() {
    static Env e;
    return e;
}

// A screen on a stack in a window, on the given accompaniment, appeared (count-down running).
struct Opened {
    ui::Window window;
    ui::NavigationController *nav;
    RecordRoomViewControllerV5 *screen;
    explicit Opened(const QString &acc) {
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("123"));
        song->setName(QStringLiteral("bench"));
        song->setFileURL(QUrl::fromLocalFile(acc));
        nav = new ui::NavigationController(new ui::ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        screen = new RecordRoomViewControllerV5;
        screen->setSong(song);
        nav->pushViewController(screen, false);
        // Work that the push left on the main queue runs first; the screen's scheduled calls are
        // cancelled only after that.
        fnd::drainMainQueue();
        fnd::Scheduler::instance().cancelPrevious(screen);   // no count-down: the bench says when
    }
    // The engine gets up to 10 s to stop before its screen is deleted. The window is a member, so
    // it goes after this body, when the controllers and the objects awaiting deferred deletion are
    // already gone.
    ~Opened() {
        screen->m_dareVizozu()->stop();
        waitFor([&] { return screen->m_dareVizozu()->playerDelegate()->status() == PlayerProtocol::kStopped; }, 10);
        delete nav;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Polls `done` while running the main thread's events, without which queued work and timers
    // would not advance. The condition is tested before the deadline, so one that already holds
    // returns true at once, even with a limit of 0.
    static bool waitFor(const std::function<bool()> &done, double seconds) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > seconds * 1000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }
};

void BM_RecordToFirstCapturedBuffer(benchmark::State &state) {
    Env &e = env();
    media::AudioSession::shared().setDeviceFactory([&e] { return std::unique_ptr<media::SoundDevice>(new StampedDevice(e.mic.toStdString(), 1.0)); });
    for (auto _ : state) {
        Opened o(e.acc30);
        // As after the 3-second count-down: the accompaniment is attached.
        Opened::waitFor([&] { return o.screen->m_dareVizozu()->pendingEvent() == -1; }, 10);
        // Cleared for each iteration: an older stamp would make the exchange in forward() fail and
        // the wait below end immediately.
        g_firstCapture = 0;
        const auto t0 = Clock::now();
        o.screen->hidden321ImageViews(QStringLiteral("0"));   // the count-down's end: "record"
        if (!Opened::waitFor([] { return g_firstCapture.load() != 0; }, 10)) {
            state.SkipWithError("no buffer was captured");
            break;
        }
        // Both times are steady-clock nanoseconds, subtracted as integers before the division:
        // 5,030,000,000 less 5,000,000,000 gives 0.03 s, shown as 30 ms.
        const double seconds = double(g_firstCapture.load() - std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) / 1e9;
        state.SetIterationTime(seconds);
    }
}
// With manual time only the value given to SetIterationTime counts, so opening and tearing down
// the screen stay out of the figure.
BENCHMARK(BM_RecordToFirstCapturedBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(10));

void BM_FinishToPreviewPageOfAFourMinuteTake(benchmark::State &state) {
    Env &e = env();
    // As fast as the engine takes it: a 4-minute take in seconds.
    media::AudioSession::shared().setDeviceFactory([&e] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice(e.mic.toStdString(), {}, 0)); });
    for (auto _ : state) {
        Opened o(e.acc4);
        DareVizozu *engine = o.screen->m_dareVizozu();
        Opened::waitFor([&] { return engine->pendingEvent() == -1; }, 10);
        o.screen->hidden321ImageViews(QStringLiteral("0"));
        // Waits on the player's position, not on elapsed time, as the device runs unpaced here;
        // the 600 s limit is real time. Recording the take is not measured.
        if (!Opened::waitFor([&] { return engine->playerDelegate()->currentTime() >= double(benchsupport::sized(240, 10)); }, 600)) {
            state.SkipWithError("the take did not reach four minutes");
            break;
        }
        const auto t0 = Clock::now();
        o.screen->onButtonClick(o.screen->nib()->finishButton);
        // The page counts as ready only when all three hold: the screen is in preview, finishing
        // is over and the engine is playing.
        Opened::waitFor([&] {
            return o.screen->m_status() == RecordRoomViewControllerV5::kPreview && !o.screen->isFinishing() &&
                   engine->playerDelegate()->status() == PlayerProtocol::kPlaying;
        }, 120);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(BM_FinishToPreviewPageOfAFourMinuteTake)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(3));

void BM_PreviewTickWhileTheEngineMixes(benchmark::State &state) {
    Env &e = env();
    media::AudioSession::shared().setDeviceFactory([&e] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice(e.mic.toStdString(), {}, 1.0)); });
    Opened o(e.acc30);
    DareVizozu *engine = o.screen->m_dareVizozu();
    Opened::waitFor([&] { return engine->pendingEvent() == -1; }, 10);
    o.screen->hidden321ImageViews(QStringLiteral("0"));
    // Two seconds are recorded first, so that there is a take to preview.
    Opened::waitFor([&] { return engine->playerDelegate()->currentTime() >= 2; }, 30);
    o.screen->onButtonClick(o.screen->nib()->finishButton);
    Opened::waitFor([&] { return engine->playerDelegate()->status() == PlayerProtocol::kPlaying; }, 30);
    // The screen is opened once, outside the loop, and no events are processed between ticks, so
    // the figure is the cost of the direct call alone. The library chooses the number of
    // iterations.
    for (auto _ : state)
        o.screen->updateSchedule();
}
BENCHMARK(BM_PreviewTickWhileTheEngineMixes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    const int status = benchsupport::offscreenMain(argc, argv);
    // The engine's threads and the shared session outlive main: leave without running the
    // static destructors under them.
    std::fflush(nullptr);
    std::_Exit(status);
}
