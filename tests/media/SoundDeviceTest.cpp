// The sound devices under the remote I/O unit: the file-backed device captures the input WAV
// sample for sample, one buffer late as it reports, and writes exactly what was rendered; PortAudio without a sound card fails
// cleanly and the unit falls back to the file-backed device.

#include "AudioSession.h"
#include "FileSoundDevice.h"
#include "MediaTestTools.h"
#include "PortAudioSoundDevice.h"
#include "RemoteIOUnit.h"
#include "WavFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace media;

namespace {

struct Loopback {
    RemoteIOUnit *unit = nullptr;
    std::vector<std::int32_t> capturedL, capturedR;   // preallocated: the callback appends without allocating
    std::size_t count = 0;
    mt::StereoBuffer scratch{4096};

    static int render(void *ref, std::uint32_t *flags, const AudioTimeStamp *ts, std::uint32_t, std::uint32_t frames,
                      AudioBufferList *io) {
        auto *self = static_cast<Loopback *>(ref);
        // Capture first (the microphone is output element 1), then play it back.
        int err = self->unit->render(flags, ts, 1, frames, io);
        if (err) return err;
        const auto *l = static_cast<const std::int32_t *>(io->buffers[0].data);
        const auto *r = static_cast<const std::int32_t *>(io->buffers[1].data);
        for (std::uint32_t i = 0; i < frames && self->count < self->capturedL.size(); ++i, ++self->count) {
            self->capturedL[self->count] = l[i];
            self->capturedR[self->count] = r[i];
        }
        return 0;
    }
};

void enableCapture(RemoteIOUnit &unit) {
    std::uint32_t one = 1;
    ASSERT_EQ(unit.setProperty(kPropertyEnableIO, kScopeInput, 1, &one, sizeof one), 0);
    ASSERT_EQ(unit.setStreamFormat(kScopeOutput, 1, AudioStreamFormat::fixed824(44100)), 0);
}

TEST(FileSoundDeviceTest, CapturesTheInputAndWritesWhatWasRendered) {
    const QString dir = sv::test::tempDir();
    const std::string in = (dir + "/mic.wav").toStdString(), out = (dir + "/speaker.wav").toStdString();
    // 1.5 s of a stereo pattern reaching both extremes.
    const std::size_t frames = 66150;
    std::vector<std::int16_t> pcm(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        pcm[2 * i] = std::int16_t(std::lround(32767.0 * std::sin(i * 0.01)));
        pcm[2 * i + 1] = std::int16_t(i % 2 ? -32768 : int(i % 32768));
    }
    ASSERT_TRUE(WavFile::write(in, pcm.data(), frames, 2, 44100));

    RemoteIOUnit unit;
    enableCapture(unit);
    auto *device = new FileSoundDevice(in, out, 0.0);   // as fast as it can
    const std::size_t late = AudioSession::shared().framesPerBuffer();
    device->setFrameLimit(frames + late);
    unit.setDevice(std::unique_ptr<SoundDevice>(device));
    Loopback loop;
    loop.unit = &unit;
    loop.capturedL.resize(frames + late);
    loop.capturedR.resize(frames + late);
    ASSERT_EQ(unit.setRenderCallback(0, {&Loopback::render, &loop}), 0);
    ASSERT_EQ(unit.initialize(), 0);
    ASSERT_EQ(unit.start(), 0);
    // The device's latency is the one buffer its input lies behind; the unit's pulls carry it.
    EXPECT_TRUE(device->latency().known);
    EXPECT_DOUBLE_EQ(device->latency().input * 44100, double(late));
    EXPECT_DOUBLE_EQ(device->latency().output, 0.0);
    EXPECT_DOUBLE_EQ(unit.roundTripFrames(), double(late));
    ASSERT_TRUE(device->waitForFrames(frames + late, 20.0));
    unit.stop();

    ASSERT_EQ(loop.count, frames + late);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < late; ++i)
        if (loop.capturedL[i] != 0 || loop.capturedR[i] != 0) ++bad;
    for (std::size_t i = 0; i < frames; ++i)
        if (loop.capturedL[late + i] != pcm[2 * i] * 512 || loop.capturedR[late + i] != pcm[2 * i + 1] * 512) ++bad;
    EXPECT_EQ(bad, 0u);

    std::vector<std::int16_t> written;
    int channels = 0, rate = 0;
    ASSERT_TRUE(WavFile::read(out, &written, &channels, &rate));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    ASSERT_EQ(written.size(), pcm.size() + 2 * late);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), written.begin() + std::ptrdiff_t(2 * late)));
    // ffmpeg reads the same file.
    EXPECT_EQ(mt::ffmpegDecodedFrames(QString::fromStdString(out)), std::int64_t(frames + late));
}

