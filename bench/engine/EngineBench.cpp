// Engine benchmarks: (1) one render pass of the mix path with the reverb on the voice and the
// equaliser on (mixer -> 8.24-to-float -> 10-band EQ -> float-to-8.24), as a fraction of the
// buffer's period; (2) the offline mix of a 4-minute take (accompaniment MP3 + IMA4 voice +
// reverb + EQ -> AAC 24 kHz) as a multiple of real time, beside the ffmpeg command line doing an
// equivalent mix (amix, an equaliser and aecho, AAC 24 kHz) in the same run.

#include "BenchSmoke.h"
#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioProcess.h"
#include "AudioUnit.h"
#include "Effect.h"
#include "EngineSong.h"
#include "Observable.h"
#include "SampleFormat.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Times the engine's live render pass and its offline mix, the latter against an ffmpeg process
// fed the same two files. For the live pass, a context holds two seconds of accompaniment and
// voice with one shared read position; the input callbacks copy from it during a render and the
// benchmark moves the position on afterwards. The offline pair share a temporary folder built on
// first use, and each leaves its latest time in a global. After the benchmarks have run, main
// compares those two times if both are set.
struct PassContext {
    std::vector<std::int32_t> acc[2], voice;
    std::shared_ptr<Effect> reverb;
    std::uint32_t pos = 0;
};

// Copies both channels from the shared position but leaves that position alone, so the voice
// callback reads the same stretch in the same pass. There is no bounds check here: the caller must
// keep pos + frames within the buffers.
int accInput(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
             media::AudioBufferList *data) {
    auto *c = static_cast<PassContext *>(ref);
    for (int ch = 0; ch < 2; ++ch) std::memcpy(data->buffers[ch].data, c->acc[ch].data() + c->pos, frames * 4);
    return 0;
}

// Spreads the mono voice over both channels, then runs the reverb in place on them. Because this
// happens inside the callback, the reverb's cost is part of the timed render.
int voiceInput(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
               media::AudioBufferList *data) {
    auto *c = static_cast<PassContext *>(ref);
    auto *l = static_cast<std::int32_t *>(data->buffers[0].data);
    auto *r = static_cast<std::int32_t *>(data->buffers[1].data);
    std::memcpy(l, c->voice.data() + c->pos, frames * 4);
    std::memcpy(r, l, frames * 4);
    c->reverb->process(l, r, l, r, frames);
    return 0;
}

// Accepts the graph's output and drops it, so storing the audio adds nothing to the measured pass.
int saver(void *, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t, media::AudioBufferList *) {
    return 0;
}

void BM_RenderPassReverbEQ(benchmark::State &state) {
    const std::uint32_t frames = std::uint32_t(state.range(0));
    PassContext ctx;
    // Two seconds at 44100 Hz, 88200 samples a channel.
    const std::size_t total = 44100 * 2;
    for (auto &a : ctx.acc) a.resize(total);
    ctx.voice.resize(total);
    for (std::size_t i = 0; i < total; ++i) {
        // In 8.24 fixed point 1.0 is 2^24 = 16777216, so an amplitude of 0.3 peaks near 5033164.
        ctx.acc[0][i] = ctx.acc[1][i] = std::int32_t(0.3 * std::sin(2 * M_PI * 220 * double(i) / 44100) * 16777216);
        ctx.voice[i] = std::int32_t(0.3 * std::sin(2 * M_PI * 1000 * double(i) / 44100) * 16777216);
    }
    // Must be set before the first render, since the voice callback uses it without a null check.
    ctx.reverb = Effect::createWithEffectName("reverb", 44100);
    ctx.reverb->setParam({{"roomsize", EffectParam::createWithFloat32(0.5f)}, {"wet", EffectParam::createWithFloat32(0.333f)},
                          {"dry", EffectParam::createWithFloat32(0.75f)}});
    auto graph = AudioGraphEx::initWithMixerEQSilence(engine::clientFormat(44100), {&accInput, &ctx}, {&voiceInput, &ctx},
                                                      {&saver, nullptr}, int(frames));
    AudioNodeEx *eq = graph->findNodeById("eq");
    const float gains[10] = {10, 18, 12, 8, 0, -3, 0, 2, 4, 0};
    for (unsigned b = 0; b < 10; ++b) eq->setGain(gains[b], b);
    // One buffer per channel, not interleaved. The list below keeps raw pointers into these
    // vectors, so they must not be resized while rendering.
    std::vector<std::int32_t> out[2] = {std::vector<std::int32_t>(frames), std::vector<std::int32_t>(frames)};
    media::AudioBufferList list;
    list.numberBuffers = 2;
    for (int c = 0; c < 2; ++c) {
        list.buffers[c].numberChannels = 1;
        list.buffers[c].dataByteSize = frames * 4;
        list.buffers[c].data = out[c].data();
    }
    media::AudioTimeStamp ts;
    ts.flags = media::kTimeStampSampleTimeValid;
    double seconds = 0;
    for (auto _ : state) {
        std::uint32_t flags = 0;
        // Only the render call lies between the two clock readings; moving the position and the
        // timestamp stays out of the fraction.
        const auto t0 = std::chrono::steady_clock::now();
        graph->rootNode()->unit()->render(&flags, &ts, 0, frames, &list);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ts.sampleTime += frames;
        // Wrapping at total - frames keeps the next read inside the buffers. With 256 frames the
        // modulus is 87944: position 87808 moves to 88064 and wraps to 120, and even the highest
        // position, 87943, ends its read at 88199 of 88200.
        ctx.pos = (ctx.pos + frames) % std::uint32_t(total - frames);
        benchmark::DoNotOptimize(out[0].data());
    }
    // For 256 frames the period is about 5.8 ms, so an average pass of 0.58 ms gives a fraction of
    // 0.1.
    const double period = double(frames) / 44100.0;
    state.counters["fraction_of_period"] = seconds / double(state.iterations()) / period;
}
BENCHMARK(BM_RenderPassReverbEQ)->Arg(256)->Arg(512);

