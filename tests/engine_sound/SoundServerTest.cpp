// A short take sung through a real sound server: the engine plays the accompaniment to
// PulseAudio's null sink, through the server's own client and through PortAudio, and records
// the sink's monitor as its microphone, so the voice file must hold the accompaniment's tone.
// Skipped only when no server can start.

#include "AudioProcess.h"
#include "AudioSession.h"
#include "EngineSong.h"
#include "PlayerTestSupport.h"
#include "PortAudioSoundDevice.h"
#include "PulseSoundDevice.h"
#include "SoundServerFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace playertest;

namespace {

class SoundServer : public SoundServerFixture<> {};

// With a server running, the session's device is the server's own, with its figures.
TEST_F(SoundServer, TheSessionOpensTheServersOwnDeviceWithItsLatency) {
    EXPECT_TRUE(media::PulseSoundDevice::serverAvailable());
    const std::unique_ptr<media::SoundDevice> device = media::AudioSession::shared().makeDevice();
    EXPECT_EQ(device->name(), "PulseAudio");
    media::SoundDeviceConfig config;
    config.framesPerBuffer = 256;
    ASSERT_EQ(device->open(config, [](void *, const float *, float *, std::uint32_t) {}, nullptr), 0) << device->lastError();
    const media::SoundDeviceLatency l = device->latency();
    std::printf("reported output %.1f ms, input %.1f ms\n", l.output * 1000, l.input * 1000);
    // The figure is the server's timing of both streams; when its samples disagree (the streams
    // still settling on a busy machine) the device gives none rather than a wrong one.
    if (l.known) {
        EXPECT_GT(l.output, 0);
        EXPECT_GE(l.input, 0);
        EXPECT_GE(l.roundTrip(), 256 / 44100.0 - 1e-4);   // at least the buffer read
    } else {
        EXPECT_EQ(l.roundTrip(), 0);
    }
    device->close();
}

// A callback that holds the device's thread past what the speaker has in hand: the server finds
// the playback stream empty and the device counts it. Once stop() returns nothing calls back.
TEST_F(SoundServer, TheServersDeviceCountsTheBuffersItsSpeakerFoundEmpty) {
    media::PulseSoundDevice device;
    struct Calls {
        std::atomic<int> count{0};
    } calls;
    media::SoundDeviceConfig config;
    config.framesPerBuffer = 256;
    const auto callback = [](void *ref, const float *, float *, std::uint32_t) {
        auto *c = static_cast<Calls *>(ref);
        // Every twentieth buffer comes 100 ms late: far past the speaker's buffer.
        if (++c->count % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    ASSERT_EQ(device.open(config, callback, &calls), 0) << device.lastError();
    const std::uint64_t before = device.underruns();
    ASSERT_EQ(device.start(), 0);
    ASSERT_TRUE(waitUntil([&] { return device.underruns() > before && calls.count.load() > 40; }, 60))
        << device.underruns();
    device.stop();
    const int stopped = calls.count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));   // a late callback would show here
    EXPECT_EQ(calls.count.load(), stopped);
    EXPECT_FALSE(device.isRunning());
    device.close();
}

class SoundServerTake : public SoundServerFixture<::testing::TestWithParam<bool>> {};

TEST_P(SoundServerTake, ATakeRecordsWhatTheDevicePlays) {
    const bool viaPortAudio = GetParam();
    if (viaPortAudio) ASSERT_GT(media::PortAudioSoundDevice::deviceCount(), 0);
    const std::string dir = sv::test::tempDir().toStdString();
    writeEncodedTone(dir + "/acc.mp3", 6.0, 440, 0.5);
    // The real device, and a note that the engine opened it (not the silent fallback).
    std::atomic<int> opened{0};
    media::AudioSession::shared().setDeviceFactory([&opened, viaPortAudio] {
        ++opened;
        return viaPortAudio ? std::unique_ptr<media::SoundDevice>(new media::PortAudioSoundDevice)
                            : std::unique_ptr<media::SoundDevice>(new media::PulseSoundDevice);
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

INSTANTIATE_TEST_SUITE_P(Devices, SoundServerTake, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "PortAudio" : "PulseAudio"; });

}  // namespace
