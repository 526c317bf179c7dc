// The round trip through a real sound server at the engine's buffer settings: PortAudio plays a
// click into PulseAudio's null sink and listens on the sink's monitor (the microphone) until the
// click comes back; the time between is one iteration. The file-backed device has no way back
// from speaker to microphone: the engine sees its captured frames in the same callback that
// plays, so its figure is one buffer period, reported beside the measured one. The soak leaves
// monitoring running for minutes (SV_ROUNDTRIP_SOAK_MINUTES) and counts the gaps heard.
//
// The server's main thread runs real-time where the system grants it (server_realtime 1), as on
// a desktop set up for live audio: at normal priority a machine busy with builds holds it back,
// and with it the microphone's buffers, for tens of milliseconds, which no margin bridges.

#include "BenchSmoke.h"
#include "AudioSession.h"
#include "SoundDevice.h"
#include "PulseServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

sv::test::PulseServer *g_server = nullptr;

// The bridge from ALSA to the server pads a late input with silence and lets the output run
// ahead into its buffer, so stream frames are no clock for the way back: the callback stamps the
// wall clock when the click goes out and when it first comes back in.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ClickLoop {
    std::atomic<std::int64_t> frame{0};
    std::atomic<std::int64_t> clickAt{-1};   // set by the bench, played by the callback
    std::atomic<std::int64_t> sentNs{-1};
    std::atomic<std::int64_t> heardNs{-1};
    std::atomic<float> peak{0};   // the loudest input since the last click went out
    int inChannels = 0;           // as opened (the server may give one)
    int outChannels = 2;
    // How late the microphone's buffers came (past one buffer period after the one before): the
    // speaker is fed only from them, so a gap heard lines up with a buffer later than the
    // speaker's margin.
    std::int64_t lastNs = -1;              // the callback's own
    std::atomic<std::int64_t> longestWaitNs{0};
    std::atomic<std::int64_t> waitsOver5ms{0};
    std::atomic<std::int64_t> waitsOver10ms{0};
};

// The server's path (resampling, the sink's volume) lowers the click: anything clearly above
// the silence of a null sink counts.
constexpr float kHeard = 0.02f;
// A 46 ms burst: the bridge's silence padding can swallow a click of a few samples outright.
constexpr std::int64_t kClickFrames = 2048;

// Waits until the stream has played up to `frame` (or, when `untilHeard`, the click came back),
// with a wall-clock bound only against a stream that stopped altogether.
bool waitForFrame(const ClickLoop &loop, std::int64_t frame, bool untilHeard = true) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (loop.frame.load() < frame && std::chrono::steady_clock::now() < bound) {
        if (untilHeard && loop.heardNs.load() >= 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return loop.frame.load() >= frame;
}

void loopCallback(void *ref, const float *in, float *out, std::uint32_t frames) {
    auto *l = static_cast<ClickLoop *>(ref);
    const std::int64_t base = l->frame.load(std::memory_order_relaxed);
    const std::int64_t click = l->clickAt.load(std::memory_order_acquire);
    const std::int64_t now = nowNs();
    if (in && l->lastNs >= 0) {
        // Past the buffer's own period: a buffer that came this much late.
        const std::int64_t wait = now - l->lastNs - std::int64_t(frames * 1e9 / 44100);
        if (wait > l->longestWaitNs.load(std::memory_order_relaxed)) l->longestWaitNs.store(wait, std::memory_order_relaxed);
        if (wait > 5000000) l->waitsOver5ms.fetch_add(1, std::memory_order_relaxed);
        if (wait > 10000000) l->waitsOver10ms.fetch_add(1, std::memory_order_relaxed);
    }
    if (in) l->lastNs = now;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::int64_t f = base + i;
        const float v = click >= 0 && f >= click && f < click + kClickFrames ? 0.9f : 0.0f;
        if (f == click) l->sentNs.store(now + std::int64_t(i * 1e9 / 44100), std::memory_order_release);
        for (int c = 0; c < l->outChannels; ++c) out[l->outChannels * i + c] = v;
        if (in && l->inChannels > 0 && click >= 0 && f > click) {
            const float a = std::fabs(in[std::size_t(l->inChannels) * i]);
            if (a > l->peak.load(std::memory_order_relaxed)) l->peak.store(a, std::memory_order_relaxed);
            if (l->heardNs.load(std::memory_order_relaxed) < 0 && a > kHeard)
                l->heardNs.store(now + std::int64_t(i * 1e9 / 44100), std::memory_order_release);
        }
    }
    l->frame.store(base + frames, std::memory_order_release);
}

