// RTMP client benchmarks:
// - DeliverToSocket: a published packet handed to its NetStreamStub's deliver (what the hub calls
//   on the producer's thread) until its bytes reach the server's socket, on an idle connection
//   (a scripted server on loopback, which timestamps each marked packet as it reads it); counters
//   median_us and p99_us. The loop's pass is 20 ms; a post wakes it.
// - PublishCpu: 60 s of a 240 kbit/s H.264 + AAC clip published to nginx-rtmp in real time by
//   the client (tags turned back into the hub's packets and delivered to the stubs) and by
//   rtmp-tool (the same file); CPU seconds of the RTMP thread (the process less the feeding
//   thread) and of rtmp-tool, counters client_cpu_s, tool_cpu_s and ratio.
// - MemoryFlat: ten minutes of the same clip, looped; the process's resident memory after the
//   first minute and at the end, and the most media the request queue held (rss_first_mb,
//   rss_end_mb, queue_max_kb).
#include "BenchNginx.h"
#include "BenchSmoke.h"
#include "ClientTestSupport.h"
#include "MediaFileReader.h"
#include "NginxServer.h"
#include "RTMPClientManager.h"
#include "RTMPMessageQueue.h"
#include "ScriptServer.h"
#include "StreamAVPacket.h"
#include "StreamCapabilities.h"
#include "StreamParam.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace app_rtmpclient;
using namespace clienttest;
using Clock = std::chrono::steady_clock;

