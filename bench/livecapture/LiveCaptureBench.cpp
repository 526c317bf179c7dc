// The live room's media road, a singer and listeners in processes of their own (the road test's
// driver) through nginx-rtmp at the room's video settings (320x240, 20 fps, 240 kbit/s):
// - GlassToGlass: how long after the singer's clock reached a moment the listener plays it, read
//   on the one wall clock of the machine: the singer tells its clock's offset from the wall, the
//   listener when it played which audio time and drew which picture (the picture's time is the
//   singer's audio clock when the camera took it). Counters sound_median_ms, sound_p95_ms,
//   picture_median_ms, picture_p95_ms and av_ms (picture less sound, medians); default 1.0 s
//   pre-roll; goals: under pre-roll + 0.5 s, |av_ms| under 80.
// - Cpu: CPU seconds per live second of the singer (camera, engine, H.264 and AAC encoding,
//   publishing) against ffmpeg publishing the same pattern and a tone at the same settings at the
//   same time (both meet the same load), and of the listener against ffmpeg reading the stream
//   (-f null); counters singer_cpu, ffmpeg_pub, ratio (goal <= 1.0), listener_cpu, ffmpeg_play,
//   listen_ratio.
// - Memory: both ends' resident memory after the first minute and at the end of ten minutes
//   (a smoke pass: seconds), and a listener joining halfway: seconds from its start to its first
//   sound and first picture (goal under 2.5 s).
#include "BenchNginx.h"
#include "BenchSmoke.h"
#include "NginxServer.h"
#include "PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

NginxServer &Server() { return benchsupport::nginx("bench_livecapture"); }

std::string url() { return "rtmp://127.0.0.1:" + std::to_string(Server().Port()) + "/live"; }

// The singer's accompaniment and voice, made once.
struct Sounds {
    std::string dir, acc, voice;
};
const Sounds &sounds() {
    static Sounds s = [] {
        Sounds made;
        made.dir = MakeTempFolder();
        made.acc = made.dir + "/acc.wav";
        made.voice = made.dir + "/voice.wav";
        playertest::writeTone(made.acc, 12.0, 440, 0.1);
        if (!playertest::writeSpokenVoice44(made.voice)) playertest::writeTone(made.voice, 5.0, 1000, 0.1);
        return made;
    }();
    return s;
}

// A child program (a full path: tools go through /usr/bin/env): its output, when `capture`, read
// on a thread of its own (a program that leaves a child of its own behind must not be captured:
// the pipe would stay open), its CPU from its exit.
class Child {
public:
    explicit Child(const std::vector<std::string> &argv, bool capture = true) {
        int fd = -1;
        pid_ = Spawn(argv, capture ? &fd : nullptr);
        reader_ = std::thread([this, fd] {
            char buf[4096];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) out_.append(buf, std::size_t(n));
            if (fd >= 0) ::close(fd);
        });
    }
    ~Child() { wait(1); }
    // Its exit status (-1 after `seconds`, then it is killed).
    int wait(double seconds) {
        if (pid_ > 0) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            int status = 0;
            rusage ru{};
            for (;;) {
                const pid_t r = ::wait4(pid_, &status, WNOHANG, &ru);
                if (r == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    cpu_ = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
                    break;
                }
                if (r < 0 || std::chrono::steady_clock::now() > end) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, nullptr, 0);
                    status_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            pid_ = -1;
        }
        if (reader_.joinable()) reader_.join();
        return status_;
    }
    double cpu() const { return cpu_; }
    const std::string &output() const { return out_; }
    // Resident memory now, MiB (0 when gone).
    double rssMb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
        return 0;
    }

private:
    pid_t pid_ = -1;
    std::thread reader_;
    std::string out_;
    int status_ = -1;
    double cpu_ = 0;
};

std::vector<std::string> singer(const std::string &stream, double seconds, bool stats) {
    const Sounds &s = sounds();
    std::vector<std::string> argv = {SV_LIVE_ROAD, "sing", url(), stream, std::to_string(seconds), s.acc, s.voice,
                                     s.dir + "/sung-" + stream + ".wav"};
    if (stats) argv.push_back("stats");
    return argv;
}

std::vector<std::string> listener(const std::string &stream, double seconds, bool stats, const std::string &tag = "") {
    const Sounds &s = sounds();
    std::vector<std::string> argv = {SV_LIVE_ROAD, "listen", url(), stream, std::to_string(seconds),
                                     s.dir + "/heard-" + stream + tag + ".wav", s.dir + "/seen-" + stream + tag + ".png"};
    if (stats) argv.push_back("stats");
    return argv;
}

// The numbers after `key` on each line that starts with it.
std::vector<std::vector<double>> lines(const std::string &text, const std::string &key) {
    std::vector<std::vector<double>> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + " ", 0) != 0) continue;
        std::istringstream values(line.substr(key.size()));
        std::vector<double> v;
        for (double x; values >> x;) v.push_back(x);
        found.push_back(v);
    }
    return found;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void fail(benchmark::State &state, const std::string &why) { state.SkipWithError(why.c_str()); }

