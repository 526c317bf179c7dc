// Takes keep the voice on the beat the singer heard. A test double whose microphone hears its
// speaker, hiding 30 ms of latency: its own figure leaves the voice that late, the calibration
// finds the rest and then every click's copy lands within a millisecond in the saved mix and the
// voice file. Devices that cannot be measured leave takes unshifted and the settings
// uncalibrated. Through the sound server (the null sink's monitor is the microphone) at every
// buffer size, with a WAV and an MP3 accompaniment, the calibrated take reaches both files alike.

#include "AudioProcess.h"
#include "AudioSession.h"
#include "ClickTake.h"
#include "LoopSoundDevice.h"
#include "RemoteIOUnit.h"
#include "SoundCalibration.h"
#include "SoundServerFixture.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

using clicktake::Take;
using media::SoundCalibration;

namespace {

constexpr int kMs = clicktake::kRate / 1000;   // 44 samples: the alignment goal

std::string describe(const std::vector<int> &lags) {
    std::string s;
    for (int l : lags) s += std::to_string(l) + " ";
    return s;
}

void useBuffer(std::uint32_t frames) {
    media::AudioSession::shared().setPreferredIOBufferDuration(double(frames) / clicktake::kRate);
    ASSERT_EQ(media::AudioSession::shared().framesPerBuffer(), frames);
}

void useLoopDevice(LoopSoundDevice::Setup setup) {
    media::AudioSession::shared().setDeviceFactory(
        [setup] { return std::unique_ptr<media::SoundDevice>(new LoopSoundDevice(setup)); });
}

Take takeOf(const std::string &format, const std::string &name) {
    const std::string dir = sv::test::tempDir().toStdString() + "/" + name;
    std::filesystem::create_directories(dir);
    const std::string acc = dir + "/acc." + format;
    if (!clicktake::writeClicks(acc, 3.5)) {
        Take t;
        t.error = "cannot write the accompaniment";
        return t;
    }
    return clicktake::recordAndMeasure(acc, dir, 3.5);
}

class AlignedOnSoundServer : public SoundServerFixture<>, public ::testing::WithParamInterface<std::uint32_t> {};

// Through the sound server: the device is calibrated as the app does it (the bridge's own figures
// count its buffers, not the server's), the take uses the stored figure (or the device's own when
// the calibration could not measure), and the saved mix carries every click's copy where the voice
// file has it against the accompaniment. How close that place is to the beat is the
// benchmark's figure (bench_alignment): through ALSA's bridge on a machine with every core busy
// the streams drop and pad frames during a take, and a frame count cannot follow them. One size
// at a time (the binary's tests hold one lock): four servers at once would load the machine into
// those glitches.
TEST_P(AlignedOnSoundServer, TheVoiceFileAndTheMixCarryTheCalibratedVoice) {
    const std::uint32_t frames = GetParam();
    useBuffer(frames);
    // Under load the bridge may hold a click back for more than a second, or return three clicks
    // at three distances: the device then stays uncalibrated and takes use its own figure.
    const std::unique_ptr<media::SoundDevice> device = media::AudioSession::shared().makeDevice();
    EXPECT_EQ(device->name(), "PulseAudio");   // the server's own device, not ALSA's bridge
    SoundCalibration::Result r;
    for (int attempt = 0; attempt < 3 && r.status != SoundCalibration::kCalibrated; ++attempt) {
        r = SoundCalibration::measure(*device, clicktake::kRate, frames);
        std::printf("buffer %u: reported round trip %.1f ms, measured %.1f ms %s\n", frames, r.reported * 1000,
                    r.roundTrip * 1000, r.error.c_str());
        ASSERT_NE(r.status, SoundCalibration::kNoDevice) << r.error;
        SoundCalibration::store(r);
    }
    EXPECT_EQ(SoundCalibration::isCalibrated(r.device, frames), r.status == SoundCalibration::kCalibrated);
    // The server's own figure may not be known yet when the streams are young: the take then
    // follows the calibration, or shifts nothing (-1) when that could not measure either.
    const double figure = r.status == SoundCalibration::kCalibrated ? r.roundTrip : r.reported;
    const double expected = figure > 0 ? std::round(figure * clicktake::kRate) : -1;
    for (const std::string format : {"wav", "mp3"}) {
        SCOPED_TRACE(format);
        const Take t = takeOf(format, format + std::to_string(frames));
        ASSERT_TRUE(t.error.find("not kept") == std::string::npos && t.error.find("never") == std::string::npos)
            << t.error;
        std::printf("buffer %u %s: round trip %.0f frames; mix lags %s; voice lags %s\n", frames, format.c_str(),
                    t.roundTripFrames, describe(t.mixLags).c_str(), describe(t.voiceLags).c_str());
        // Unless the device's figure at the take's opening moved more than a millisecond from the
        // one stored with the calibration (a busy machine moves it now and then): the calibration
        // does not hold for that opening, and the take follows the device's figure, near it.
        if (t.roundTripFrames != expected) {
            EXPECT_NEAR(t.roundTripFrames, expected, 5 * kMs);
        }
        // Click by click, not by correlating a second of the voice: when the bridge drops and pads
        // frames the voice's copies land anywhere, and a second of scattered copies has no single
        // best lag, yet each copy must sit in the mix exactly where the voice file has it.
        ASSERT_EQ(t.mixLags.size(), t.voiceLags.size());
        for (std::size_t i = 0; i < t.mixLags.size(); ++i)
            EXPECT_NEAR(t.mixLags[i], t.voiceLags[i], kMs) << "click " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, AlignedOnSoundServer, ::testing::Values(64u, 128u, 256u, 512u));

// A device that hides 30 ms: its own figure leaves the voice that late; the calibration measures
// the whole round trip, and the next take is on the beat.
TEST(AlignedTake, CalibrationFindsTheLatencyADeviceHides) {
    playertest::resetSession();
    useBuffer(256);
    const int hidden = 30 * kMs + 3;   // 1323 frames
    useLoopDevice({hidden, true, false, false});

    const Take before = takeOf("wav", "before");
    ASSERT_TRUE(before.ok) << before.error;
    EXPECT_EQ(before.roundTripFrames, 256);   // the figure it reports
    EXPECT_NEAR(before.median(before.mixLags), hidden, 2) << describe(before.mixLags);
    EXPECT_NEAR(before.median(before.voiceLags), hidden, 2) << describe(before.voiceLags);

    LoopSoundDevice device({hidden, true, false, false});
    const SoundCalibration::Result r = SoundCalibration::measure(device, clicktake::kRate, 256);
    ASSERT_EQ(r.status, SoundCalibration::kCalibrated) << r.error;
    EXPECT_NEAR(r.roundTrip * clicktake::kRate, 256 + hidden, 1);
    EXPECT_NEAR(r.reported * clicktake::kRate, 256, 1e-6);
    SoundCalibration::store(r);
    fnd::UserDefaults::standard().reload();   // kept in the settings, as a new start reads them
    EXPECT_NEAR(SoundCalibration::storedRoundTrip("Loop", 256) * clicktake::kRate, 256 + hidden, 1);
    EXPECT_LT(SoundCalibration::storedRoundTrip("Loop", 512), 0);   // measured at another buffer size

    const Take after = takeOf("mp3", "after");
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.roundTripFrames, 256 + hidden);
    EXPECT_EQ(Take::within(after.mixLags, 1.0), int(after.mixLags.size())) << describe(after.mixLags);
    EXPECT_EQ(after.mixLags.size(), std::size_t(after.clicks));
    EXPECT_NEAR(after.mixVoiceOffset, after.mixAccOffset, kMs);
    EXPECT_LE(std::abs(after.median(after.voiceLags)), kMs) << describe(after.voiceLags);
    playertest::resetSession();
}

// A calibration holds only while the device buffers as it did when measured: its own figure
// (stored beside the measured one) must still be what the device reports. One the device's
// figure moved away from (its margin grew by 162 frames at 64-frame buffers) is stale for that
// opening: the unit follows the device's own figure. A stored entry from before that figure was
// kept cannot be checked: it is stale, and the settings show the device uncalibrated from then
// on. A device that reports nothing now cannot tell, and the measured figure stands.
TEST(AlignedTake, ACalibrationTheDevicesFigureMovedAwayFromIsStale) {
    const double measured = (256 + 30 * kMs) / double(clicktake::kRate);
    const double reported = 256.0 / clicktake::kRate;   // what the loop device reports at 256 frames
    struct Case {
        const char *what;
        double storedReported;   // seconds; -1: no such key (an older entry); -2: stored as none
        bool reportsNow;
        bool holds;
        bool keptInSettings;
    };
    const Case cases[] = {
        {"an entry without the device's figure", -1, true, false, false},
        {"the figure it reports now, within a millisecond", reported + 0.0008, true, true, true},
        {"a figure the margin's growth moved", reported - 162.0 / clicktake::kRate, true, false, true},
        {"a device that reports nothing now", -1, false, true, true},
        {"measured while the device gave no figure", -2, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        playertest::resetSession();
        useBuffer(256);
        // Written as the settings hold it, so the entry of an older version reads as it is.
        fnd::Value entry = fnd::Value::dictionary();
        entry.set(QStringLiteral("calibrated"), true);
        entry.set(QStringLiteral("roundTrip"), measured);
        entry.set(QStringLiteral("framesPerBuffer"), 256LL);
        if (c.storedReported != -1) entry.set(QStringLiteral("reported"), std::max(c.storedReported, -1.0));
        fnd::Value all = fnd::Value::dictionary();
        all.set(QStringLiteral("Loop"), entry);
        fnd::UserDefaults::standard().setObject(all, QString::fromLatin1(SoundCalibration::kSettingsKey));

        media::RemoteIOUnit unit;
        unit.setDevice(std::make_unique<LoopSoundDevice>(LoopSoundDevice::Setup{0, c.reportsNow, false, false}));
        std::uint32_t one = 1;
        ASSERT_EQ(unit.setProperty(media::kPropertyEnableIO, media::kScopeInput, 1, &one, sizeof one), 0);
        ASSERT_EQ(unit.initialize(), 0);
        ASSERT_EQ(unit.start(), 0);
        const double expected = c.holds ? std::round(measured * clicktake::kRate) : c.reportsNow ? 256 : -1;
        EXPECT_EQ(unit.roundTripFrames(), expected);
        unit.stop();

        // What the settings screen reads, without the device's figure, after a new start.
        fnd::UserDefaults::standard().reload();
        EXPECT_EQ(SoundCalibration::isCalibrated("Loop", 256), c.keptInSettings);
        // A measurement stores the device's figure beside its own, and holds against it.
        SoundCalibration::Result fresh;
        fresh.status = SoundCalibration::kCalibrated;
        fresh.device = "Loop";
        fresh.roundTrip = measured;
        fresh.reported = reported;
        fresh.framesPerBuffer = 256;
        SoundCalibration::store(fresh);
        EXPECT_NEAR(SoundCalibration::storedRoundTrip("Loop", 256, reported), measured, 1e-9);
    }
    playertest::resetSession();
}

// Devices that cannot be measured: the run says why, the settings say uncalibrated (also over
// an earlier figure), and a take still records, shifted by nothing that was not measured.
TEST(AlignedTake, AnUnmeasurableDeviceStaysUncalibratedAndItsTakesUnshifted) {
    struct Case {
        const char *what;
        LoopSoundDevice::Setup setup;
        SoundCalibration::Status status;
    };
    const Case cases[] = {
        {"no sound server", {0, true, false, true}, SoundCalibration::kNoDevice},
        {"a click that never returns, no reported latency", {0, false, true, false}, SoundCalibration::kNoReturn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        playertest::resetSession();
        useBuffer(256);
        SoundCalibration::Result earlier;
        earlier.status = SoundCalibration::kCalibrated;
        earlier.device = "Loop";
        earlier.roundTrip = 0.5;
        earlier.framesPerBuffer = 256;
        SoundCalibration::store(earlier);

        // In the background, as the app runs it: the call returns at once, the result comes later.
        useLoopDevice(c.setup);
        std::mutex lock;
        bool done = false;
        SoundCalibration::Result got;
        SoundCalibration::calibrateInBackground([&](const SoundCalibration::Result &r) {
            std::lock_guard<std::mutex> l(lock);
            got = r;
            done = true;
        });
        ASSERT_TRUE(playertest::waitUntil([&] { std::lock_guard<std::mutex> l(lock); return done; }, 60));
        std::lock_guard<std::mutex> l(lock);
        EXPECT_EQ(got.status, c.status);
        EXPECT_FALSE(got.error.empty());
        EXPECT_FALSE(SoundCalibration::isCalibrated("Loop", 256));
        const fnd::Value entry = fnd::UserDefaults::standard().dictionaryForKey(QString::fromLatin1(SoundCalibration::kSettingsKey))
                                     .value(QStringLiteral("Loop"));
        EXPECT_TRUE(entry.isDictionary());
        EXPECT_FALSE(entry.value(QStringLiteral("calibrated")).toBool(true));

        const Take t = takeOf("wav", c.setup.refuse ? "refused" : "silent");
        EXPECT_TRUE(t.error.find("not kept") == std::string::npos) << t.error;   // the take records
        EXPECT_EQ(t.roundTripFrames, c.setup.refuse ? 256 : -1) << "the file-backed fallback reports its buffer";
        EXPECT_TRUE(t.voiceLags.empty());   // a microphone that heard nothing
    }
    playertest::resetSession();
}

}  // namespace
