// A short take sung through a real sound server: the engine plays the accompaniment to
// PulseAudio's null sink through PortAudio, and records the sink's monitor as its microphone,
// so the voice file must hold the accompaniment's tone. Skipped only when no server can start.

#include "AudioProcess.h"
#include "AudioSession.h"
#include "EngineSong.h"
#include "PlayerTestSupport.h"
#include "PortAudioSoundDevice.h"
#include "SoundServerFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace playertest;

namespace {

class SoundServer : public SoundServerFixture<> {};

TEST_F(SoundServer, ATakeRecordsWhatThePortAudioPathPlays) {
    ASSERT_GT(media::PortAudioSoundDevice::deviceCount(), 0);
    const std::string dir = sv::test::tempDir().toStdString();
    writeEncodedTone(dir + "/acc.mp3", 6.0, 440, 0.5);
    // The real device, and a note that the engine opened it (not the silent fallback).
    std::atomic<int> opened{0};
    media::AudioSession::shared().setDeviceFactory([&opened] {
        ++opened;
        return std::unique_ptr<media::SoundDevice>(new media::PortAudioSoundDevice);
    });
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.mp3"));
    const std::string voice = dir + "/record.caf", mix = dir + "/mixer_tmp.mp4";
    p.record(std::make_shared<EngineSong>(voice), mix);
    ASSERT_TRUE(log.waitFor(2, 30));
    ASSERT_TRUE(waitUntil([&] { return p.currentTime() >= 2.5; }, 60));
    p.stop();
    ASSERT_TRUE(log.waitFor(3, 30));
    EXPECT_GT(opened.load(), 0);
    EXPECT_EQ(p.lastError(), 0);
    const MediaInfo v = probe(voice);
    EXPECT_EQ(v.codec, "adpcm_ima_qt");
    const std::vector<float> samples = decode(voice);
    ASSERT_GT(samples.size() / 2, std::size_t(44100));
    // The microphone (the sink's monitor) heard the accompaniment the speaker played. On a busy
    // machine the server may drop buffers, so the clearest half second counts, and the tone must
    // stand far above a frequency nobody played.
    double best = 0, other = 0;
    for (std::size_t from = 0; from + 22050 <= samples.size() / 2; from += 11025) {
        const double level = toneLevel(samples, 0, 440, 44100, from, 22050);
        if (level > best) {
            best = level;
            other = toneLevel(samples, 0, 1000, 44100, from, 22050);
        }
    }
    EXPECT_GT(best, 0.01);
    EXPECT_GT(best, 10 * other);
}

}  // namespace
