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
#include "RealtimeScheduling.h"
#include "SoundServerFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cmath>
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

// The speaker plays what the microphone hears, as monitoring does, with a click on request: the
// distance in stream frames from the click played to its first frame heard is the round trip.
struct MonitorLoop {
    std::atomic<std::int64_t> frame{0};
    std::atomic<std::int64_t> clickAt{-1};
    std::atomic<std::int64_t> heardAt{-1};
    std::atomic<std::int64_t> stallAt{-1};   // the callback holds the device's thread once here
    int inChannels = 1, outChannels = 2;
    static void callback(void *ref, const float *in, float *out, std::uint32_t frames) {
        auto *l = static_cast<MonitorLoop *>(ref);
        const std::int64_t base = l->frame.load(), click = l->clickAt.load();
        const std::int64_t stall = l->stallAt.load();
        if (stall >= 0 && stall >= base && stall < base + frames) {
            l->stallAt = -1;
            // Far past everything the speaker holds: it runs dry whatever the machine does.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::int64_t f = base + i;
            const float v = click >= 0 && f >= click && f < click + 256 ? 0.9f : 0.0f;
            for (int c = 0; c < l->outChannels; ++c) out[std::size_t(l->outChannels) * i + c] = v;
            if (in && click >= 0 && f > click && l->heardAt.load() < 0 && std::fabs(in[std::size_t(l->inChannels) * i]) > 0.02f)
                l->heardAt = f;
        }
        l->frame = base + frames;
    }
    // The round trip of a click in frames, or -1 when none came back. A click that falls into a
    // gap the busy machine caused is lost: another follows it, 0.2 s of stream later.
    std::int64_t roundTrip() {
        for (int tries = 0; tries < 20; ++tries) {
            heardAt = -1;
            const std::int64_t click = frame.load() + 4410;
            clickAt = click;
            const std::int64_t quiet = click + 11025;   // the click long gone round, its tail died away
            if (!waitUntil([&] { return frame.load() >= quiet; }, 30)) break;   // the stream stopped
            clickAt = -1;
            if (heardAt.load() >= 0) return heardAt.load() - click;
        }
        return -1;
    }
};

// The round trip at each buffer size, in stream frames: two buffers plus the speaker's margin,
// and the margin is what carries the speaker over a late buffer from the microphone. Small
// buffers give it what they leave of the budget (a margin cut short shows as a round trip well
// under the budget); large ones keep the least margin (one grown at every size shows as a round
// trip well over two buffers plus it).
TEST_F(SoundServer, SmallBuffersGiveTheSpeakersMarginWhatTheyLeaveOfTheBudget) {
    const double budget = media::PulseSoundDevice::kRoundTripBudget * 44100;
    const struct {
        std::uint32_t buffer;
        double roundTrip;   // frames
    } cases[] = {{64, budget}, {128, budget}, {256, 2 * 256 + media::PulseSoundDevice::kMarginFrames}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buffer);
        // A busy machine can make the speaker run dry during a run; the steady figure is read
        // from a run without gaps, and a few runs are tried for one.
        for (int run = 1;; ++run) {
            media::PulseSoundDevice device;
            MonitorLoop loop;
            media::SoundDeviceConfig config;
            config.framesPerBuffer = c.buffer;
            ASSERT_EQ(device.open(config, &MonitorLoop::callback, &loop), 0) << device.lastError();
            loop.inChannels = device.config().inputChannels;
            loop.outChannels = device.config().outputChannels;
            ASSERT_EQ(device.start(), 0);
            ASSERT_TRUE(waitUntil([&] { return loop.frame.load() >= 22050; }, 60));
            const std::int64_t measured = loop.roundTrip();
            const std::uint32_t margin = media::PulseSoundDevice::marginFrames(c.buffer, 44100);
            std::printf("%u frames: round trip %lld frames, margin %u\n", c.buffer, (long long)measured, margin);
            ASSERT_GT(measured, 0) << device.underruns() << " gaps";
            // A stream that never stalled holds its steady figure: nothing of it was cut.
            if (device.reanchors() == 0) {
                EXPECT_EQ(device.trims(), 0u);
            }
            if (device.underruns() == 0) {
                EXPECT_NEAR(double(measured), c.roundTrip, 48.0);
                break;
            }
            std::printf("  %llu gaps, %llu times put back on the margin\n", (unsigned long long)device.underruns(),
                        (unsigned long long)device.reanchors());
            if (run == 3) {
                // Gaps every time: each delays all the speaker plays after it, so the click comes
                // back later, except that a stream put back on its margin after a stall has the
                // margin cut by the backlog the server's timing guessed (down to a quarter). A
                // margin cut short for good would still show as one well under even that.
                const double cut = device.reanchors() > 0 ? 0.75 * margin : 0.0;
                EXPECT_GE(double(measured), c.roundTrip - 48.0 - cut);
                break;
            }
        }
    }
}

