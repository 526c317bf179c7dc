/*
 * Measures how many frames a burst takes from speaker to microphone, and keeps the figure in the
 * user's settings. The measuring thread and the device's callback share one Loop: measure()
 * schedules a click at a stream frame, the callback plays it and records the frame at which the
 * input first gets loud, and measure() waits on the frame counter. Three lags that agree give one
 * round trip. The background run chains device, measurement and store on its own thread, and a
 * later lookup hands the figure back only if the buffer size, and the device's own latency where
 * it gives one, still match.
 */
#include "SoundCalibration.h"

#include "AudioSession.h"
#include "SoundDevice.h"
#include "UserDefaults.h"
#include "Value.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace media {

namespace {

constexpr float kHeard = 0.02f;           // anything clearly above a quiet input
// At 48 kHz this is about 43 ms, well within the fifth of a second left between clicks.
constexpr std::int64_t kClickFrames = 2048;   // a burst: a bridge padding late input with silence can swallow a few samples

// Shared by the measuring thread and the callback. The atomics cross while the stream runs; the
// channel counts are plain because measure() writes them after open() and before start().
struct Loop {
    std::atomic<std::int64_t> frame{0};
    std::atomic<std::int64_t> clickAt{-1};
    std::atomic<std::int64_t> heardAt{-1};
    int inChannels = 0;
    int outChannels = 0;
};

// Plays and listens in one pass, so both sides count in the same frames. With base 1000 and a
// click at 1100, output turns to 0.9 at i = 100 of this buffer.
void loopCallback(void *ref, const float *in, float *out, std::uint32_t frames) {
    auto *l = static_cast<Loop *>(ref);
    const std::int64_t base = l->frame.load(std::memory_order_relaxed);
    const std::int64_t click = l->clickAt.load(std::memory_order_acquire);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::int64_t f = base + i;
        const float v = click >= 0 && f >= click && f < click + kClickFrames ? 0.9f : 0.0f;
        for (int c = 0; c < l->outChannels; ++c) out[std::size_t(l->outChannels) * i + c] = v;
        // Searches the first input channel only, and nothing before the click frame, so earlier
        // noise cannot count. The first loud sample wins, because heardAt then stays set until
        // measure() clears it.
        if (in && l->inChannels > 0 && click >= 0 && f >= click && l->heardAt.load(std::memory_order_relaxed) < 0 &&
            std::fabs(in[std::size_t(l->inChannels) * i]) > kHeard)
            l->heardAt.store(f, std::memory_order_release);
    }
    // Published after the whole buffer is searched: a waiter that sees frame F knows that every
    // frame before F has been looked at.
    l->frame.store(base + frames, std::memory_order_release);
}

// Waits until the stream reached `frame` or `stopWhen` holds; false when the stream stalled (no
// frame for seconds: a device that died is not waited on for ever).
template <typename Done>
bool waitForStream(const Loop &loop, std::int64_t frame, Done stopWhen) {
    // The limit is counted in stream frames, so a slow stream gets more real time; the steady
    // clock only detects a standstill. True also covers reaching the frame without stopWhen
    // holding, so the caller must check heardAt itself.
    std::int64_t last = loop.frame.load();
    auto lastMove = std::chrono::steady_clock::now();
    while (loop.frame.load() < frame && !stopWhen()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::int64_t now = loop.frame.load();
        if (now != last) {
            last = now;
            lastMove = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastMove > std::chrono::seconds(5)) {
            return false;
        }
    }
    return true;
}

QString key(const std::string &device) { return QString::fromStdString(device); }

}  // namespace

double SoundCalibration::storedRoundTrip(const std::string &device, std::uint32_t framesPerBuffer, double reported) {
    fnd::UserDefaults &defaults = fnd::UserDefaults::standard();
    const QString settingsKey = QString::fromLatin1(kSettingsKey);
    const fnd::Value all = defaults.dictionaryForKey(settingsKey);
    const fnd::Value &entry = all.value(key(device));
    if (!entry.isDictionary() || !entry.value(QStringLiteral("calibrated")).toBool()) return -1;
    // A missing buffer size reads as -1, which no unsigned size can equal, so such an entry is
    // refused.
    if (entry.value(QStringLiteral("framesPerBuffer")).toInt64(-1) != std::int64_t(framesPerBuffer)) return -1;
    const double seconds = entry.value(QStringLiteral("roundTrip")).toDouble(-1);
    if (seconds < 0 || seconds >= 2.0) return -1;   // a stored figure out of reason is none
    if (reported < 0) return seconds;
    const fnd::Value &stored = entry.value(QStringLiteral("reported"));
    if (stored.isNull()) {
        // Stored before the device's figure was kept: never to be checked, so marked for good.
        fnd::Value stale = entry;
        stale.set(QStringLiteral("calibrated"), false);
        // All devices share one settings key, so the full dictionary is written back to keep the
        // other entries.
        fnd::Value updated = all;
        updated.set(key(device), stale);
        defaults.setObject(updated, settingsKey);
        return -1;
    }
    // With 0.0210 stored, a device now reporting 0.0215 keeps its calibration, while 0.0230 is 2
    // ms away and answers -1.
    const double then = stored.toDouble(-1);
    return then < 0 || std::fabs(then - reported) > kReportedTolerance ? -1 : seconds;
}

