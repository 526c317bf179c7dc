// The whole road headless through the sing-offline driver: an MP3 accompaniment and a spoken
// voice (espeak-ng's WAV, 22050 Hz mono) through record, preview and the offline mix. The
// offline mix decoded back must be the accompaniment at its volume plus the voice at its
// volume, the voice on the beat (the device's one buffer of latency taken out, within a
// millisecond); the preview must hold both too.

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

    // The file-backed device hands the microphone over one buffer late and says so; the take
    // leaves that buffer out, so the voice lands where it was sung.
    const int lag = bestLag(mix, voice, from, to, 4096);
    EXPECT_NEAR(lag, 0, 44) << "voice lag " << lag << " frames";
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
