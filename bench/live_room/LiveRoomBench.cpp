// The live room's media through nginx-rtmp with the real engine on the file-backed sound device:
// - JoinToFirstSound: a listener's media connects to a turn that ffmpeg publishes; counters
//   codec_ms (the stream's audio reached the engine's hub key) and sound_ms (the engine's player
//   clock moved: the listener hears it). Goal: sound_ms under the 1 s pre-roll + 0.5 s.
// - MicHandOver: the listener takes the mic (back to nothing, the engine to singing, publishing
//   its mix) and gives it back (listening to the turn again); counters publish_ms (the server
//   confirmed the publication) and back_ms (the next turn's audio reached the engine again).
// One media at a time: the RTMP client is one per process, and every connect starts it afresh.
#include "BenchMain.h"
#include "BenchNginx.h"
#include "BenchSmoke.h"
#include "DareVizozu.h"
#include "LiveMediaPlan.h"
#include "LiveRoomRtmpMedia.h"
#include "NginxServer.h"
#include "PlayerProtocol.h"
#include "PlayerTestSupport.h"
#include "Song.h"

#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

NginxServer &server() { return benchsupport::nginx("bench_live_room"); }

// The turn the listener plays: ffmpeg publishing a tone for as long as the program runs.
struct Turn {
    std::string dir, base;
    pid_t ffmpeg = -1;
    std::shared_ptr<Song> song;   // the singer's accompaniment
    ~Turn() {
        if (ffmpeg > 0) {
            kill(ffmpeg, SIGTERM);
            WaitChild(ffmpeg, 10);
        }
    }
};

const Turn &turn() {
    static Turn t = [] {
        Turn made;
        made.dir = MakeTempFolder();
        made.base = server().Url("/live");
        playertest::installFileDevice("", made.dir + "/heard.wav", 1.0);
        made.ffmpeg = Spawn({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                             "sine=frequency=1000:sample_rate=44100", "-t", "3600", "-ac", "2", "-c:a", "aac", "-f", "flv",
                             made.base + "/a900"});
        const std::string acc = made.dir + "/acc.wav";
        playertest::writeTone(acc, 60.0, 440, 0.2);
        made.song = RequestObj::makeShared<Song>();
        made.song->setBzid(QStringLiteral("301"));
        made.song->setFileURL(QUrl::fromLocalFile(QString::fromStdString(acc)));
        return made;
    }();
    return t;
}

LiveMediaPlan plan(int mode, const std::string &name) {
    LiveMediaPlan p;
    p.mode = mode;
    p.connectionStatus = 0;   // audio only: the video road has its own benchmark
    p.audioBase = QString::fromStdString(turn().base);
    p.audioName = QString::fromStdString(name);
    return p;
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Waits (polling every millisecond) at most 15 s; the milliseconds since t0, or -1.
double waitMs(Clock::time_point t0, const std::function<bool()> &done) {
    while (!done()) {
        if (msSince(t0) > 15000)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return msSince(t0);
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void JoinToFirstSound(benchmark::State &state) {
    turn();
    std::vector<double> codec, sound;
    for (auto _ : state) {
        LiveRoomRtmpMedia media;
        const auto t0 = Clock::now();
        media.startEngine(-2, 1);
        media.connect(plan(1, "a900"));
        const double c = waitMs(t0, [&] { return media.codecAttaches() >= 1; });
        const double s = waitMs(t0, [&] { return media.currentTime() > 0; });
        state.SetIterationTime(msSince(t0) / 1000.0);
        media.shutDown(3);
        if (c < 0 || s < 0) {
            state.SkipWithError("the turn's sound never came");
            break;
        }
        codec.push_back(c);
        sound.push_back(s);
    }
    state.counters["codec_ms"] = median(codec);
    state.counters["sound_ms"] = median(sound);
}
BENCHMARK(JoinToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(8));

void MicHandOver(benchmark::State &state) {
    turn();
    LiveRoomRtmpMedia media;
    media.startEngine(-2, 1);
    media.connect(plan(1, "a900"));
    std::vector<double> publish, back;
    int turns = 0;
    for (auto _ : state) {
        // The mic: listening stops, the engine sings the song and the mix is published.
        const auto t0 = Clock::now();
        const int published = media.publishStarts();
        media.shutDown(2);
        media.attachSong(turn().song);
        media.connect(plan(0, "a" + std::to_string(1000 + turns++)));
        media.setEngineMode(-2, 0);
        media.startEngine(-2, 0);
        const double p = waitMs(t0, [&] { return media.publishStarts() > published; });
        // Given back: listening to the turn again.
        const auto t1 = Clock::now();
        const int attached = media.codecAttaches();
        media.shutDown(2);
        media.setEngineMode(-2, 1);
        media.connect(plan(1, "a900"));
        media.startEngine(-2, 1);
        const double b = waitMs(t1, [&] { return media.codecAttaches() > attached; });
        state.SetIterationTime(msSince(t0) / 1000.0);
        if (p < 0 || b < 0) {
            state.SkipWithError("a hand-over did not finish");
            break;
        }
        publish.push_back(p);
        back.push_back(b);
    }
    media.shutDown(3);
    state.counters["publish_ms"] = median(publish);
    state.counters["back_ms"] = median(back);
}
BENCHMARK(MicHandOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(8));

}  // namespace

int main(int argc, char **argv) { return bench::runQtBenchmarks(argc, argv, SV_BUNDLE); }