void SoundCalibration::store(const Result &result) {
    // A run that got no device has no name to file the result under.
    if (result.device.empty()) return;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standard();
    fnd::Value all = defaults.dictionaryForKey(QString::fromLatin1(kSettingsKey));
    if (!all.isDictionary()) all = fnd::Value::dictionary();
    // The entry is built anew, so a failed run also drops the figures of an earlier good one.
    fnd::Value entry = fnd::Value::dictionary();
    entry.set(QStringLiteral("calibrated"), result.status == kCalibrated);
    if (result.status == kCalibrated) {
        entry.set(QStringLiteral("roundTrip"), result.roundTrip);
        entry.set(QStringLiteral("framesPerBuffer"), static_cast<long long>(result.framesPerBuffer));
        // -1 when the device gave no figure: the entry then still tells itself from an older one.
        entry.set(QStringLiteral("reported"), result.reported >= 0 ? result.reported : -1.0);
    }
    all.set(key(result.device), entry);
    defaults.setObject(all, QString::fromLatin1(kSettingsKey));
    defaults.setObject(fnd::Value(key(result.device)), QString::fromLatin1(kLastDeviceKey));
}

std::string SoundCalibration::lastDevice() {
    return fnd::UserDefaults::standard().stringForKey(QString::fromLatin1(kLastDeviceKey)).toStdString();
}

SoundCalibration::Result SoundCalibration::measure(SoundDevice &device, double sampleRate,
                                                   std::uint32_t framesPerBuffer, const Progress &progress) {
    // Five steps: the device open and settled, each click back, the end.
    const auto step = [&progress](int done) {
        if (progress) progress(done / 5.0);
    };
    Result r;
    r.framesPerBuffer = framesPerBuffer;
    SoundDeviceConfig config;
    config.sampleRate = sampleRate;
    config.framesPerBuffer = framesPerBuffer;
    Loop loop;
    // Until the stream has started, each early return leaves the status at kNoDevice.
    if (device.open(config, &loopCallback, &loop) != 0) {
        r.device = device.name();
        r.error = "the device did not open: " + device.lastError();
        return r;
    }
    r.device = device.name();
    const SoundDeviceLatency reported = device.latency();
    if (reported.known) r.reported = reported.roundTrip();
    // Taken from what was opened, which may differ from the request; the callback strides through
    // its buffers by these counts.
    loop.inChannels = device.config().inputChannels;
    loop.outChannels = device.config().outputChannels;
    if (loop.inChannels <= 0 || loop.outChannels <= 0) {
        device.close();
        r.error = "the device has no microphone or no speaker";
        return r;
    }
    if (device.start() != 0) {
        r.error = "the device did not start: " + device.lastError();
        device.close();
        return r;
    }
    r.status = kNoReturn;
    const std::int64_t second = std::int64_t(std::lround(sampleRate));
    std::vector<std::int64_t> lags;
    bool alive = waitForStream(loop, second / 2, [] { return false; });   // a server settles first
    step(1);
    for (int click = 0; click < 3 && alive; ++click) {
        // Cleared before the click is scheduled; a value left from the previous click would end
        // the wait at once.
        loop.heardAt = -1;
        // A tenth of a second ahead, so the callback has not yet passed the frame. At 48 kHz with
        // the stream at 100000, the click goes out at 104800; heard at 106000, its lag is 1200
        // frames.
        const std::int64_t at = loop.frame.load() + second / 10;
        loop.clickAt.store(at, std::memory_order_release);
        alive = waitForStream(loop, at + second, [&] { return loop.heardAt.load() >= 0; });
        const std::int64_t heard = loop.heardAt.load();
        loop.clickAt.store(-1, std::memory_order_release);
        if (heard < 0) break;
        lags.push_back(heard - at);
        step(2 + click);
        // The burst and its echo die away before the next one.
        alive = waitForStream(loop, loop.frame.load() + second / 5, [] { return false; });
    }
    // The callback holds a pointer to the local loop, so the stream must have stopped before this
    // function returns.
    device.stop();
    device.close();
    step(5);
    if (lags.size() < 3) {
        r.error = alive ? "the click never came back" : "the stream stopped";
        return r;
    }
    std::sort(lags.begin(), lags.end());
    // At 48 kHz the spread may be 48 frames. Lags of 1190, 1200 and 1230 pass, and the middle one
    // gives 1200 / 48000 = 0.025 s; 1150 to 1250 is unstable.
    if (double(lags.back() - lags.front()) > sampleRate / 1000) {
        r.status = kUnstable;
        r.error = "the clicks came back " + std::to_string(lags.front()) + " to " + std::to_string(lags.back()) +
                  " frames late";
        return r;
    }
    r.status = kCalibrated;
    r.roundTrip = double(lags[1]) / sampleRate;
    return r;
}

void SoundCalibration::calibrateInBackground(std::function<void(const Result &)> done, Progress progress) {
    AudioSession &session = AudioSession::shared();
    const double rate = session.currentSampleRate();
    const std::uint32_t frames = session.framesPerBuffer();
    // Everything is captured by value, because the thread is detached and may outlive the caller's
    // frame.
    std::thread([rate, frames, done = std::move(done), progress = std::move(progress)] {
        // Made here: finding out whether a sound server answers may take a second.
        const std::unique_ptr<SoundDevice> device = AudioSession::shared().makeDevice();
        Result r;
        if (device) r = measure(*device, rate, frames, progress);
        else r.error = "no sound device";
        // Stored before done runs, so the callback can already read the new entry from the
        // settings.
        store(r);
        if (done) done(r);
    }).detach();
}

}  // namespace media
