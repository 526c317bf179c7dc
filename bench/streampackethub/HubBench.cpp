// bench_streampackethub: CPU of 60 s of each live pair through the hub against the ffmpeg tool
// doing the same work (-f null, one thread), the hub's cost per packet pushed or pulled, and the
// resident memory over ten minutes of published media.
#include "BenchSmoke.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "StreamStub.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The benchmarks drive StreamPacketHub through pairs of Sink stubs attached under one key: packets
// pushed into the in stub come out of the out stub by deliver or by pull. Pictures and sound are
// synthesized, wrapped by packetOf, and timed with the process's CPU clock around the push and
// pull loops alone. The comparison runs ffmpeg as a child on files in kDir, so those files must be
// written and closed before it starts. The big benchmark is a chain: publish leaves the raw inputs
// on disk and the encoded output in its sinks, and the playback half is built from that output.
extern char **environ;

using namespace app_rtmpclient;

namespace {

// Serves as either end of a pair. The sinks are local variables that live until their scope ends,
// and the retain() in the constructor has no matching release here.
class Sink : public StreamStub {
public:
    explicit Sink(const StreamParam &p) : param(p) { retain(); }
    void getParam(StreamParam &p) override { p = param; }
    // The comma joins both appends under the one if, so kept[i] and headers[i] describe the same
    // packet; playback relies on that. The bytes are copied because the packet belongs to someone
    // else. A packet without data is counted but not kept.
    bool deliver(StreamAVPacket *packet) override {
        if (keep && packet->data())
            kept.emplace_back(packet->data()->data(0), packet->data()->data(0) + packet->data()->size(0)),
                headers.push_back(packet->isHeader());
        ++count;
        return true;
    }
    StreamParam param;
    // Off by default, so a long run stores no output of its own; the memory benchmark depends on
    // that.
    bool keep = false;
    long count = 0;
    std::vector<std::vector<uint8_t>> kept;
    std::vector<bool> headers;
};

StreamParam param(int32_t type, int rate, int channels, int width, int height, int fps, int bitRate = 0) {
    StreamParam p;
    p.type = type;
    p.sampleRate = rate;
    p.channels = channels;
    p.bitsPerSample = 16;
    p.sampleFormat = 1;
    p.width = width;
    p.height = height;
    p.frameRate = fps;
    p.bitRate = bitRate;
    return p;
}

// The caller owns the packet and deletes it. The bytes are copied, so the source vector may go at
// once. The local reference to the buffer is released only after setData has handed it to the
// packet. pts and dts are equal, as no frames are reordered here.
StreamAVPacket *packetOf(int32_t type, const uint8_t *bytes, std::size_t size, double pts) {
    auto *p = new StreamAVPacket(type);
    auto *d = StreamAVPacket::AVData::alloc();
    d->init(1, int32_t(size));
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (size)
        std::memcpy(d->data(0), bytes, size);
    p->setData(d, false);
    d->release();
    p->setPts(pts);
    p->setDts(pts);
    return p;
}

// Counts every thread of this process but neither sleep nor child processes, so ffmpeg's work
// stays out of the hub's figures.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds the ffmpeg tool takes for `args`.
double ffmpegSeconds(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-v", "error", "-nostdin", "-threads", "1"});
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // RUSAGE_CHILDREN is a running total over the children already waited for. Hence the
    // difference of two readings, and the second one must come after waitpid, or this run would be
    // missing from it.
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
}

// mkdtemp writes the final name into its argument, so the template is a writable array and not a
// literal. This runs before main, so the folder is there for every benchmark.
const std::string kDir = [] {
    char tmpl[] = "/tmp/sv_hubbench_XXXXXX";
    return std::string(mkdtemp(tmpl));
}();

// NV12: 480 x 360 = 172,800 luma bytes, then half as many of chroma, 259,200 in all. The diagonal
// gradient moves by 4 levels a picture, so the encoder has motion to work on; the mask wraps it,
// and the luma repeats after 64 pictures.
std::vector<uint8_t> picture(int n) {
    const int w = 480, h = 360;
    std::vector<uint8_t> p(std::size_t(w) * h * 3 / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[std::size_t(y) * w + x] = uint8_t((x + y + n * 4) & 0xFF);
    for (std::size_t i = std::size_t(w) * h; i < p.size(); ++i)
        p[i] = uint8_t(128 + ((i + std::size_t(n)) & 15));
    return p;
}

// Interleaved stereo with the same sample on both channels. The offset is the position in the
// whole tone, so consecutive blocks join without a jump in phase.
std::vector<int16_t> sound(int frames, int64_t offset) {
    std::vector<int16_t> s(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        s[2 * std::size_t(i)] = s[2 * std::size_t(i) + 1] =
            int16_t(12000 * std::sin(2 * M_PI * 440 * double(offset + i) / 44100));
    return s;
}

// Picture `n` into the camera's stub and, every other picture, 100 ms of sound into the mix's;
// written to the files as well when given.
void pushMedia(StreamStub &cam, StreamStub &mix, int n, std::ofstream *nv12, std::ofstream *pcm) {
    const std::vector<uint8_t> pic = picture(n);
    if (nv12)
        nv12->write(reinterpret_cast<const char *>(pic.data()), std::streamsize(pic.size()));
    StreamAVPacket *p = packetOf(kTypeNV12, pic.data(), pic.size(), n * 50.0);
    cam.push(p);
    delete p;
    if (n % 2 != 0)
        return;
    // n / 2 is the number of the sound block. Picture 4 brings block 2, which starts at sample
    // 8820, or 200 ms, the same time as the picture's 4 * 50 ms.
    const std::vector<int16_t> s = sound(4410, int64_t(n / 2) * 4410);
    if (pcm)
        pcm->write(reinterpret_cast<const char *>(s.data()), std::streamsize(s.size() * 2));
    StreamAVPacket *a = packetOf(kTypePCM, reinterpret_cast<const uint8_t *>(s.data()), s.size() * 2, n * 50.0);
    mix.push(a);
    delete a;
}

// Publishes `seconds` of pictures (key 16) and sound (key 0); the outputs are kept when asked.
void publish(double seconds, Sink &video, Sink &audio, bool writeInputs = false) {
    StreamPacketHub hub;
    Sink cam(param(kTypeNV12, 0, 0, 480, 360, 20)), mix(param(kTypePCM, 44100, 2, 0, 0, 0));
    hub.attachInStub(16, &cam);
    hub.attachOutStub(16, &video);
    hub.attachInStub(0, &mix);
    hub.attachOutStub(0, &audio);
    std::ofstream nv12, pcm;
    if (writeInputs) {
        nv12.open(kDir + "/in.nv12", std::ios::binary);
        pcm.open(kDir + "/in.pcm", std::ios::binary);
    }
    for (int n = 0; n < int(seconds * 20); ++n)
        pushMedia(cam, mix, n, writeInputs ? &nv12 : nullptr, writeInputs ? &pcm : nullptr);
    // Locals are destroyed in reverse order, so cam and mix go before the hub. It has to let go of
    // them while they still exist.
    hub.unattachInStub(16);
    hub.unattachInStub(0);
}

void BM_Key16And0Publish60s(benchmark::State &state) {
    for (auto _ : state) {
        // Ours: the two publishing pairs; the pictures and sound are made outside the timing.
        Sink video(param(kTypeH264, 0, 0, 320, 240, 20, 240000)), audio(param(kTypeAAC, 24000, 2, 0, 0, 0));
        video.keep = audio.keep = true;
        // A smoke pass publishes three seconds: enough to go through every step.
        const int seconds = int(benchsupport::sized(60, 3));
        // Has to come first: it writes the files ffmpeg reads below and fills the two sinks that
        // playback starts from. The file streams close when it returns, so the data is complete on
        // disk. The timed pass afterwards uses a fresh hub and sinks that keep nothing.
        publish(seconds, video, audio, true);
        StreamPacketHub hub;
        Sink cam(param(kTypeNV12, 0, 0, 480, 360, 20)), mix(param(kTypePCM, 44100, 2, 0, 0, 0));
        Sink v2(param(kTypeH264, 0, 0, 320, 240, 20, 240000)), a2(param(kTypeAAC, 24000, 2, 0, 0, 0));
        hub.attachInStub(16, &cam);
        hub.attachOutStub(16, &v2);
        hub.attachInStub(0, &mix);
        hub.attachOutStub(0, &a2);
        // All input is built ahead so that making it is not timed. At 60 s that is 1200 pictures
        // of 259,200 bytes, about 311 MB held at once.
        std::vector<StreamAVPacket *> pictures, sounds;
        for (int n = 0; n < seconds * 20; ++n) {
            const std::vector<uint8_t> pic = picture(n);
            pictures.push_back(packetOf(kTypeNV12, pic.data(), pic.size(), n * 50.0));
        }
        // The same blocks as pushMedia makes, counted directly: block 3 starts at sample 13,230
        // and at 300 ms, which pushMedia reaches with picture 6.
        for (int n = 0; n < seconds * 10; ++n) {
            const std::vector<int16_t> s = sound(4410, int64_t(n) * 4410);
            sounds.push_back(packetOf(kTypePCM, reinterpret_cast<const uint8_t *>(s.data()), s.size() * 2, n * 100.0));
        }
        double t0 = cpuSeconds();
        for (StreamAVPacket *p : pictures)
            cam.push(p);
        const double oursVideo = cpuSeconds() - t0;
        t0 = cpuSeconds();
        for (StreamAVPacket *p : sounds)
            mix.push(p);
        const double oursAudio = cpuSeconds() - t0;
        for (StreamAVPacket *p : pictures)
            delete p;
        for (StreamAVPacket *p : sounds)
            delete p;
        const double ffVideo = ffmpegSeconds({"-f", "rawvideo", "-pix_fmt", "nv12", "-s", "480x360", "-r", "20", "-i",
                                              kDir + "/in.nv12", "-vf", "scale=320:240", "-c:v", "libx264", "-preset",
                                              "ultrafast", "-b:v", "240k", "-f", "null", "-"});
        const double ffAudio = ffmpegSeconds({"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", kDir + "/in.pcm", "-ar",
                                              "24000", "-c:a", "aac", "-f", "null", "-"});
        // A ratio below 1 means the hub took less CPU than ffmpeg.
        state.counters["key16_cpu_s"] = oursVideo;
        state.counters["key16_ffmpeg_s"] = ffVideo;
        state.counters["key16_ratio"] = oursVideo / ffVideo;
        state.counters["key0_cpu_s"] = oursAudio;
        state.counters["key0_ffmpeg_s"] = ffAudio;
        state.counters["key0_ratio"] = oursAudio / ffAudio;

        // Played back: keys 17 and 1 from what was published, pulled as the view and engine do.
        std::ofstream h264(kDir + "/in.h264", std::ios::binary), adts(kDir + "/in.aac", std::ios::binary);
        for (const auto &b : video.kept)
            h264.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
        // Header packets are left out, since each AAC frame gets a 7-byte ADTS header of its own,
        // which carries the format.
        for (std::size_t i = 0; i < audio.kept.size(); ++i) {
            if (audio.headers[i])
                continue;
            const std::size_t len = audio.kept[i].size() + 7;
            // The length counts these 7 bytes too and is split over three of them: a 300-byte
            // frame has len 307, giving 0 in the fourth byte, 38 in the fifth and 3 in the top
            // bits of the sixth. The format bits must agree with the 24000 Hz stereo of the audio
            // sink.
            const uint8_t h[7] = {0xFF, 0xF1, uint8_t((1 << 6) | (6 << 2)), uint8_t((2 << 6) | (len >> 11)),
                                  uint8_t(len >> 3), uint8_t(((len & 7) << 5) | 0x1F), 0xFC};
            adts.write(reinterpret_cast<const char *>(h), 7);
            adts.write(reinterpret_cast<const char *>(audio.kept[i].data()), std::streamsize(audio.kept[i].size()));
        }
        // Closed here, not at the end of the scope, so that ffmpeg finds the whole files.
        h264.close();
        adts.close();
        Sink played(param(kTypeH264, 0, 0, 320, 240, 20)), view(param(kTypeYUV420P, 0, 0, 320, 240, 20));
        Sink playedAudio(param(kTypeAAC, 24000, 2, 0, 0, 0)), engine(param(kTypePCM, 44100, 2, 0, 0, 0));
        view.setPull(true);
        engine.setPull(true);
        StreamPacketHub back;
        back.attachInStub(17, &played);
        back.attachOutStub(17, &view);
        back.attachInStub(1, &playedAudio);
        back.attachOutStub(1, &engine);
        std::vector<StreamAVPacket *> vin, ain;
        for (std::size_t i = 0; i < video.kept.size(); ++i) {
            std::vector<uint8_t> lp;   // start codes to 32-bit lengths, as RTMP carries H.264
            const auto &b = video.kept[i];
            // The largest size_t means no start code has been found yet.
            std::size_t start = std::size_t(-1);
            auto flush = [&](std::size_t end) {
                // A four-byte start code is found at its second zero, so its first zero is still
                // at the end of the unit before. With 00 00 00 01 65 AA 00 00 00 01 41, the second
                // match is at 7; end drops from 7 to 6, and the unit is written as 00 00 00 02 65
                // AA.
                while (end > start && b[end - 1] == 0)
                    --end;
                const std::size_t n = end - start;
                // Most significant byte first.
                for (int s = 24; s >= 0; s -= 8)
                    lp.push_back(uint8_t(n >> s));
                lp.insert(lp.end(), b.begin() + std::ptrdiff_t(start), b.begin() + std::ptrdiff_t(end));
            };
            for (std::size_t k = 0; k + 3 <= b.size();) {
                if (b[k] == 0 && b[k + 1] == 0 && b[k + 2] == 1) {
                    if (start != std::size_t(-1))
                        flush(k);
                    // Moves past the three-byte code and marks the unit's first byte in one step.
                    start = k += 3;
                } else {
                    ++k;
                }
            }
            // The last unit has no start code after it, so the end of the buffer closes it.
            if (start != std::size_t(-1))
                flush(b.size());
            // Headers go back as they came, with their start codes; only frames get the length
            // form. The index counts headers as well, so a frame right after one leading header is
            // stamped 50 ms.
            StreamAVPacket *p = video.headers[i] ? packetOf(kTypeH264, b.data(), b.size(), 0)
                                                 : packetOf(kTypeH264, lp.data(), lp.size(), double(i) * 50);
            p->setHeader(video.headers[i]);
            vin.push_back(p);
        }
        for (std::size_t i = 0; i < audio.kept.size(); ++i) {
            // An AAC frame holds 1024 samples, which at 24000 Hz last 42.67 ms.
            StreamAVPacket *p = packetOf(kTypeAAC, audio.kept[i].data(), audio.kept[i].size(), double(i) * 42.67);
            p->setHeader(audio.headers[i]);
            ain.push_back(p);
        }
        StreamAVPacket out(0);
        t0 = cpuSeconds();
        for (StreamAVPacket *p : vin) {
            played.push(p);
            // One push may yield no picture, one or several, so the view is drained each time. The
            // pictures are dropped; only the cost of getting them counts.
            while (view.pull(&out)) {
            }
        }
        const double oursPlayVideo = cpuSeconds() - t0;
        t0 = cpuSeconds();
        for (StreamAVPacket *p : ain) {
            playedAudio.push(p);
            while (engine.pull(&out)) {
            }
        }
        const double oursPlayAudio = cpuSeconds() - t0;
        for (StreamAVPacket *p : vin)
            delete p;
        for (StreamAVPacket *p : ain)
            delete p;
        const double ffPlayVideo = ffmpegSeconds({"-i", kDir + "/in.h264", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-f", "null", "-"});
        const double ffPlayAudio =
            ffmpegSeconds({"-i", kDir + "/in.aac", "-ar", "44100", "-ac", "2", "-f", "s16le", "-f", "null", "-"});
        state.counters["key17_cpu_s"] = oursPlayVideo;
        state.counters["key17_ffmpeg_s"] = ffPlayVideo;
        state.counters["key17_ratio"] = oursPlayVideo / ffPlayVideo;
        state.counters["key1_cpu_s"] = oursPlayAudio;
        state.counters["key1_ffmpeg_s"] = ffPlayAudio;
        state.counters["key1_ratio"] = oursPlayAudio / ffPlayAudio;
        hub.unattachInStub(16);
        hub.unattachInStub(0);
        back.unattachInStub(17);
        back.unattachInStub(1);
    }
}
BENCHMARK(BM_Key16And0Publish60s)->Iterations(1)->Unit(benchmark::kSecond);

// The hub's own cost: a pass-through push to its delivery.
void BM_PassThroughPush(benchmark::State &state) {
    StreamPacketHub hub;
    Sink in(param(kTypeAAC, 24000, 2, 0, 0, 0)), out(param(kTypeAAC, 24000, 2, 0, 0, 0));
    hub.attachInStub(1, &in);
    hub.attachOutStub(1, &out);
    // One packet is built before the loop and pushed again each time, so neither its allocation
    // nor the copy of its bytes is timed.
    const uint8_t bytes[300] = {};
    StreamAVPacket *p = packetOf(kTypeAAC, bytes, sizeof bytes, 0);
    for (auto _ : state)
        in.push(p);
    delete p;
    state.SetItemsProcessed(state.iterations());
    hub.unattachInStub(1);
}
BENCHMARK(BM_PassThroughPush);

// A pull from 1000 queued packets (pass-through), refilled outside the timing.
void BM_PullFromThousandQueued(benchmark::State &state) {
    StreamPacketHub hub;
    Sink in(param(kTypeAAC, 24000, 2, 0, 0, 0)), out(param(kTypeAAC, 24000, 2, 0, 0, 0));
    out.setPull(true);
    hub.attachInStub(1, &in);
    hub.attachOutStub(1, &out);
    const uint8_t bytes[300] = {};
    StreamAVPacket *p = packetOf(kTypeAAC, bytes, sizeof bytes, 0);
    StreamAVPacket got(0);
    for (auto _ : state) {
        state.PauseTiming();
        // Drops whatever is still queued, so a round starts with just the packets pushed below.
        out.clearPackets();
        for (int i = 0; i < 1000; ++i)
            in.push(p);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            out.pull(&got);
    }
    delete p;
    // One iteration pulls 1000 packets, so the reported rate is per packet.
    state.SetItemsProcessed(state.iterations() * 1000);
    hub.unattachInStub(1);
}
BENCHMARK(BM_PullFromThousandQueued);

// Reads the first word of each line and skips the rest until the VmRSS label, whose value is in
// kB. Gives 0 when the file cannot be opened or has no such line.
long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Ten minutes of published media through one pair of each kind, resident memory after the
// first minute and at the end.
void BM_MemoryOverTenMinutes(benchmark::State &state) {
    for (auto _ : state) {
        StreamPacketHub hub;
        Sink cam(param(kTypeNV12, 0, 0, 480, 360, 20)), mix(param(kTypePCM, 44100, 2, 0, 0, 0));
        Sink video(param(kTypeH264, 0, 0, 320, 240, 20, 240000)), audio(param(kTypeAAC, 24000, 2, 0, 0, 0));
        hub.attachInStub(16, &cam);
        hub.attachOutStub(16, &video);
        hub.attachInStub(0, &mix);
        hub.attachOutStub(0, &audio);
        long first = 0;
        const int frames = int(benchsupport::sized(10 * 60 * 20, 4 * 20));
        for (int n = 0; n < frames; ++n) {
            pushMedia(cam, mix, n, nullptr, nullptr);
            // A full run has 12,000 pictures and samples at picture 1200, 60 s into the media. A
            // smoke pass has 80 and samples at picture 40, halfway. Nothing is paced, so these are
            // media times, not elapsed ones.
            if (n == std::min(60 * 20, frames / 2))
                first = rssKb();
        }
        state.counters["rss_after_1min_kB"] = double(first);
        // Read while the stubs are still attached, so both figures describe a working hub.
        state.counters["rss_after_10min_kB"] = double(rssKb());
        hub.unattachInStub(16);
        hub.unattachInStub(0);
    }
}
BENCHMARK(BM_MemoryOverTenMinutes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
