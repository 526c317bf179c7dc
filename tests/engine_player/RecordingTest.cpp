// Recording on the file-backed device with a tone as the microphone: the voice file, the live
// mix, what the speaker plays, the offline mix, and takes that fail.

#include "AudioProcess.h"
#include "Effect.h"
#include "AudioSession.h"
#include "EngineLog.h"
#include "EngineSong.h"
#include "FileSoundDevice.h"
#include "PlayerTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

using namespace playertest;

namespace {

constexpr double kAcc = 440, kMic = 1000;

// The engine's log lines while a test listens (the sink is a plain function).
std::mutex g_recordingLogMutex;
std::vector<std::string> g_recordingLog;

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        dir = sv::test::tempDir().toStdString();
        resetSession();
        writeEncodedTone(dir + "/acc.mp3", 8.0, kAcc, 0.25);
        writeTone(dir + "/mic.wav", 30.0, kMic, 0.3);
        voice = dir + "/record.caf";
        mix = dir + "/mixer_tmp.mp4";
    }
    void TearDown() override { resetSession(); }

    // Records about `seconds` of the take and stops.
    void take(AudioProcess &p, StatusLog &log, double seconds) {
        log.clear();
        p.record(std::make_shared<EngineSong>(voice), mix);
        ASSERT_TRUE(log.waitFor(2));
        ASSERT_TRUE(waitUntil([&] { return p.currentTime() >= seconds; }, 30));
        p.stop();
        ASSERT_TRUE(log.waitFor(3));
    }

    std::string dir, voice, mix;
};

}  // namespace