// ---- the offline mix of a 4-minute take ---------------------------------------------------------

const double kTakeSeconds = double(benchsupport::sized(240, 10));
QTemporaryDir *g_dir = nullptr;
// Zero means that side has not been timed, for instance because a filter left it out.
double g_engineSeconds = 0, g_ffmpegSeconds = 0;

// Needs the folder to exist, so makeTake must run first.
std::string path(const char *name) { return (g_dir->path() + "/" + name).toStdString(); }

// Both mix benchmarks call this before their timing starts; whichever runs first pays for the
// encoding, and the other reuses the files.
void makeTake() {
    if (g_dir) return;
    g_dir = new QTemporaryDir;
    const QString d = QString::number(kTakeSeconds);
    QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                 "aevalsrc=0.3*sin(2*PI*110*t)+0.2*sin(2*PI*330*t)|0.3*sin(2*PI*165*t):s=44100:d=" + d,
                                 "-c:a", "libmp3lame", "-b:a", "192k", QString::fromStdString(path("acc.mp3"))});
    // The expression makes one channel with a moving pitch; -ac 2 turns it into a stereo file.
    QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                 "aevalsrc=0.4*sin(2*PI*(400+200*sin(2*PI*0.5*t))*t):s=44100:d=" + d, "-ac", "2",
                                 "-c:a", "adpcm_ima_qt", QString::fromStdString(path("record.caf"))});
}

class StatusWait : public QObject {};

void BM_OfflineMix4MinEngine(benchmark::State &state) {
    makeTake();
    for (auto _ : state) {
        AudioProcess p(44100);
        p.setVersion(4.0f);
        auto reverb = Effect::createWithEffectName("reverb", 44100);
        reverb->setParam({{"wet", EffectParam::createWithFloat32(0.333f)}, {"dry", EffectParam::createWithFloat32(0.75f)}});
        p.setEffect(1, reverb);
        p.enableEffect(1, true);
        p.attachAudio(0, std::make_shared<EngineSong>(path("acc.mp3")));
        p.attachAudio(1, std::make_shared<EngineSong>(path("record.caf")));
        p.setVolume(0, 0.5f);
        // Lets the queued setup finish before the clock starts, so opening the songs is not
        // charged to the mix.
        p.barrier();
        const auto t0 = std::chrono::steady_clock::now();
        p.saveAudio(path("mixer_tmp.aac"));
        p.barrier();   // the save graph exists once the request ran: set the EQ on both graphs
        // The same first four gains as the equalizer filters in the ffmpeg command.
        const float gains[4] = {10, 18, 12, 8};
        for (int b = 0; b < 4; ++b) p.setEQParam(b, gains[b]);
        while (p.status() != 7 && p.status() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_engineSeconds = s;
        state.SetIterationTime(s);
        // The wait ends on status 7 or 3, and only 7 counts as a finished mix.
        if (p.status() != 7) state.SkipWithError("offline mix failed");
    }
    state.counters["x_realtime"] = kTakeSeconds / g_engineSeconds;
}
BENCHMARK(BM_OfflineMix4MinEngine)->Iterations(benchsupport::sized(1))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OfflineMix4MinFfmpeg(benchmark::State &state) {
    makeTake();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The accompaniment is halved like the engine's track 0, and normalize=0 stops amix from
        // scaling its inputs down. The time includes starting the ffmpeg process.
        const int rc = QProcess::execute(
            "ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(path("acc.mp3")), "-i",
                       QString::fromStdString(path("record.caf")), "-filter_complex",
                       "[1:a]aecho=0.8:0.9:40|60:0.4|0.3[v];[0:a]volume=0.5[a];[a][v]amix=inputs=2:duration=shortest:"
                       "normalize=0,equalizer=f=32:t=o:w=1:g=10,equalizer=f=64:t=o:w=1:g=18,"
                       "equalizer=f=125:t=o:w=1:g=12,equalizer=f=250:t=o:w=1:g=8",
                       "-c:a", "aac", "-ar", "24000", "-ac", "2", "-f", "mp4", QString::fromStdString(path("ff.m4a"))});
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_ffmpegSeconds = s;
        state.SetIterationTime(s);
        if (rc != 0) state.SkipWithError("ffmpeg failed");
    }
    state.counters["x_realtime"] = kTakeSeconds / g_ffmpegSeconds;
}
BENCHMARK(BM_OfflineMix4MinFfmpeg)->Iterations(benchsupport::sized(1))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both times are divisors below. The last figure is above 1 when the engine is faster: 4 s
    // against 12 s gives 3.
    if (g_engineSeconds > 0 && g_ffmpegSeconds > 0)
        std::printf("offline mix of %.0f s: engine %.1f x real time, ffmpeg %.1f x real time, engine/ffmpeg speed %.2f\n",
                    kTakeSeconds, kTakeSeconds / g_engineSeconds, kTakeSeconds / g_ffmpegSeconds,
                    g_ffmpegSeconds / g_engineSeconds);
    benchmark::Shutdown();
    // Removes the temporary folder and its files; the pointer is still null if no mix benchmark
    // ran, which delete accepts.
    delete g_dir;
    return 0;
}
