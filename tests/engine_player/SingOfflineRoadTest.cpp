// The whole road headless through the sing-offline driver: an MP3 accompaniment and a spoken
// voice (espeak-ng's WAV, 22050 Hz mono) through record, preview and the offline mix. The
// offline mix decoded back must be the accompaniment at its volume plus the voice at its
// volume, the voice ahead by the engine's fixed capture latency; the preview must hold both too.

#include "AudioSession.h"
#include "PlayerTestSupport.h"
#include "WavFile.h"

#include "RunProgram.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QByteArray>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

using namespace playertest;

namespace {

// A spoken voice: espeak-ng writes 22050 Hz mono, which the driver takes as it is.
bool writeSpokenVoice(const std::string &path) {
    const QString espeak = QStandardPaths::findExecutable("espeak-ng");
    if (espeak.isEmpty()) return false;
    const int rc = sv::test::runProgram(espeak, {"-w", QString::fromStdString(path), "-s", "150",
                                              "Every evening the singer walks to the old harbour, and sings "
                                              "a quiet song about the sea, the wind and the lights of home."});
    return rc == 0 && probe(path).duration > 4.5;
}

// Where espeak-ng is missing: a voice stand-in of many unrelated partials under a syllable-like envelope (sharp
// autocorrelation, like speech), mono in both channels.
void writeVoice(const std::string &path, double seconds) {
    const int rate = 44100;
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> f(200, 3500), ph(0, 2 * M_PI);
    double freqs[40], phases[40];
    for (int i = 0; i < 40; ++i) {
        freqs[i] = f(rng);
        phases[i] = ph(rng);
    }
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = double(n) / rate;
        double v = 0;
        for (int i = 0; i < 40; ++i) v += std::sin(2 * M_PI * freqs[i] * t + phases[i]);
        const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t);
        s[2 * n] = s[2 * n + 1] = std::int16_t(std::lround(v / 40.0 * env * 0.9 * 32767));
    }
    media::WavFile::write(path, s.data(), frames, 2, rate);
}

std::vector<double> channel0(const std::vector<float> &x) {
    std::vector<double> out(x.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = x[2 * i];
    return out;
}

// The lag (-maxLag..maxLag, from <= maxLag) at which y[t] best matches x[t + lag] over [from, to).
int bestLag(const std::vector<double> &y, const std::vector<double> &x, std::size_t from, std::size_t to, int maxLag) {
    int best = 0;
    double top = -1e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double s = 0;
        for (std::size_t t = from; t < to && std::size_t(std::ptrdiff_t(t) + lag) < x.size(); ++t)
            s += y[t] * x[std::size_t(std::ptrdiff_t(t) + lag)];
        if (s > top) {
            top = s;
            best = lag;
        }
    }
    return best;
}

// Least squares of y[t] on a[t + lagA] and v[t + lagV] over [from, to): the two gains and the
// share of y's energy the fit leaves unexplained.
struct Fit {
    double ka = 0, kv = 0, residual = 1;
};
Fit fit(const std::vector<double> &y, const std::vector<double> &a, int lagA, const std::vector<double> &v, int lagV,
        std::size_t from, std::size_t to) {
    double aa = 0, av = 0, vv = 0, ya = 0, yv = 0, yy = 0;
    for (std::size_t t = from; t < to; ++t) {
        const double x1 = a[std::size_t(std::ptrdiff_t(t) + lagA)], x2 = v[std::size_t(std::ptrdiff_t(t) + lagV)];
        aa += x1 * x1;
        av += x1 * x2;
        vv += x2 * x2;
        ya += y[t] * x1;
        yv += y[t] * x2;
        yy += y[t] * y[t];
    }
    Fit f;
    const double det = aa * vv - av * av;
    f.ka = (ya * vv - yv * av) / det;
    f.kv = (yv * aa - ya * av) / det;
    double e = 0;
    for (std::size_t t = from; t < to; ++t) {
        const double r =
            y[t] - f.ka * a[std::size_t(std::ptrdiff_t(t) + lagA)] - f.kv * v[std::size_t(std::ptrdiff_t(t) + lagV)];
        e += r * r;
    }
    f.residual = e / yy;
    return f;
}

}  // namespace