void BM_GlassToGlass(benchmark::State &state) {
    const double seconds = double(benchsupport::sized(30, 6));
    for (auto _ : state) {
        Child listen(listener("g2g", seconds, true));
        Child sing(singer("g2g", seconds, true));
        if (sing.wait(seconds + 90) != 0 || listen.wait(seconds + 90) != 0) return fail(state, "a road end failed");
        const auto clock = lines(sing.output(), "clock");
        if (clock.empty() || clock[0].empty()) return fail(state, "the singer told no clock");
        const double w = clock[0][0];
        std::vector<double> sound, picture;
        for (const auto &v : lines(listen.output(), "sound"))
            if (v.size() == 2) sound.push_back((v[0] - (w + v[1])) * 1000);
        for (const auto &v : lines(listen.output(), "picture"))
            if (v.size() == 2) picture.push_back((v[0] - (w + v[1])) * 1000);
        state.counters["sound_median_ms"] = percentile(sound, 0.5);
        state.counters["sound_p95_ms"] = percentile(sound, 0.95);
        state.counters["picture_median_ms"] = percentile(picture, 0.5);
        state.counters["picture_p95_ms"] = percentile(picture, 0.95);
        state.counters["av_ms"] = percentile(picture, 0.5) - percentile(sound, 0.5);
        state.counters["pictures"] = double(picture.size());
    }
}
BENCHMARK(BM_GlassToGlass)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Cpu(benchmark::State &state) {
    const double seconds = double(benchsupport::sized(30, 4));
    const std::string secs = std::to_string(int(seconds));
    for (auto _ : state) {
        // Ours: a singer and a listener; ffmpeg reads the same stream alongside, and ffmpeg
        // publishes the camera's size of pattern and a tone at the room's settings at the same
        // time as the singer, so that both meet the same load of the machine.
        Child listen(listener("cpu", seconds, false));
        Child sing(singer("cpu", seconds, false));
        Child publish({"/usr/bin/env", "ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=480x640:rate=20",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", secs, "-vf",
                       "crop=480:360,scale=320:240", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "240k", "-g",
                       "20", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ar", "24000", "-ac", "2", "-f", "flv",
                       url() + "/ref"},
                      false);
        // ffmpeg gives up on a stream nobody publishes yet (its probe finds no streams and it
        // decodes nothing): it joins once ffprobe sees the singer's video and reads what is left
        // of the singer's time, ending by itself so that its CPU is counted; per second read.
        const auto began = std::chrono::steady_clock::now();
        bool live = false;
        while (!live && std::chrono::steady_clock::now() - began < std::chrono::seconds(int(seconds))) {
            Child probe({"/usr/bin/env", "ffprobe", "-v", "error", "-rw_timeout", "3000000", "-show_entries",
                         "stream=codec_type", "-of", "csv=p=0", url() + "/cpu"});
            live = probe.wait(15) == 0 && probe.output().find("video") != std::string::npos;
        }
        const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() - 1;
        if (!live || left < 1) return fail(state, "ffprobe never saw the singer's stream in time");
        Child play({"/usr/bin/env", "ffmpeg", "-nostdin", "-v", "error", "-rw_timeout", "5000000", "-i", url() + "/cpu",
                    "-t", std::to_string(left), "-f", "null", "-"},
                   false);
        if (sing.wait(seconds + 90) != 0 || listen.wait(seconds + 90) != 0) return fail(state, "a road end failed");
        if (play.wait(30) != 0) return fail(state, "ffmpeg could not read the stream");
        const double played = left;
        if (publish.wait(seconds + 60) != 0) return fail(state, "ffmpeg could not publish");
        state.counters["singer_cpu"] = sing.cpu() / seconds;
        state.counters["ffmpeg_pub"] = publish.cpu() / seconds;
        state.counters["ratio"] = sing.cpu() / std::max(publish.cpu(), 1e-3);
        state.counters["listener_cpu"] = listen.cpu() / seconds;
        state.counters["ffmpeg_play"] = play.cpu() / std::max(played, 1e-3);
        state.counters["ffmpeg_play_s"] = played;
        state.counters["listen_ratio"] = (listen.cpu() / seconds) / std::max(play.cpu() / std::max(played, 1e-3), 1e-6);
    }
}
BENCHMARK(BM_Cpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Memory(benchmark::State &state) {
    const double seconds = double(benchsupport::sized(600, 8));
    const double firstAt = benchsupport::smoke() ? 3 : 60;
    const double lateFor = benchsupport::smoke() ? 4 : 15;
    for (auto _ : state) {
        Child listen(listener("mem", seconds, false));
        Child sing(singer("mem", seconds, false));
        double singFirst = 0, listenFirst = 0, singEnd = 0, listenEnd = 0;
        std::unique_ptr<Child> late;
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        while (elapsed() < seconds - 1) {
            const double s = sing.rssMb(), l = listen.rssMb();
            if (elapsed() < firstAt) singFirst = s, listenFirst = l;
            if (s > 0) singEnd = s;
            if (l > 0) listenEnd = l;
            if (!late && elapsed() > seconds / 2 - lateFor) late = std::make_unique<Child>(listener("mem", lateFor, true, "-late"));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (sing.wait(90) != 0 || listen.wait(90) != 0) return fail(state, "a road end failed");
        state.counters["singer_rss_first_mb"] = singFirst;
        state.counters["singer_rss_end_mb"] = singEnd;
        state.counters["listener_rss_first_mb"] = listenFirst;
        state.counters["listener_rss_end_mb"] = listenEnd;
        if (late && late->wait(lateFor + 90) == 0) {
            const auto sound = lines(late->output(), "first-sound"), picture = lines(late->output(), "first-picture");
            state.counters["late_first_sound_s"] = sound.empty() || sound[0].empty() ? -1 : sound[0][0];
            state.counters["late_first_picture_s"] = picture.empty() || picture[0].empty() ? -1 : picture[0][0];
        }
    }
}
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
