// How far a take's voice lands from the beat, through a real sound server, per buffer size: the
// device is calibrated (a click out, its return counted in frames), a take of a click
// accompaniment is recorded with the sink's monitor as the microphone, and the saved mix is read
// back. Counters: the alignment error (mean and worst over the clicks, in ms, goal within 1 ms),
// the round trip PortAudio reports and the one measured (0 and calibrated 0 when the calibration
// could not measure: the take then uses PortAudio's figure). The wall-clock round trip is
// bench_roundtrip's.

#include "AudioSession.h"
#include "BenchSmoke.h"
#include "ClickTake.h"
#include "SoundDevice.h"
#include "PulseServer.h"
#include "SoundCalibration.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

sv::test::PulseServer *g_server = nullptr;

void BM_AlignmentPulseAudio(benchmark::State &state) {
    if (!g_server || !g_server->ok()) {
        state.SkipWithError(("no sound server: " + (g_server ? g_server->error() : std::string("none"))).c_str());
        return;
    }
    const auto frames = std::uint32_t(state.range(0));
    media::AudioSession &session = media::AudioSession::shared();
    session.setPreferredIOBufferDuration(double(frames) / clicktake::kRate);
    media::SoundCalibration::Result cal;
    {
        const std::unique_ptr<media::SoundDevice> device = session.makeDevice();   // as the app opens it
        cal = media::SoundCalibration::measure(*device, clicktake::kRate, frames);
    }
    // A calibration that could not measure leaves the device's own figure in use, as in the app.
    if (cal.status != media::SoundCalibration::kCalibrated) std::fprintf(stderr, "calibration: %s\n", cal.error.c_str());
    media::SoundCalibration::store(cal);
    const std::string dir = (std::filesystem::temp_directory_path() / ("sv-align-" + std::to_string(frames))).string();
    std::filesystem::create_directories(dir);
    const std::string acc = dir + "/acc.wav";
    const double seconds = benchsupport::smoke() ? 1.5 : 4.0;
    clicktake::writeClicks(acc, seconds);
    double sum = 0, worst = 0;
    int n = 0;
    for (auto _ : state) {
        const clicktake::Take t = clicktake::recordAndMeasure(acc, dir, seconds);
        if (!t.ok) {
            state.SkipWithError(t.error.c_str());
            break;
        }
        for (int l : t.mixLags) {
            const double ms = 1000.0 * std::abs(l) / clicktake::kRate;
            sum += ms;
            worst = std::max(worst, ms);
            ++n;
        }
        state.SetIterationTime(n ? sum / n / 1000.0 : 0);
    }
    std::filesystem::remove_all(dir);
    state.counters["buffer_frames"] = frames;
    state.counters["error_mean_ms"] = n ? sum / n : 0;
    state.counters["error_worst_ms"] = worst;
    state.counters["reported_rt_ms"] = cal.reported * 1000;
    state.counters["measured_rt_ms"] = cal.roundTrip * 1000;
    state.counters["calibrated"] = cal.status == media::SoundCalibration::kCalibrated ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_AlignmentPulseAudio)
    ->ArgsProduct({benchsupport::args({64, 128, 256, 512}, 256)})
    ->Iterations(benchsupport::sized(3))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The server first: ALSA reads its configuration once, at the first device opened.
    g_server = new sv::test::PulseServer;
    if (!g_server->ok()) std::fprintf(stderr, "alignment: %s\n", g_server->error().c_str());
    sv::test::installTestHome();   // the calibration goes to a settings file of its own
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sv::test::removeHome();
    delete g_server;
    return 0;
}
