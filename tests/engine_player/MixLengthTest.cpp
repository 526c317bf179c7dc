// The mix files hold the whole take, to within one frame of the AAC encoder: the mix written
// while recording (which the music video is cut to), and the offline mix of a commit. Takes and
// voices end inside a render pass, where the tail used to be lost: read back with ffprobe and
// decoded.

#include "AudioProcess.h"
#include "AudioSession.h"
#include "EngineSong.h"
#include "FileSoundDevice.h"
#include "PlayerTestSupport.h"
#include "WavFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace playertest;

namespace {

constexpr double kLenAccTone = 440, kLenVoiceTone = 1000;
constexpr int kLenGraphRate = 44100, kLenMixRate = 24000, kLenPass = 4096;
constexpr double kAacFrame = 1024.0 / kLenMixRate;

// The mix's length as ffprobe reports it and as decoded, both within [from, to] seconds.
void expectMixLength(const std::string &mix, double from, double to) {
    const MediaInfo m = probe(mix);
    EXPECT_EQ(m.codec, "aac");
    EXPECT_EQ(m.sampleRate, kLenMixRate);
    const double decoded = double(decode(mix, kLenMixRate).size() / 2) / kLenMixRate;
    for (double length : {m.duration, decoded}) {
        EXPECT_GE(length, from) << "probed " << m.duration << " s, decoded " << decoded << " s";
        EXPECT_LE(length, to) << "probed " << m.duration << " s, decoded " << decoded << " s";
    }
}

// Whether a tone sings in the mix over [from, to) seconds.
double levelIn(const std::vector<float> &s, double freq, double from, double to) {
    const auto a = std::size_t(from * kLenMixRate), b = std::size_t(to * kLenMixRate);
    if (s.size() / 2 < b)
        return 0;
    return toneLevel(s, 0, freq, kLenMixRate, a, b - a);
}

}  // namespace

// The take's last pass is a partial one: the mix written while recording keeps it.
TEST(MixLength, TheMixWrittenWhileRecordingHoldsTheWholeTake) {
    const std::string dir = sv::test::tempDir().toStdString();
    writeTone(dir + "/acc.wav", 5.0, kLenAccTone, 0.25);
    writeTone(dir + "/mic.wav", 5.0, kLenVoiceTone, 0.3);
    // Shorter than the save pool holds, so no scheduling can make the recording drop frames.
    constexpr std::uint64_t kTake = 20 * kLenPass + 3500;
    media::FileSoundDevice *device = nullptr;
    media::AudioSession::shared().reset();
    media::AudioSession::shared().setDeviceFactory([&] {
        auto d = std::make_unique<media::FileSoundDevice>(dir + "/mic.wav", dir + "/speaker.wav", 4.0);
        d->setFrameLimit(kTake);
        device = d.get();
        return std::unique_ptr<media::SoundDevice>(std::move(d));
    });
    const std::string mix = dir + "/mixer_tmp.mp4";
    {
        AudioProcess p(kLenGraphRate);
        p.setVersion(4.0f);
        StatusLog log(&p);
        p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.wav"));
        p.record(std::make_shared<EngineSong>(dir + "/record.caf"), mix);
        ASSERT_TRUE(log.waitFor(2));
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->waitForFrames(kTake, 30.0));
        p.stop();
        ASSERT_TRUE(log.waitFor(3));
        EXPECT_EQ(p.lastError(), 0);
        EXPECT_EQ(p.mixWriteError(), 0);
    }
    media::AudioSession::shared().reset();
    ASSERT_EQ(readWav(dir + "/speaker.wav").size() / 2, kTake);   // the take the speaker played

    const double take = double(kTake) / kLenGraphRate;
    expectMixLength(mix, take - kAacFrame, take + kAacFrame);
    // The tail sings: the accompaniment to the end, the voice (a buffer ahead of it) too.
    const std::vector<float> s = decode(mix, kLenMixRate);
    EXPECT_GT(levelIn(s, kLenAccTone, take - 0.04, take), 0.1);
    EXPECT_GT(levelIn(s, kLenVoiceTone, take - 0.075, take - 0.04), 0.1);
}

// The offline mix of a commit: voices of whole passes (the road's take: 33 passes, 3.065 s) and
// of a partial last pass. The mix runs on to the end of the pass in which the voice ends, or one
// pass of accompaniment past a voice of whole passes.
TEST(MixLength, TheOfflineMixHoldsTheWholeVoice) {
    const std::string dir = sv::test::tempDir().toStdString();
    installFileDevice("", "", 8.0);
    writeTone(dir + "/acc.wav", 5.0, kLenAccTone, 0.25);
    for (const std::uint64_t frames : {std::uint64_t(33 * kLenPass), std::uint64_t(33 * kLenPass + 1500),
                                       std::uint64_t(6 * kLenPass + 1860)}) {
        SCOPED_TRACE(frames);
        const double voiceSeconds = double(frames) / kLenGraphRate;
        const std::string voice = dir + "/voice.wav", mix = dir + "/mixer_tmp.aac";
        writeTone(voice, voiceSeconds, kLenVoiceTone, 0.3);
        AudioProcess p(kLenGraphRate);
        p.setVersion(4.0f);
        StatusLog log(&p);
        p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.wav"));
        p.attachAudio(1, std::make_shared<EngineSong>(voice));
        p.saveAudio(mix);
        ASSERT_TRUE(log.waitFor(7, 60));
        EXPECT_EQ(p.lastError(), 0);

        const double passes = double(frames / kLenPass + 1) * kLenPass / kLenGraphRate;
        expectMixLength(mix, passes - kAacFrame, passes + kAacFrame);
        // The voice sings to its last pass's end.
        const std::vector<float> s = decode(mix, kLenMixRate);
        EXPECT_GT(levelIn(s, kLenVoiceTone, voiceSeconds - 0.03, voiceSeconds), 0.1);
        EXPECT_GT(levelIn(s, kLenAccTone, voiceSeconds - 0.03, voiceSeconds), 0.1);
    }
    resetSession();
}