// A callback held far past the speaker's buffer once: the speaker runs dry, and the device puts
// its stream back on the margin it had, so a click afterwards comes back after as many frames as
// before the gap (a stream left short would answer sooner and run dry at every later hiccup).
TEST_F(SoundServer, AfterAGapTheSpeakerComesBackToItsRoundTrip) {
    for (const std::uint32_t buffer : {64u, 256u}) {
        SCOPED_TRACE(buffer);
        media::PulseSoundDevice device;
        MonitorLoop loop;
        media::SoundDeviceConfig config;
        config.framesPerBuffer = buffer;
        ASSERT_EQ(device.open(config, &MonitorLoop::callback, &loop), 0) << device.lastError();
        loop.inChannels = device.config().inputChannels;
        loop.outChannels = device.config().outputChannels;
        ASSERT_GT(loop.inChannels, 0);
        ASSERT_EQ(device.start(), 0);
        ASSERT_TRUE(waitUntil([&] { return loop.frame.load() >= 22050; }, 60));
        const std::int64_t before = loop.roundTrip();
        ASSERT_GT(before, 0) << device.failures() << " failures: " << device.lastError() << ", " << device.underruns()
                             << " gaps, " << loop.frame.load() << " frames";
        const std::uint64_t gaps = device.underruns();
        loop.stallAt = loop.frame.load() + std::int64_t(buffer);
        ASSERT_TRUE(waitUntil([&] { return device.underruns() > gaps; }, 60));
        const std::int64_t after = loop.roundTrip();
        std::printf("%u frames: round trip %lld frames before the gap, %lld after (%llu cuts)\n", buffer, (long long)before,
                    (long long)after, (unsigned long long)device.trims());
        EXPECT_EQ(device.failures(), 0u) << device.lastError();
        // Sound flows again, about as far behind as before: a stream left short never plays the
        // click, one that kept the gap's backlog plays it the whole gap (6615 frames) later. How
        // late the first buffer after the gap comes on a busy machine makes up the rest.
        ASSERT_GT(after, 0) << device.failures() << " failures: " << device.lastError() << ", " << device.underruns()
                            << " gaps, " << loop.frame.load() << " frames";
        EXPECT_NEAR(double(after), double(before), 1024.0);
        device.close();
    }
}

// The thread that hands the microphone to the speaker runs real-time wherever this process is
// granted it, on both devices and at every start (PortAudio starts a thread of its own each time);
// where it is not granted the device runs on all the same.
TEST_F(SoundServer, TheDevicesThreadRunsRealTimeWhereGranted) {
    bool granted = false;
    std::thread([&granted] { granted = media::RealtimeScheduling::requestForThisThread(); }).join();
    std::printf("real-time scheduling %s\n", granted ? "granted" : "not granted");
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<int> policy{-1};
    };
    const auto callback = [](void *ref, const float *, float *, std::uint32_t) {
        auto *seen = static_cast<Seen *>(ref);
        int policy = -1;
        sched_param param{};
        if (pthread_getschedparam(pthread_self(), &policy, &param) == 0) seen->policy = policy;
        ++seen->calls;
    };
    for (const bool viaPortAudio : {false, true}) {
        SCOPED_TRACE(viaPortAudio ? "PortAudio" : "PulseAudio");
        std::unique_ptr<media::SoundDevice> device(viaPortAudio ? static_cast<media::SoundDevice *>(new media::PortAudioSoundDevice)
                                                                : new media::PulseSoundDevice);
        Seen seen;
        media::SoundDeviceConfig config;
        ASSERT_EQ(device->open(config, callback, &seen), 0) << device->lastError();
        for (int start = 0; start < 2; ++start) {
            seen.policy = -1;
            // ALSA's bridge to the sound server can fail a capture poll when every core is busy,
            // and PortAudio then ends its callback thread: such a start is tried again (the
            // policy is read from callbacks, so a start with none says nothing).
            bool called = false;
            for (int attempt = 0; attempt < 3 && !called; ++attempt) {
                const int calls = seen.calls.load();
                ASSERT_EQ(device->start(), 0) << device->lastError();
                ASSERT_TRUE(waitUntil([&] { return seen.calls.load() > calls + 2 || !device->isRunning(); }, 30));
                called = seen.calls.load() > calls;
                device->stop();
            }
            ASSERT_TRUE(called) << "start " << start << ": no callback in three starts";
            EXPECT_EQ(seen.policy.load() == SCHED_FIFO, granted) << "start " << start << ": policy " << seen.policy.load();
        }
        device->close();
    }
}

class SoundServerTake : public SoundServerFixture<::testing::TestWithParam<bool>> {};

TEST_P(SoundServerTake, ATakeRecordsWhatTheDevicePlays) {
    const bool viaPortAudio = GetParam();
    if (viaPortAudio) {
        ASSERT_GT(media::PortAudioSoundDevice::deviceCount(), 0);
    }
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
