// Audio files against the ffmpeg command line doing the same work in the same run:
// reading a 4-minute MP3 to the end, 100 seeks in it, and writing 4 minutes of AAC at 24 kHz.
// The fixtures are made once in a temporary folder by the ffmpeg command.

#include "BenchSmoke.h"
#include "AudioFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

std::string g_dir;

std::string path(const char *name) { return g_dir + "/" + name; }

bool sh(const std::string &cmd) { return std::system(cmd.c_str()) == 0; }

// Called at the top of each benchmark, before its timed loop, so making the fixtures is not timed.
// Only the first call does any work, as g_dir is empty until then, and files left by an earlier
// run are reused.
void makeFixtures() {
    if (!g_dir.empty()) return;
    // Smoke runs get a folder of their own: their song is 10 s long, and the exists checks below
    // would otherwise let a full run reuse it in place of the 240 s one.
    g_dir = (std::filesystem::temp_directory_path() / (benchsupport::smoke() ? "sonvela-bench-audio-smoke" : "sonvela-bench-audio")).string();
    std::filesystem::create_directories(g_dir);
    if (!std::filesystem::exists(path("song.mp3")))
        sh("ffmpeg -y -hide_banner -loglevel error -f lavfi -i \"aevalsrc=0.4*sin(2*PI*(220+20*sin(t))*t)|0.3*sin(2*PI*330*t):s=44100:d=" + std::to_string(benchsupport::sized(240, 10)) + "\" "
           "-c:a libmp3lame -b:a 128k " + path("song.mp3"));
    if (!std::filesystem::exists(path("song.raw")))
        sh("ffmpeg -y -hide_banner -loglevel error -i " + path("song.mp3") + " -f s16le -ac 2 -ar 44100 " + path("song.raw"));
}

// Two one-channel buffers of n 32-bit samples; for 4096 frames each is 16384 bytes. The list
// points into l and r, so the list of a copy would still point at the first object's samples.
struct Stereo {
    explicit Stereo(std::uint32_t n) : l(n), r(n) {
        list.numberBuffers = 2;
        list.buffers[0] = {1, n * 4, l.data()};
        list.buffers[1] = {1, n * 4, r.data()};
    }
    std::vector<std::int32_t> l, r;
    media::AudioBufferList list;
};

void BM_ReadMp3ToEnd(benchmark::State &state) {
    makeFixtures();
    Stereo buf(4096);
    for (auto _ : state) {
        std::unique_ptr<media::AudioFile> f;
        if (media::AudioFile::openURL(path("song.mp3"), &f)) state.SkipWithError("open failed");
        std::int64_t total = 0;
        for (;;) {
            // read takes the wanted frame count in n and leaves there the count it got, so n is
            // set again for each call; 0 ends the loop.
            std::uint32_t n = 4096;
            f->read(&n, &buf.list);
            if (!n) break;
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadMp3ToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(3));

void BM_FfmpegCliDecodeMp3(benchmark::State &state) {
    makeFixtures();
    for (auto _ : state) sh("ffmpeg -hide_banner -loglevel error -i " + path("song.mp3") + " -f null -");
}
BENCHMARK(BM_FfmpegCliDecodeMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(3));

// 100 seeks, each followed by a read of 4096 frames (the file is open already).
void BM_Mp3Seek100(benchmark::State &state) {
    makeFixtures();
    std::unique_ptr<media::AudioFile> f;
    if (media::AudioFile::openURL(path("song.mp3"), &f)) state.SkipWithError("open failed");
    Stereo buf(4096);
    // The fixed seed gives the same series of positions in each run, so results can be compared.
    std::mt19937 rng(7);
    // Stopping 5000 frames before the end leaves room for a full read of 4096 after the furthest
    // seek.
    std::uniform_int_distribution<std::int64_t> pick(0, f->fileLengthFrames() - 5000);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            f->seek(pick(rng));
            std::uint32_t n = 4096;
            f->read(&n, &buf.list);
        }
    }
}
BENCHMARK(BM_Mp3Seek100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(3));

// The command line: 100 runs of "seek and decode 0.1 s".
void BM_FfmpegCliSeek100(benchmark::State &state) {
    makeFixtures();
    std::mt19937 rng(7);
    // Start times stay at least 1 s short of the end (235 of 240 s, or 9 of 10), so there is 0.1 s
    // left to decode.
    std::uniform_real_distribution<double> pick(0, double(benchsupport::sized(235, 9)));
    for (auto _ : state)
        for (int i = 0; i < int(benchsupport::sized(100, 3)); ++i)
            sh("ffmpeg -hide_banner -loglevel error -ss " + std::to_string(pick(rng)) + " -i " + path("song.mp3") +
               " -t 0.1 -f null -");
}
BENCHMARK(BM_FfmpegCliSeek100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(1));

void BM_WriteAac24k4Min(benchmark::State &state) {
    makeFixtures();
    // 4 minutes of client-format audio in memory, written in 4096-frame chunks.
    const std::uint32_t frames = 44100 * std::uint32_t(benchsupport::sized(240, 10));
    std::vector<std::int32_t> l(frames), r(frames);
    // Both channels carry the same tone: 0.0627 radians a sample at 44100 samples a second is
    // about 440 Hz.
    for (std::uint32_t i = 0; i < frames; ++i) l[i] = r[i] = std::int32_t(4e6 * std::sin(i * 0.0627));
    for (auto _ : state) {
        std::unique_ptr<media::AudioFile> f;
        media::AudioFile::createWithURL(path("out.mp4"), media::AudioFile::kFileMPEG4,
                                        media::AudioStreamFormat::encoded(24000, media::kFormatAAC, 2), &f);
        // The samples are handed over at 44100 Hz while the file is 24000 Hz AAC, so conversion
        // and encoding belong to the measured work.
        f->setClientDataFormat(media::AudioStreamFormat::fixed824(44100));
        for (std::uint32_t at = 0; at < frames; at += 4096) {
            // The last chunk is shorter: 240 s is 10,584,000 frames, which makes 2583 full chunks
            // and one of 4032.
            std::uint32_t n = std::min<std::uint32_t>(4096, frames - at);
            media::AudioBufferList list;
            list.numberBuffers = 2;
            list.buffers[0] = {1, n * 4, l.data() + at};
            list.buffers[1] = {1, n * 4, r.data() + at};
            f->write(n, &list);
        }
        // Closing is timed too, since the command line it is compared with also finishes its file.
        f->close();
    }
}
BENCHMARK(BM_WriteAac24k4Min)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(3));

void BM_FfmpegCliWriteAac24k4Min(benchmark::State &state) {
    makeFixtures();
    for (auto _ : state)
        sh("ffmpeg -y -hide_banner -loglevel error -f s16le -ar 44100 -ac 2 -i " + path("song.raw") +
           " -c:a aac -ar 24000 -f mp4 " + path("cli.mp4"));
}
BENCHMARK(BM_FfmpegCliWriteAac24k4Min)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(3));

}  // namespace

BENCHMARK_MAIN();
