// RTMP benchmarks against nginx-rtmp on a loopback port:
// - PublishFast: a 60 s 480x480 H.264 + AAC file published as fast as the server takes it, by
//   rtmp-tool (our layer) and by `ffmpeg -i FILE -c copy -f flv` in the same run; wall time and
//   CPU seconds of the child process (counters wall_s and cpu_s).
// - GlassToGlass: a publisher stamps the wall clock into every video frame (20 frames per second,
//   a key frame every second) and a player on a second connection measures arrival delay through
//   the server; counters median_ms and p95_ms.
// - FirstMediaTag: time from starting `rtmp-tool play` to its first audio or video tag written
//   (its "receiving" line), against nginx with a stream already published and against FFmpeg's
//   server (`ffmpeg -listen 1`, started afresh for each play, listening before the play starts);
//   20 plays each, counter median_ms; startup_ms is the median time of a play refused at once
//   (starting the process and loading its libraries), a part of every median_ms.
// A smoke pass publishes a 5 s clip, runs the glass-to-glass stream for 2 s and times one start.
#include "BenchNginx.h"
#include "BenchSmoke.h"
#include "BaseOutNetRTMPStream.h"
#include "FfmpegServer.h"
#include "NginxServer.h"
#include "RtmpLoopSession.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

NginxServer &Server() { return benchsupport::nginx("bench_rtmp"); }

const std::string &Clip() {
    static std::string path;
    if (path.empty()) {
        path = MakeTempFolder() + "/clip60.mp4";
        int status = -1;
        RunCapture("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=24000 -f lavfi -i "
                   "testsrc=size=480x480:rate=20 -t " + std::to_string(benchsupport::sized(60, 5)) + " -ac 2 -c:a aac -b:a 64k -c:v libx264 -preset veryfast "
                   "-b:v 600k -g 20 -pix_fmt yuv420p '" + path + "' 2>&1",
                   &status);
        if (status != 0)
            std::exit(1);
    }
    return path;
}

double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

void PublishFast(benchmark::State &state, bool ours) {
    const std::string &clip = Clip();
    double cpu = 0, wall = 0;
    int n = 0;
    for (auto _ : state) {
        std::string url = Server().Url("/live/bench" + std::to_string(n));
        std::vector<std::string> argv = ours
            ? std::vector<std::string>{SV_RTMP_TOOL, "publish", clip, url, "--fast"}
            : std::vector<std::string>{"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", clip, "-c", "copy",
                                       "-f", "flv", url};
        auto start = std::chrono::steady_clock::now();
        pid_t pid = Spawn(argv);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("publisher failed");
        state.SetIterationTime(elapsed);
        wall += elapsed;
        cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
        ++n;
    }
    state.counters["wall_s"] = wall / n;
    state.counters["cpu_s"] = cpu / n;
}
BENCHMARK_CAPTURE(PublishFast, rtmp_tool, true)->UseManualTime()->Iterations(benchsupport::sized(3))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PublishFast, ffmpeg_copy, false)->UseManualTime()->Iterations(benchsupport::sized(3))->Unit(benchmark::kMillisecond);