TEST_F(Recording, VoiceFileLiveMixAndSpeakerWithoutHeadphones) {
    installFileDevice(dir + "/mic.wav", dir + "/speaker.wav", 4.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.mp3"));
    take(p, log, 3.0);
    EXPECT_EQ(p.lastError(), 0);
    EXPECT_EQ(p.mixWriteError(), 0);
    EXPECT_FALSE(std::filesystem::exists(voice + ".part"));
    EXPECT_FALSE(std::filesystem::exists(mix + ".part"));

    const MediaInfo v = probe(voice);
    EXPECT_EQ(v.format, "caf");
    EXPECT_EQ(v.codec, "adpcm_ima_qt");
    EXPECT_EQ(v.sampleRate, 44100);
    EXPECT_EQ(v.channels, 2);
    auto vs = decode(voice);
    ASSERT_GT(vs.size() / 2, 2u * 44100);
    double diff = 0;
    for (std::size_t i = 0; i < vs.size(); i += 2) diff = std::max(diff, double(std::fabs(vs[i] - vs[i + 1])));
    EXPECT_EQ(diff, 0.0);   // the capture is mono: identical channels
    EXPECT_GT(toneLevel(vs, 0, kMic, 44100, 22050, 44100), 0.2);
    EXPECT_LT(toneLevel(vs, 0, kAcc, 44100, 22050, 44100), 0.01);   // dry voice only

    const MediaInfo m = probe(mix);
    EXPECT_NE(m.format.find("mp4"), std::string::npos);
    EXPECT_EQ(m.codec, "aac");
    EXPECT_EQ(m.sampleRate, 24000);
    EXPECT_EQ(m.channels, 2);
    EXPECT_NEAR(m.duration, 3.0, 1.0);
    auto ms = decode(mix);
    EXPECT_GT(toneLevel(ms, 0, kMic, 44100, 22050, 22050), 0.1);   // the voice is in the mix
    EXPECT_GT(toneLevel(ms, 0, kAcc, 44100, 22050, 22050), 0.1);

    auto sp = readWav(dir + "/speaker.wav");
    EXPECT_GT(toneLevel(sp, 0, kAcc, 44100, 22050, 44100), 0.1);
    EXPECT_LT(toneLevel(sp, 0, kMic, 44100, 22050, 44100), 0.005);   // no voice in the speaker

    // Commit: the offline mix of the accompaniment and the voice, as long as the voice.
    log.clear();
    {
        std::lock_guard lock(g_recordingLogMutex);
        g_recordingLog.clear();
    }
    engine::setEngineLogSink([](const char *line) {
        std::lock_guard lock(g_recordingLogMutex);
        g_recordingLog.emplace_back(line);
    });
    p.attachAudio(1, std::make_shared<EngineSong>(voice));
    p.saveAudio(dir + "/mixer_tmp.aac");
    ASSERT_TRUE(log.waitFor(7, 30));
    EXPECT_EQ(log.statuses(), (std::vector<int>{6, 7}));
    engine::setEngineLogSink(nullptr);
    {
        // The mix loop's normal end is no error.
        std::lock_guard lock(g_recordingLogMutex);
        for (const std::string &line : g_recordingLog) EXPECT_EQ(line.find("error"), std::string::npos) << line;
    }
    const MediaInfo o = probe(dir + "/mixer_tmp.aac");
    EXPECT_EQ(o.codec, "aac");
    EXPECT_EQ(o.sampleRate, 24000);
    EXPECT_NEAR(o.duration, v.duration, 0.2);
    auto os = decode(dir + "/mixer_tmp.aac");
    EXPECT_GT(toneLevel(os, 0, kMic, 44100, 22050, 22050), 0.1);
    EXPECT_GT(toneLevel(os, 0, kAcc, 44100, 22050, 22050), 0.1);

    // A second recording replaces both files.
    const auto voiceTime = std::filesystem::last_write_time(voice);
    const auto mixTime = std::filesystem::last_write_time(mix);
    p.attachAudio(1, nullptr);
    take(p, log, 1.5);
    EXPECT_NE(std::filesystem::last_write_time(voice), voiceTime);
    EXPECT_NE(std::filesystem::last_write_time(mix), mixTime);
    EXPECT_NEAR(probe(voice).duration, 1.5, 0.8);
}

TEST_F(Recording, WithHeadphonesTheSpeakerPlaysTheVoiceWithItsEffect) {
    installFileDevice(dir + "/mic.wav", dir + "/speaker.wav", 4.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.setIsHeadphone(true);
    auto reverb = Effect::createWithEffectName("reverb", 44100);
    p.setEffect(1, reverb);
    p.enableEffect(1, true);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.mp3"));
    take(p, log, 2.0);
    auto sp = readWav(dir + "/speaker.wav");
    auto ms = decode(mix);
    auto vs = decode(voice);
    const double dry = toneLevel(vs, 0, kMic, 44100, 22050, 22050);
    const double heard = toneLevel(sp, 0, kMic, 44100, 22050, 22050);
    EXPECT_GT(heard, 0.01);
    // The reverb (wet only by default) changes the voice's level: what is heard is not the dry
    // voice, and the mix holds the same effected voice.
    EXPECT_GT(std::fabs(heard - dry), 0.02);
    EXPECT_NEAR(toneLevel(ms, 0, kMic, 44100, 22050, 22050), heard, 0.05);
}

TEST_F(Recording, TheAccompanimentEndingWhileRecordingGivesTen) {
    writeEncodedTone(dir + "/short.mp3", 1.0, kAcc, 0.25);
    installFileDevice(dir + "/mic.wav", "", 4.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/short.mp3"));
    p.record(std::make_shared<EngineSong>(voice), mix);
    ASSERT_TRUE(log.waitFor(10, 20));
    EXPECT_EQ(p.status(), 10);
    EXPECT_TRUE(std::filesystem::exists(voice));
    EXPECT_TRUE(std::filesystem::exists(mix));
}

// A take that cannot be written, an accompaniment that cannot be read and a commit without a
// voice: clear statuses and errors, and the earlier take stays as it was.
TEST_F(Recording, FailedTakesAndCommitsKeepTheEarlierFiles) {
    installFileDevice(dir + "/mic.wav", "", 4.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.mp3"));
    take(p, log, 1.0);
    const auto size = std::filesystem::file_size(voice);
    const auto time = std::filesystem::last_write_time(voice);

    log.clear();
    p.record(std::make_shared<EngineSong>(dir + "/no/such/dir/record.caf"), mix);
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.count(2), 0);
    EXPECT_EQ(p.lastError(), int(PlayerProtocol::kErrorVoiceFile));

    log.clear();
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/missing.mp3"));
    p.record(std::make_shared<EngineSong>(voice), mix);
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.count(2), 0);
    EXPECT_EQ(p.lastError(), int(PlayerProtocol::kErrorSource));
    EXPECT_EQ(std::filesystem::file_size(voice), size);
    EXPECT_EQ(std::filesystem::last_write_time(voice), time);

    // Commit with a voice that is not there: stopped with an error, never left at 6.
    log.clear();
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.mp3"));
    p.attachAudio(1, std::make_shared<EngineSong>(dir + "/none.caf"));
    p.saveAudio(dir + "/mixer_tmp.aac");
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(p.status(), 3);
    EXPECT_EQ(p.lastError(), int(PlayerProtocol::kErrorSource));
    EXPECT_FALSE(std::filesystem::exists(dir + "/mixer_tmp.aac"));
    // A zero-length voice likewise.
    { std::FILE *f = std::fopen((dir + "/empty.caf").c_str(), "wb"); std::fclose(f); }
    log.clear();
    p.attachAudio(1, std::make_shared<EngineSong>(dir + "/empty.caf"));
    p.saveAudio(dir + "/mixer_tmp.aac");
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_NE(p.lastError(), 0);
}

// The sound device stops calling back in the middle of a take (the card went away): the take
// ends with a device error instead of hanging, and the earlier take is kept as it was.
TEST_F(Recording, ADeviceThatGoesAwayEndsTheTakeWithAnError) {
    installFileDevice(dir + "/mic.wav", "", 4.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.mp3"));
    take(p, log, 1.0);
    const auto time = std::filesystem::last_write_time(voice);

    writeTone(dir + "/short.wav", 0.5, kMic, 0.3);
    const std::string shortMic = dir + "/short.wav";
    media::AudioSession::shared().setDeviceFactory([shortMic] {
        auto d = std::make_unique<media::FileSoundDevice>(shortMic, "", 1.0);
        d->setStopAtInputEnd(true);   // no callbacks after half a second
        return std::unique_ptr<media::SoundDevice>(std::move(d));
    });
    log.clear();
    p.record(std::make_shared<EngineSong>(voice), mix);
    ASSERT_TRUE(log.waitFor(2));
    ASSERT_TRUE(log.waitFor(3, 10));
    EXPECT_EQ(p.lastError(), int(PlayerProtocol::kErrorDevice));
    EXPECT_EQ(std::filesystem::last_write_time(voice), time);
    EXPECT_FALSE(std::filesystem::exists(voice + ".part"));
    EXPECT_FALSE(std::filesystem::exists(mix + ".part"));
}