// The device the app would open (the server's own where it runs), opened at `frames` and
// running: null, with the reason given to `state`, when it cannot.
std::unique_ptr<media::SoundDevice> openLoop(benchmark::State &state, ClickLoop &loop, std::uint32_t frames) {
    if (!g_server || !g_server->ok()) {
        state.SkipWithError(("no sound server: " + (g_server ? g_server->error() : std::string("none"))).c_str());
        return nullptr;
    }
    media::SoundDeviceConfig config;
    config.sampleRate = 44100;
    config.framesPerBuffer = frames;
    std::unique_ptr<media::SoundDevice> device = media::AudioSession::shared().makeDevice();
    if (device->open(config, loopCallback, &loop) != 0 || device->start() != 0) {
        state.SkipWithError((device->name() + ": " + device->lastError()).c_str());
        return nullptr;
    }
    loop.inChannels = device->config().inputChannels;
    loop.outChannels = device->config().outputChannels;
    // A sound server on a busy machine can take seconds before the first callback: wait for half
    // a second of stream time, not of wall time, before the first click.
    if (!waitForFrame(loop, std::int64_t(config.sampleRate / 2), false)) {
        state.SkipWithError("the stream never started");
        return nullptr;
    }
    return device;
}

// One click out and back: the round trip in seconds, or a negative figure when it did not come
// back within five seconds of wall time. The tail dies away before it returns.
double clickRoundTrip(ClickLoop &loop) {
    loop.heardNs = -1;
    loop.sentNs = -1;
    loop.peak = 0;
    const std::int64_t click = loop.frame.load() + 4410;   // 100 ms ahead
    loop.clickAt = click;
    waitForFrame(loop, click + 1);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (loop.heardNs.load() < 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::int64_t heard = loop.heardNs.load(), sent = loop.sentNs.load();
    loop.clickAt = -1;
    waitForFrame(loop, loop.frame.load() + 44100 / 5, false);
    return heard < 0 || sent < 0 ? -1 : double(heard - sent) / 1e9;
}

void BM_RoundTripPulseAudio(benchmark::State &state) {
    ClickLoop loop;
    const std::uint32_t frames = std::uint32_t(state.range(0));
    const std::unique_ptr<media::SoundDevice> device = openLoop(state, loop, frames);
    if (!device) return;
    double worst = 0, sum = 0;
    int n = 0;
    const std::uint64_t underrunsAtStart = device->underruns();
    const std::int64_t framesAtStart = loop.frame.load();
    for (auto _ : state) {
        const double seconds = clickRoundTrip(loop);
        if (seconds < 0) {
            char why[128];
            std::snprintf(why, sizeof why, "the click never came back (loudest input %.4f, %d in, %d out)",
                          double(loop.peak.load()), loop.inChannels, loop.outChannels);
            state.SkipWithError(why);
            break;
        }
        state.SetIterationTime(seconds);
        sum += seconds * 1000;
        worst = std::max(worst, seconds * 1000);
        ++n;
    }
    const media::SoundDeviceLatency reported = device->latency();
    // Gaps heard while the clicks went round: the smallest buffer that counts none is the one
    // monitoring can use.
    const std::uint64_t underruns = device->underruns() - underrunsAtStart;
    const double playedSeconds = double(loop.frame.load() - framesAtStart) / 44100.0;
    device->stop();
    device->close();
    state.SetLabel(device->name());
    state.counters["buffer_frames"] = frames;
    state.counters["reported_ms"] = reported.roundTrip() * 1000;
    state.counters["mean_ms"] = n ? sum / n : 0;
    state.counters["worst_ms"] = worst;
    state.counters["underruns"] = double(underruns);
    state.counters["underruns_per_min"] = playedSeconds > 0 ? double(underruns) * 60 / playedSeconds : 0;
}

// How long the monitoring soak runs at each buffer size, in minutes of stream time.
double soakMinutes() {
    if (benchsupport::smoke()) return 1.0 / 60;
    const char *v = std::getenv("SV_ROUNDTRIP_SOAK_MINUTES");
    const double minutes = v ? std::atof(v) : 1.0;
    return minutes > 0 ? minutes : 1.0;
}

// Monitoring left running for minutes: every gap the speaker's stream plays is counted, and a
// click goes round every few seconds so a round trip that drifts after a gap shows. A busy
// machine makes an odd gap; what counts is whether the stream recovers from it, hence the gaps
// after the first as well. One iteration; its time is the stream time played.
void BM_RoundTripSoak(benchmark::State &state) {
    ClickLoop loop;
    const std::uint32_t frames = std::uint32_t(state.range(0));
    const std::unique_ptr<media::SoundDevice> device = openLoop(state, loop, frames);
    if (!device) return;
    const double minutes = soakMinutes();
    const std::uint64_t underrunsAtStart = device->underruns();
    const std::int64_t framesAtStart = loop.frame.load();
    const std::int64_t length = std::int64_t(minutes * 60 * 44100);
    const std::int64_t every = benchsupport::smoke() ? 44100 / 4 : 3 * 44100;   // stream frames between clicks
    double sum = 0, worst = 0, first = -1, last = -1;
    int clicks = 0, lost = 0;
    for (auto _ : state) {
        while (loop.frame.load() - framesAtStart < length) {
            const double seconds = clickRoundTrip(loop);
            if (seconds < 0) {
                ++lost;
            } else {
                const double ms = seconds * 1000;
                if (first < 0) first = ms;
                last = ms;
                sum += ms;
                worst = std::max(worst, ms);
                ++clicks;
            }
            if (!waitForFrame(loop, loop.frame.load() + every, false)) break;   // the stream stopped
        }
        state.SetIterationTime(double(loop.frame.load() - framesAtStart) / 44100.0);
    }
    const std::uint64_t underruns = device->underruns() - underrunsAtStart;
    const double playedMinutes = double(loop.frame.load() - framesAtStart) / 44100.0 / 60;
    device->stop();
    device->close();
    state.SetLabel(device->name());
    state.counters["buffer_frames"] = frames;
    state.counters["minutes"] = playedMinutes;
    state.counters["underruns"] = double(underruns);
    state.counters["underruns_after_first"] = underruns > 0 ? double(underruns - 1) : 0;
    state.counters["underruns_per_min"] = playedMinutes > 0 ? double(underruns) / playedMinutes : 0;
    state.counters["clicks"] = clicks;
    state.counters["clicks_lost"] = lost;
    state.counters["first_ms"] = first;
    state.counters["last_ms"] = last;
    state.counters["mean_ms"] = clicks ? sum / clicks : 0;
    state.counters["worst_ms"] = worst;
    // Set beside the gaps: what the speaker could not bridge.
    state.counters["mic_latest_ms"] = double(loop.longestWaitNs.load()) / 1e6;
    state.counters["mic_late_over_5ms"] = double(loop.waitsOver5ms.load());
    state.counters["mic_late_over_10ms"] = double(loop.waitsOver10ms.load());
    state.counters["server_realtime"] = g_server->realtimeMain() ? 1 : 0;
}

void BM_RoundTripFileDevice(benchmark::State &state) {
    // No loop to measure: the engine gets the file device's captured frames with the very
    // callback that plays, one buffer period.
    const std::uint32_t frames = media::AudioSession::shared().framesPerBuffer();
    const double ms = 1000.0 * frames / 44100.0;
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
    state.counters["buffer_frames"] = frames;
    state.counters["mean_ms"] = ms;
}

}  // namespace

BENCHMARK(BM_RoundTripPulseAudio)->ArgsProduct({benchsupport::args({64, 128, 256, 512}, 256)})->Iterations(benchsupport::sized(20))->UseManualTime()->Unit(benchmark::kMillisecond);
// A ten-minute soak: SV_ROUNDTRIP_SOAK_MINUTES=10 --benchmark_filter=Soak/64
BENCHMARK(BM_RoundTripSoak)->ArgsProduct({benchsupport::args({64, 128, 256}, 256)})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RoundTripFileDevice)->Iterations(benchsupport::sized(1))->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // The server first: ALSA reads its configuration once, at the first device opened.
    g_server = new sv::test::PulseServer(/*realtimeMain=*/true);
    if (!g_server->ok()) std::fprintf(stderr, "round trip: %s\n", g_server->error().c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_server;
    return 0;
}
