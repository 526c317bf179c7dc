#include "ClickTake.h"

#include "AudioProcess.h"
#include "AudioNodeEx.h"
#include "AudioGraphEx.h"
#include "EngineSong.h"
#include "PlayerTestSupport.h"
#include "RemoteIOUnit.h"
#include "WavFile.h"

#include "MediaProbe.h"
#include "RunProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace clicktake {

namespace {

constexpr double kFirst = 0.5, kEvery = 0.25;
constexpr int kClickLength = 441;   // 10 ms
constexpr int kSearch = 5000;       // a copy is looked for up to 113 ms either side (clicks are 250 ms apart)

// A short chirp under a Hann window: broad enough in frequency for a sharp correlation peak,
// smooth enough for MP3 and AAC to keep its shape.
std::vector<double> clickShape() {
    std::vector<double> c(kClickLength);
    for (int i = 0; i < kClickLength; ++i) {
        const double t = double(i) / kRate;
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (kClickLength - 1));
        c[std::size_t(i)] = 0.45 * w * std::sin(2 * M_PI * (600 * t + 0.5 * 300000 * t * t));
    }
    return c;
}

std::vector<std::size_t> clickStarts(double seconds) {
    std::vector<std::size_t> at;
    for (double t = kFirst; t + 0.2 < seconds; t += kEvery) at.push_back(std::size_t(std::lround(t * kRate)));
    return at;
}

// Where the click starts in `y` near `expected` (within `search`), by correlation with its shape;
// -1 when nothing there looks like it.
long locate(const std::vector<double> &y, long expected, int search) {
    static const std::vector<double> shape = clickShape();
    double energy = 0;
    for (double v : shape) energy += v * v;
    double best = 0;
    long at = -1;
    for (long l = expected - search; l <= expected + search; ++l) {
        if (l < 0 || std::size_t(l) + shape.size() > y.size()) continue;
        double s = 0;
        for (std::size_t i = 0; i < shape.size(); ++i) s += y[std::size_t(l) + i] * shape[i];
        if (s > best) {
            best = s;
            at = l;
        }
    }
    // A tenth of the click's own correlation: far above a quiet input, far below any copy.
    return best > 0.1 * energy * 0.1 ? at : -1;
}

std::vector<double> channel(const std::vector<float> &x, int c) {
    std::vector<double> out(x.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = x[2 * i + std::size_t(c)];
    return out;
}

}  // namespace

int Take::median(const std::vector<int> &lags) const {
    if (lags.empty()) return 0;
    std::vector<int> s = lags;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

bool Take::steady() const {
    if (!ok || int(mixLags.size()) < clicks) return false;
    const auto [lo, hi] = std::minmax_element(mixLags.begin(), mixLags.end());
    return *hi - *lo <= kRate / 1000;
}

double Take::worstMs(const std::vector<int> &lags) {
    int worst = 0;
    for (int l : lags) worst = std::max(worst, std::abs(l));
    return 1000.0 * worst / kRate;
}

int Take::within(const std::vector<int> &lags, double ms) {
    return int(std::count_if(lags.begin(), lags.end(), [&](int l) { return 1000.0 * std::abs(l) / kRate <= ms; }));
}

bool writeClicks(const std::string &path, double seconds) {
    const std::size_t frames = std::size_t(seconds * kRate);
    std::vector<std::int16_t> s(frames * 2, 0);
    const std::vector<double> shape = clickShape();
    for (std::size_t at : clickStarts(seconds))
        for (std::size_t i = 0; i < shape.size() && at + i < frames; ++i)
            s[2 * (at + i)] = std::int16_t(std::lround(shape[i] * 32767));   // left only
    const bool wav = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
    const std::string target = wav ? path : path + ".src.wav";
    if (!media::WavFile::write(target, s.data(), frames, 2, kRate)) return false;
    if (wav) return true;
    const int rc = sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(target), "-ac", "2",
                                                   "-b:a", "192k", QString::fromStdString(path)});
    std::remove(target.c_str());
    return rc == 0;
}

Take recordAndMeasure(const std::string &accompaniment, const std::string &dir, double seconds) {
    Take take;
    const std::string voicePath = dir + "/record.caf", mixPath = dir + "/mixer_tmp.mp4";
    {
        AudioProcess p(kRate);
        p.setVersion(4.0f);
        playertest::StatusLog log(&p);
        p.attachAudio(0, std::make_shared<EngineSong>(accompaniment));
        p.record(std::make_shared<EngineSong>(voicePath), mixPath);
        if (!log.waitFor(AudioProcess::kRecording, 60)) {
            take.error = "the take never started";
            return take;
        }
        // The take plays on to the accompaniment's end (or the stream's own clock stops it, or
        // the engine stops it when the sound device stops calling back).
        log.clear();
        playertest::waitUntil([&] {
            return p.currentTime() >= seconds || log.count(AudioProcess::kEnded) > 0 || log.count(AudioProcess::kStopped) > 0;
        }, 120);
        if (auto *node = p.recordGraph() ? p.recordGraph()->rootNode() : nullptr)
            if (node->unit() && node->unit()->kind() == media::kUnitRemoteIO)
                take.roundTripFrames = static_cast<media::RemoteIOUnit *>(node->unit())->roundTripFrames();
        p.stop();
        if (!log.waitFor(AudioProcess::kStopped, 60) || p.lastError() != 0) {
            take.error = "the take was not kept (error " + std::to_string(p.lastError()) + ")";
            return take;
        }
    }
    const std::vector<double> acc = channel(sv::test::decode(accompaniment), 0);
    const std::vector<float> voiceBoth = sv::test::decode(voicePath);
    const std::vector<float> mixBoth = sv::test::decode(mixPath);
    const std::vector<double> voice = channel(voiceBoth, 0);
    const std::vector<double> mixRight = channel(mixBoth, 1);
    std::vector<double> mixAcc = channel(mixBoth, 0);
    for (std::size_t i = 0; i < mixAcc.size() && i < mixRight.size(); ++i) mixAcc[i] -= mixRight[i];
    if (voice.empty() || mixRight.empty()) {
        take.error = "the voice or the mix reads back empty";
        return take;
    }
    // The mix file may start later or earlier than the accompaniment (the encoder's priming):
    // the offset of its accompaniment, and of its voice against the voice file, over a second of
    // the take; the clicks are looked for there.
    const std::size_t from = std::size_t(0.4 * kRate), to = std::min(mixRight.size(), std::size_t(1.4 * kRate));
    if (to > from && voice.size() > to && acc.size() > to) {
        take.mixVoiceOffset = -playertest::bestLag(mixRight, voice, from, to, kRate / 10);
        take.mixAccOffset = -playertest::bestLag(mixAcc, acc, from, to, kRate / 10);
    }
    const long mixOffset = take.mixAccOffset;
    for (std::size_t at : clickStarts(seconds)) {
        if (double(at) / kRate > seconds - 0.3) break;
        ++take.clicks;
        const long a = locate(acc, long(at), 64);
        if (a < 0) continue;
        // A click counts where its copy is found in both files.
        const long v = locate(voice, a, kSearch);
        const long ma = locate(mixAcc, a + mixOffset, 64);
        const long mv = ma >= 0 ? locate(mixRight, ma, kSearch) : -1;
        if (v < 0 || mv < 0) continue;
        take.voiceLags.push_back(int(v - a));
        take.mixLags.push_back(int(mv - ma));
    }
    take.ok = !take.voiceLags.empty() && !take.mixLags.empty();
    if (!take.ok) take.error = "no click came back in the voice or the mix";
    return take;
}

}  // namespace clicktake
