// The render path of one device buffer: mic -> mixer -> convIn -> EQ -> convOut -> speaker,
// 512 frames, with the accompaniment read from a pool that a writer thread fills and the voice
// written to a pool that a reader thread empties, as during a recording (the rig of the real-time
// test). "period_fraction" is the cost of one buffer as a fraction of its 11.6 ms period.

#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioSession.h"
#include "ManualSoundDevice.h"
#include "RecordingRenderRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_RenderPath512(benchmark::State &state) {
    ManualSoundDevice::install();
    RecordingRenderRig rig(0.5);
    AudioNodeEx *eq = rig.graph().findNodeById("eq");
    for (std::uint32_t b = 0; b < 10; ++b) eq->setGain(float(b % 5) - 2.0f, b);   // every band active
    rig.graph().start();
    std::vector<float> in(512 * 2), out(512 * 2);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = float(std::sin(double(i) * 0.05) * 0.3);
    for (auto _ : state) {
        ManualSoundDevice::last->pump(in.data(), out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["period_fraction"] =
        benchmark::Counter(double(state.iterations()) * 512.0 / 44100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rig.stop();
    media::AudioSession::shared().reset();
}
BENCHMARK(BM_RenderPath512)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
