// The whole road headless through the sing-offline driver: an MP3 accompaniment and a voice
// WAV through record and the offline mix. The offline mix decoded back must be the
// accompaniment at its volume plus the voice at its volume, the voice ahead by the engine's
// fixed capture latency.

#include "AudioSession.h"
#include "PlayerTestSupport.h"
#include "WavFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>
#include <random>

using namespace playertest;

namespace {

// A voice stand-in: many unrelated partials under a syllable-like envelope (sharp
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

}  // namespace

TEST(SingOfflineRoad, OfflineMixIsTheAccompanimentAndTheVoiceAtTheirVolumes) {
    const std::string dir = sv::test::tempDir().toStdString();
    QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                 "aevalsrc=0.3*sin(2*PI*110*t)+0.2*sin(2*PI*165*t)+0.1*sin(2*PI*330*t):s=44100:d=8",
                                 "-ac", "2", QString::fromStdString(dir + "/acc.mp3")});
    writeVoice(dir + "/voice.wav", 6.0);
    QProcess run;
    run.start(SV_SING_OFFLINE, {QString::fromStdString(dir + "/acc.mp3"), QString::fromStdString(dir + "/voice.wav"),
                                "none", QString::fromStdString(dir + "/out"), "--speed", "8", "--acc-volume", "0.5",
                                "--voice-volume", "1.0"});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().right(2000).toStdString();

    const MediaInfo caf = probe(dir + "/out/record.caf");
    EXPECT_EQ(caf.codec, "adpcm_ima_qt");
    const MediaInfo live = probe(dir + "/out/mixer_tmp.mp4");
    EXPECT_EQ(live.codec, "aac");
    EXPECT_EQ(live.sampleRate, 24000);
    const MediaInfo off = probe(dir + "/out/mixer_tmp.aac");
    EXPECT_EQ(off.sampleRate, 24000);
    EXPECT_NEAR(off.duration, caf.duration, 0.2);

    const auto mix = channel0(decode(dir + "/out/mixer_tmp.aac"));
    const auto acc = channel0(decode(dir + "/acc.mp3"));
    const auto voice = channel0(readWav(dir + "/voice.wav"));
    ASSERT_GT(mix.size(), std::size_t(4 * 44100));

    // The latency: every take drops the first device buffer, so the voice is ahead by one buffer.
    media::AudioSession::shared().setPreferredIOBufferDuration(0.005);
    const int buffer = int(media::AudioSession::shared().framesPerBuffer());
    const std::size_t from = 44100, to = std::min<std::size_t>(mix.size(), 4 * 44100);
    auto corr = [&](int lag) {   // mix[t] against voice[t + lag]
        double s = 0;
        for (std::size_t t = from; t < to; ++t) s += mix[t] * voice[t + std::size_t(lag)];
        return s;
    };
    int bestLag = 0;
    double best = -1e300;
    for (int lag = 0; lag <= 4096; ++lag) {
        const double c = corr(lag);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    // The take drops its first device buffer: the voice is ahead by exactly one buffer.
    EXPECT_NEAR(bestLag, buffer, 4) << "voice lag " << bestLag << ", device buffer " << buffer;

    // Least squares of the mix on the accompaniment and the aligned voice.
    double aa = 0, av = 0, vv = 0, ma = 0, mv = 0;
    for (std::size_t t = from; t < to; ++t) {
        const double a = acc[t], v = voice[t + std::size_t(bestLag)];
        aa += a * a;
        av += a * v;
        vv += v * v;
        ma += mix[t] * a;
        mv += mix[t] * v;
    }
    const double det = aa * vv - av * av;
    const double ka = (ma * vv - mv * av) / det, kv = (mv * aa - ma * av) / det;
    EXPECT_NEAR(ka, 0.5, 0.05);
    EXPECT_NEAR(kv, 1.0, 0.1);
}