TEST(SingOfflineRoad, OfflineMixAndPreviewAreTheAccompanimentAndTheSpokenVoiceAtTheirVolumes) {
    const std::string dir = sv::test::tempDir().toStdString();
    sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    "aevalsrc=0.3*sin(2*PI*110*t)+0.2*sin(2*PI*165*t)+0.1*sin(2*PI*330*t):s=44100:d=8",
                                    "-ac", "2", QString::fromStdString(dir + "/acc.mp3")});
    const std::string voicePath = dir + "/voice.wav";
    if (!writeSpokenVoice(voicePath)) {
        std::printf("espeak-ng is not installed: a synthetic voice stands in for the spoken one\n");
        writeVoice(voicePath, 6.0);
    }
    QByteArray errors;
    const int rc = sv::test::runProgram(SV_SING_OFFLINE,
                                        {QString::fromStdString(dir + "/acc.mp3"), QString::fromStdString(voicePath), "none",
                                         QString::fromStdString(dir + "/out"), "--speed", "8", "--acc-volume", "0.5",
                                         "--voice-volume", "1.0", "--preview", QString::fromStdString(dir + "/preview.wav")},
                                        nullptr, &errors);
    ASSERT_EQ(rc, 0) << errors.right(2000).toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/.sing-offline-mic.wav"));

    const MediaInfo caf = probe(dir + "/out/record.caf");
    EXPECT_EQ(caf.codec, "adpcm_ima_qt");
    const MediaInfo live = probe(dir + "/out/mixer_tmp.mp4");
    EXPECT_EQ(live.codec, "aac");
    EXPECT_EQ(live.sampleRate, 24000);
    const MediaInfo off = probe(dir + "/out/mixer_tmp.aac");
    EXPECT_EQ(off.sampleRate, 24000);
    // The offline mix ends with the shorter of the voice and the accompaniment. At 8 times real
    // time the driver's stop after the accompaniment's end lands late on a busy machine, so the
    // take may run on past it: compare with the shorter, not with the take alone.
    EXPECT_NEAR(off.duration, std::min(caf.duration, probe(dir + "/acc.mp3").duration), 0.2);
    EXPECT_GE(caf.duration, std::min(8.0, probe(voicePath).duration) - 0.1);   // the whole voice was taken

    const auto mix = channel0(decode(dir + "/out/mixer_tmp.aac"));
    const auto acc = channel0(decode(dir + "/acc.mp3"));
    // The voice at 44100 Hz; a mono voice is the same signal in both channels, as the driver
    // takes it (not the -3 dB centre of a down-mix rule).
    sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(voicePath), "-ar", "44100", "-ac", "1",
                                    QString::fromStdString(dir + "/voice44.wav")});
    const auto voice = channel0(readWav(dir + "/voice44.wav"));
    ASSERT_GT(mix.size(), std::size_t(4 * 44100));
    const std::size_t from = 44100, to = std::min<std::size_t>(mix.size(), 4 * 44100);

    // The latency: every take drops the first device buffer, so the voice is ahead by one buffer.
    media::AudioSession::shared().setPreferredIOBufferDuration(0.005);
    const int buffer = int(media::AudioSession::shared().framesPerBuffer());
    const int lag = bestLag(mix, voice, from, to, 4096);
    EXPECT_NEAR(lag, buffer, 4) << "voice lag " << lag << ", device buffer " << buffer;
    const Fit m = fit(mix, acc, 0, voice, lag, from, to);
    EXPECT_NEAR(m.ka, 0.5, 0.05);
    EXPECT_NEAR(m.kv, 1.0, 0.1);
    EXPECT_LT(m.residual, 0.05) << "the mix holds more than the two sources";

    // The preview plays the take over the accompaniment at the same volumes.
    const auto preview = channel0(readWav(dir + "/preview.wav"));
    ASSERT_GT(preview.size(), to + 8192);
    const int pa = bestLag(preview, acc, from, to, 4096), pv = bestLag(preview, voice, from, to, 4096);
    const Fit p = fit(preview, acc, pa, voice, pv, from, to);
    std::printf("offline mix: voice lag %d, gains %.3f / %.3f, residual %.4f; preview: lags %d / %d, gains %.3f / "
                "%.3f, residual %.4f\n",
                lag, m.ka, m.kv, m.residual, pa, pv, p.ka, p.kv, p.residual);
    EXPECT_NEAR(p.ka, 0.5, 0.05) << "accompaniment lag " << pa;
    EXPECT_NEAR(p.kv, 1.0, 0.1) << "voice lag " << pv;
    EXPECT_LT(p.residual, 0.05);
}