namespace {

NginxServer &Server() { return benchsupport::nginx("bench_rtmpclient"); }

// The clip's length: a smoke pass makes a short one.
double clipSeconds() { return double(benchsupport::sized(60, 2)); }

const std::string &Clip() {
    static std::string path;
    if (path.empty()) {
        path = MakeTempFolder() + "/clip240k.mp4";
        int status = -1;
        RunCapture("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -f lavfi -i "
                   "testsrc=size=320x240:rate=20 -t " + std::to_string(int(clipSeconds())) + " -ac 2 -c:a aac -b:a 40k -c:v libx264 -preset veryfast "
                   "-b:v 200k -maxrate 200k -bufsize 200k -g 20 -pix_fmt yuv420p '" + path + "' 2>&1",
                   &status);
        if (status != 0)
            std::exit(1);
    }
    return path;
}

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

StreamParam aacParam() {
    StreamParam p;
    p.type = kTypeAAC;
    p.sampleRate = 44100;
    p.channels = 2;
    p.bitsPerSample = 16;
    return p;
}

StreamParam h264Param() {
    StreamParam p;
    p.type = kTypeH264;
    p.width = 320;
    p.height = 240;
    p.frameRate = 20;
    return p;
}

// A client connection publishing one stream, the stubs ready once the server said so.
struct Publisher {
    explicit Publisher(const std::string &name) {
        connection.hook = [this](NetConnection *c, Variant &event) {
            if (eventCode(event) == "NetConnection.Connect.Success")
                stream.create(c);
        };
        stream.hook = [this, name](NetStream *s, const std::string &event, Variant &value) {
            if (event == "onStreamCreate" && bool(value["success"]))
                s->publish(name, "live", false);
            if (event == "onStatus" && eventCode(value) == "NetStream.Publish.Start") {
                s->setStreamParam(aacParam());
                s->setStreamParam(h264Param());
                ready = true;
            }
        };
    }
    bool start(const std::string &url) {
        return connection.connect(url) && sv::test::waitUntil([&] { return ready.load(); }, 30);
    }
    StreamStub *audio() { return stream.stream->audioStub(); }
    StreamStub *video() { return stream.stream->videoStub(); }
    ConnectionRecorder connection;
    StreamRecorder stream;
    std::atomic<bool> ready{false};
};

// The clip's tags as the hub's packets (raw AAC, start-code H.264), delivered to a publisher's
// stubs in real time for `seconds`, looping; `tick` runs about once a second.
void publishClip(Publisher &publisher, double seconds, const std::function<void()> &tick) {
    auto opened = std::make_unique<MediaFileReader>();
    std::string error;
    if (!opened->Open(Clip(), error))
        std::exit(1);
    MediaFileReader &first = *opened;
    StreamCapabilities caps;
    caps.InitVideoAVCConfig(first.VideoConfig().data(), uint32_t(first.VideoConfig().size()));
    std::vector<uint8_t> parameterSets = {0, 0, 0, 1};
    parameterSets.insert(parameterSets.end(), caps.GetSPS().begin(), caps.GetSPS().end());
    parameterSets.insert(parameterSets.end(), {0, 0, 0, 1});
    parameterSets.insert(parameterSets.end(), caps.GetPPS().begin(), caps.GetPPS().end());
    auto audioHeader = packetOf(kTypeAAC, first.AudioConfig(), 0, 0);
    audioHeader->setHeader(true);
    auto videoHeader = packetOf(kTypeH264, parameterSets, 0, 0);
    videoHeader->setHeader(true);
    publisher.audio()->deliver(audioHeader.get());
    publisher.video()->deliver(videoHeader.get());
    auto start = Clock::now();
    double loopOffset = 0, lastDts = 0;
    auto nextTick = start + std::chrono::seconds(1);
    for (;;) {
        MediaTag tag;
        if (!opened->Next(tag, error)) {
            // The clip again, from a reader of its own (a reader opens one file once).
            opened = std::make_unique<MediaFileReader>();
            if (!opened->Open(Clip(), error))
                break;
            loopOffset += lastDts + 50;
            continue;
        }
        lastDts = tag.dts;
        double due = loopOffset + tag.dts;
        if (due > seconds * 1000)
            break;
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(due * 1000)));
        if (Clock::now() >= nextTick) {
            tick();
            nextTick += std::chrono::seconds(1);
        }
        std::unique_ptr<StreamAVPacket> p;
        if (tag.isAudio) {
            if (tag.body.size() < 2 || tag.body[1] != 1)
                continue;
            p = packetOf(kTypeAAC, std::vector<uint8_t>(tag.body.begin() + 2, tag.body.end()), due, due);
            publisher.audio()->deliver(p.get());
        } else {
            if (tag.body.size() < 5 || tag.body[1] != 1)
                continue;
            // Length-prefixed NAL units back to start codes, as the encoder gives them.
            std::vector<uint8_t> units(tag.body.begin() + 5, tag.body.end());
            for (size_t at = 0; at + 4 <= units.size();) {
                uint32_t n = (uint32_t(units[at]) << 24) | (uint32_t(units[at + 1]) << 16) |
                             (uint32_t(units[at + 2]) << 8) | units[at + 3];
                units[at] = units[at + 1] = units[at + 2] = 0;
                units[at + 3] = 1;
                at += 4 + size_t(n);
            }
            p = packetOf(kTypeH264, units, loopOffset + tag.pts, due);
            p->setKeyFrame((tag.body[0] >> 4) == 1);
            publisher.video()->deliver(p.get());
        }
    }
}

