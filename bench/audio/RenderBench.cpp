// The render path of one device buffer: mic -> mixer -> convIn -> EQ -> convOut -> speaker,
// 512 frames, with the accompaniment read from a pool that a writer thread fills and the voice
// written to a pool that a reader thread empties, as during a recording. "period_fraction" is
// the cost of one buffer as a fraction of its 11.6 ms period.

#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioProcessPool.h"
#include "AudioSession.h"
#include "SampleFormat.h"
#include "SoundDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

class BenchDevice : public media::SoundDevice {
public:
    static BenchDevice *last;
    int open(const media::SoundDeviceConfig &c, media::SoundDeviceCallback cb, void *ref) override {
        config_ = c;
        cb_ = cb;
        ref_ = ref;
        return 0;
    }
    int start() override { return 0; }
    int stop() override { return 0; }
    void close() override {}
    bool isRunning() const override { return true; }
    std::string name() const override { return "Bench"; }
    media::SoundDeviceConfig config() const override { return config_; }
    std::string lastError() const override { return {}; }
    void pump(const float *in, float *out, std::uint32_t frames) { cb_(ref_, in, out, frames); }

private:
    media::SoundDeviceConfig config_;
    media::SoundDeviceCallback cb_ = nullptr;
    void *ref_ = nullptr;
};
BenchDevice *BenchDevice::last = nullptr;

struct Player {
    AudioProcessPool preview{0.5};
    AudioProcessPool record{0.5};
    double phase = 0;

    static int accompaniment(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *, std::uint32_t bus,
                             std::uint32_t frames, media::AudioBufferList *io) {
        std::uint32_t got = 0;
        if (poolReadFrames(&static_cast<Player *>(ref)->preview, int(bus), frames, io, &got) != 0)
            *flags |= media::kRenderOutputIsSilence;
        return 0;
    }
    static int voice(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                     media::AudioBufferList *io) {
        std::uint32_t took = 0;
        poolWriteFrames(&static_cast<Player *>(ref)->record, 0, frames, io, &took);
        return 0;
    }
};

void BM_RenderPath512(benchmark::State &state) {
    media::AudioSession::shared().setDeviceFactory([] {
        auto d = std::make_unique<BenchDevice>();
        BenchDevice::last = d.get();
        return std::unique_ptr<media::SoundDevice>(std::move(d));
    });
    Player player;
    PoolCallback source;
    source.callbackRef = &player;
    source.transType = 1;
    source.getBusCount = [](void *) { return 1; };
    source.isOn = [](void *, int bus) { return bus == 0; };
    source.transData = [](void *ref, int, std::uint32_t *frames, media::AudioBufferList *list, std::int64_t *) {
        auto *p = static_cast<Player *>(ref);
        for (std::uint32_t i = 0; i < *frames; ++i, p->phase += 0.0627)
            static_cast<std::int32_t *>(list->buffers[0].data)[i] = static_cast<std::int32_t *>(list->buffers[1].data)[i] =
                std::int32_t(std::sin(p->phase) * 4e6);
        return 0;
    };
    PoolCallback sink;
    sink.callbackRef = &player;
    sink.transType = 0;
    sink.getBusCount = [](void *) { return 1; };
    sink.isOn = [](void *, int bus) { return bus == 0; };
    sink.transData = [](void *, int, std::uint32_t *, media::AudioBufferList *, std::int64_t *) { return 0; };
    player.preview.setCallback(source);
    player.record.setCallback(sink);
    player.preview.start();
    player.record.start();
    auto graph = AudioGraphEx::initWithMicMixerEQSpeaker(engine::clientFormat(44100), {&Player::accompaniment, &player},
                                                         {&Player::voice, &player});
    AudioNodeEx *eq = graph->findNodeById("eq");
    for (std::uint32_t b = 0; b < 10; ++b) eq->setGain(float(b % 5) - 2.0f, b);   // every band active
    graph->start();
    std::vector<float> in(512 * 2), out(512 * 2);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = float(std::sin(double(i) * 0.05) * 0.3);
    for (auto _ : state) {
        BenchDevice::last->pump(in.data(), out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["period_fraction"] =
        benchmark::Counter(double(state.iterations()) * 512.0 / 44100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    graph->stop();
    player.record.stop();
    player.preview.stop();
    media::AudioSession::shared().reset();
}
BENCHMARK(BM_RenderPath512)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