void GlassToGlass(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    const double runSeconds = double(benchsupport::sized(20, 2));
    std::vector<double> delays;
    for (auto _ : state) {
        Layer layer;
        SessionApp *publisher = layer.App("g2g-pub", true);
        SessionApp *player = layer.App("g2g-play", false);
        publisher->streamName = player->streamName = "g2g";
        const uint8_t sps[] = {0x67, 0x42, 0xC0, 0x1E, 0xDA, 0x01, 0xE0, 0x08, 0x9F};
        const uint8_t pps[] = {0x68, 0xCE, 0x3C, 0x80};
        publisher->sourceCapabilities.InitVideoH264(sps, sizeof sps, pps, sizeof pps);
        player->onMedia = [&](const uint8_t *d, uint32_t n, double, bool isAudio) {
            if (isAudio || n < 13 || d[1] != 1)
                return;
            int64_t stamp;
            std::memcpy(&stamp, d + 5, 8);
            int64_t now = Clock::now().time_since_epoch().count();
            delays.push_back(double(now - stamp) / 1e6);
        };
        Layer *l = &layer;
        l->Connect(Server().Url("/live"), "g2g-play");
        l->RunUntil([&] { return player->protocol && !player->codes.empty() && player->codes.back() == "NetStream.Play.Start"; });
        l->Connect(Server().Url("/live"), "g2g-pub");
        if (!l->RunUntil([&] { return publisher->publisher != nullptr; })) {
            state.SkipWithError("cannot publish");
            break;
        }
        std::vector<uint8_t> frame;
        auto start = Clock::now();
        for (int i = 0; i < int(runSeconds * 20); ++i) {
            auto due = start + std::chrono::milliseconds(50 * i);
            l->RunUntil([&] { return Clock::now() >= due; }, 1, 1);
            bool key = i % 20 == 0;
            frame.assign(key ? 30000 : 3000, 0x5A);
            frame[0] = key ? 0x17 : 0x27;
            frame[1] = 1;
            frame[2] = frame[3] = frame[4] = 0;
            int64_t stamp = Clock::now().time_since_epoch().count();
            std::memcpy(frame.data() + 5, &stamp, 8);
            if (!publisher->publisher ||
                !publisher->publisher->FeedData(frame.data(), uint32_t(frame.size()), 0, uint32_t(frame.size()),
                                                50.0 * i, 50.0 * i, false)) {
                state.SkipWithError("publisher lost");
                break;
            }
        }
        l->RunUntil([&] { return delays.size() >= size_t(runSeconds * 20) - 1; }, 5, 1);
    }
    if (delays.empty())
        return;
    std::sort(delays.begin(), delays.end());
    state.counters["frames"] = double(delays.size());
    state.counters["median_ms"] = delays[delays.size() / 2];
    state.counters["p95_ms"] = delays[std::min(delays.size() - 1, delays.size() * 95 / 100)];
}
BENCHMARK(GlassToGlass)->Iterations(benchsupport::sized(1))->Unit(benchmark::kSecond);

// Seconds from starting a play of `url` to the tool's "receiving" line; negative when it never came.
double TimeToFirstTag(const std::string &url, const char *seconds) {
    int out = -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn({SV_RTMP_TOOL, "play", url, "/dev/null", "--seconds", seconds}, &out);
    if (pid < 0)
        return -1;
    double elapsed = -1;
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out, buf, sizeof buf)) > 0) {
        text.append(buf, size_t(n));
        if (text.find("receiving\n") != std::string::npos) {
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    close(out);
    WaitChild(pid, 60);
    return elapsed;
}

void FirstMediaTag(benchmark::State &state, bool ffmpeg) {
    std::vector<double> times;
    pid_t publisher = -1;
    std::string url = Server().Url("/live/first");
    if (!ffmpeg) {
        // nginx has the stream before any play starts: a publisher loops the clip in real time.
        publisher = Spawn({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-re", "-stream_loop", "-1", "-i",
                           TestClip(), "-c", "copy", "-f", "flv", url});
        bool there = false; // the publisher needs a moment to start
        for (int attempt = 0; attempt < 60 && !there; ++attempt)
            there = TimeToFirstTag(url, "0.5") >= 0;
        if (!there)
            state.SkipWithError("nginx has no stream");
    }
    for (auto _ : state) {
        FfmpegServer server;
        std::string error;
        if (ffmpeg && !server.Serve(TestClip(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        double t = TimeToFirstTag(ffmpeg ? server.Url() : url, "0.1");
        if (t < 0) {
            state.SkipWithError("no media tag");
            break;
        }
        state.SetIterationTime(t);
        times.push_back(t * 1000);
    }
    if (publisher > 0) {
        kill(publisher, SIGTERM);
        WaitChild(publisher, 20);
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    // The share of starting the process (loading its libraries): a play refused at once.
    std::vector<double> startups;
    for (long i = 0; i < benchsupport::sized(5); ++i) {
        auto start = std::chrono::steady_clock::now();
        WaitChild(Spawn({SV_RTMP_TOOL, "play", "rtmp://127.0.0.1:1/live/x", "/dev/null"}), 60);
        startups.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(startups.begin(), startups.end());
    state.counters["startup_ms"] = startups[startups.size() / 2];
}
BENCHMARK_CAPTURE(FirstMediaTag, nginx, false)->UseManualTime()->Iterations(benchsupport::sized(20))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstMediaTag, ffmpeg_server, true)->UseManualTime()->Iterations(benchsupport::sized(20))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