void DeliverToSocket(benchmark::State &state) {
    constexpr int kMax = 4096;
    std::vector<std::atomic<int64_t>> arrival(kMax);
    for (auto &a : arrival)
        a = 0;
    std::string tail;
    // Marked packets: "SVBM" and a four-digit number, found in the bytes the server reads.
    ScriptServer::Observer observer = [&](const uint8_t *bytes, size_t length) {
        int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        tail.append(reinterpret_cast<const char *>(bytes), length);
        for (size_t at = tail.find("SVBM"); at != std::string::npos && at + 8 <= tail.size();
             at = tail.find("SVBM", at + 8)) {
            int seq = std::atoi(tail.substr(at + 4, 4).c_str());
            if (seq >= 0 && seq < kMax && arrival[size_t(seq)] == 0)
                arrival[size_t(seq)] = now;
        }
        if (tail.size() > 16)
            tail.erase(0, tail.size() - 16);
    };
    ScriptServer server(
        {{"connect", 1, ScriptServer::ConnectResult(1, ScriptServer::Status("NetConnection.Connect.Success"))},
         {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
         {"publish", 1, ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Publish.Start"))}},
        observer);
    Publisher publisher("bench");
    ClientRun run;
    if (!run.started || !publisher.start("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live")) {
        state.SkipWithError("no publishing stream");
        return;
    }
    auto header = packetOf(kTypeAAC, {0x12, 0x10}, 0, 0);
    header->setHeader(true);
    publisher.audio()->deliver(header.get());
    std::vector<double> latencies;
    int seq = 0;
    for (auto _ : state) {
        for (int i = 0; i < benchsupport::sized(200, 3) && seq < kMax; ++i, ++seq) {
            char marker[16];
            std::snprintf(marker, sizeof marker, "SVBM%04d", seq);
            auto p = packetOf(kTypeAAC, std::vector<uint8_t>(marker, marker + 8), seq * 23.0, seq * 23.0);
            int64_t sent = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
            publisher.audio()->deliver(p.get());
            if (!sv::test::waitUntil([&] { return arrival[size_t(seq)] != 0; }, 10)) {
                state.SkipWithError("a packet did not arrive");
                return;
            }
            latencies.push_back(double(arrival[size_t(seq)] - sent) / 1000.0);
            // An idle connection between packets, as between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
}
BENCHMARK(DeliverToSocket)->Iterations(1)->Unit(benchmark::kMillisecond);

void PublishCpu(benchmark::State &state) {
    double seconds = benchsupport::sized(60, 1);
    Clip();
    for (auto _ : state) {
        double clientCpu = 0;
        {
            Publisher publisher("cpu");
            ClientRun run;
            if (!run.started || !publisher.start(liveUrl(Server().Port()))) {
                state.SkipWithError("no publishing stream");
                return;
            }
            double self0 = cpuSeconds(RUSAGE_SELF), thread0 = cpuSeconds(RUSAGE_THREAD);
            publishClip(publisher, seconds, [] {});
            clientCpu = (cpuSeconds(RUSAGE_SELF) - self0) - (cpuSeconds(RUSAGE_THREAD) - thread0);
        }
        double children0 = cpuSeconds(RUSAGE_CHILDREN);
        // rtmp-tool publishes the whole clip in real time; its CPU is scaled to the same span.
        pid_t tool = Spawn({SV_RTMP_TOOL, "publish", Clip(), Server().Url("/live/tool")});
        WaitChild(tool, 120);
        double toolCpu = (cpuSeconds(RUSAGE_CHILDREN) - children0) * seconds / clipSeconds();
        state.counters["client_cpu_s"] = clientCpu;
        state.counters["tool_cpu_s"] = toolCpu;
        state.counters["ratio"] = toolCpu > 0 ? clientCpu / toolCpu : 0;
    }
}
BENCHMARK(PublishCpu)->Iterations(1)->Unit(benchmark::kSecond);

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void MemoryFlat(benchmark::State &state) {
    double seconds = benchsupport::sized(600, 2);
    Clip();
    for (auto _ : state) {
        Publisher publisher("memory");
        ClientRun run;
        if (!run.started || !publisher.start(liveUrl(Server().Port()))) {
            state.SkipWithError("no publishing stream");
            return;
        }
        double first = 0;
        int ticks = 0;
        uint64_t queueMax = 0;
        publishClip(publisher, seconds, [&] {
            queueMax = std::max(queueMax, RTMPMessageQueue::instance().queuedMediaBytes());
            if (++ticks == std::min(60, int(seconds) - 1))
                first = residentMb();
        });
        state.counters["rss_first_mb"] = first;
        state.counters["rss_end_mb"] = residentMb();
        state.counters["queue_max_kb"] = double(queueMax) / 1024.0;
    }
}
BENCHMARK(MemoryFlat)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