TEST(FileSoundDeviceTest, KeepsItsOwnClockAndStopsPromptly) {
    FileSoundDevice device({}, {}, 1.0);   // real time, no files
    std::atomic<std::uint32_t> calls{0};
    auto cb = [](void *ref, const float *, float *out, std::uint32_t frames) {
        static_cast<std::atomic<std::uint32_t> *>(ref)->fetch_add(1);
        (void)out;
        (void)frames;
    };
    ASSERT_EQ(device.open({44100, 441, 2, 2}, cb, &calls), 0);
    ASSERT_EQ(device.start(), 0);
    // 0.1 s of audio takes about 0.1 s; we only check that it is paced (not thousands of calls).
    ASSERT_TRUE(device.waitForFrames(4410, 5.0));
    device.stop();
    EXPECT_LT(calls.load(), 200u);
    EXPECT_FALSE(device.isRunning());
    device.close();
    // A missing input file is an error, not a crash.
    FileSoundDevice bad("/nonexistent/mic.wav", {}, 0);
    EXPECT_NE(bad.open({44100, 256, 2, 2}, cb, &calls), 0);
    EXPECT_FALSE(bad.lastError().empty());
}

TEST(PortAudioSoundDeviceTest, WithoutASoundCardFailsCleanlyAndTheUnitFallsBack) {
    int count = PortAudioSoundDevice::deviceCount();
    ASSERT_GE(count, 0);
    if (count > 0) GTEST_SKIP() << "this machine has a sound card";
    PortAudioSoundDevice device;
    auto cb = [](void *, const float *, float *, std::uint32_t) {};
    EXPECT_EQ(device.open({44100, 256, 2, 2}, cb, nullptr), kAudioDeviceUnavailable);
    EXPECT_FALSE(device.lastError().empty());
    device.close();

    // The remote I/O unit asks the session for the default device and goes on without sound.
    AudioSession::shared().reset();
    RemoteIOUnit unit;
    ASSERT_EQ(unit.initialize(), 0);
    EXPECT_EQ(unit.start(), 0);
    ASSERT_NE(unit.device(), nullptr);
    EXPECT_EQ(unit.device()->name(), "File");
    EXPECT_FALSE(unit.lastDeviceError().empty());
    EXPECT_EQ(unit.stop(), 0);
}

TEST(AudioSessionTest, RoutesInterruptionsAndPreferences) {
    AudioSession &s = AudioSession::shared();
    s.reset();
    EXPECT_EQ(s.currentRouteName(), "Speaker");
    EXPECT_EQ(s.framesPerBuffer(), 256u);   // 5 ms at 44100 Hz, rounded up to a power of two
    EXPECT_NE(s.setPreferredSampleRate(-1), 0);
    EXPECT_NE(s.setPreferredIOBufferDuration(0), 0);
    EXPECT_EQ(s.setCategory(AudioSession::kCategoryPlayAndRecord), 0);
    EXPECT_EQ(s.category(), AudioSession::kCategoryPlayAndRecord);

    std::vector<std::pair<int, std::string>> routes;
    std::vector<int> interruptions;
    int t1 = s.addRouteChangeListener([&](int reason, const std::string &old) { routes.emplace_back(reason, old); });
    int t2 = s.addInterruptionListener([&](int type) { interruptions.push_back(type); });
    s.changeRoute("Headphones", AudioSession::kRouteChangeNewDeviceAvailable);
    s.changeRoute("Speaker", AudioSession::kRouteChangeOldDeviceUnavailable);
    s.setActive(true);
    s.interrupt(AudioSession::kInterruptionBegan);
    EXPECT_FALSE(s.isActive());
    s.interrupt(AudioSession::kInterruptionEnded);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0], std::make_pair(1, std::string("Speaker")));
    EXPECT_EQ(routes[1], std::make_pair(2, std::string("Headphones")));
    EXPECT_EQ(interruptions, (std::vector<int>{1, 0}));
    s.removeListener(t1);
    s.removeListener(t2);
    s.changeRoute("USB Audio", 1);
    s.interrupt(1);
    EXPECT_EQ(routes.size(), 2u);
    EXPECT_EQ(interruptions.size(), 2u);
    EXPECT_EQ(s.currentRouteName(), "USB Audio");
    s.reset();
}

}  // namespace
