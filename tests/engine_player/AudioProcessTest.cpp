// The file player on the file-backed device: preview, transport, silent and device-library
// songs, and bad sources.

#include "AudioProcess.h"
#include "EngineSong.h"
#include "PlayerTestSupport.h"

#include "TestSupport.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <cstdint>

using namespace playertest;

namespace {

class FilePlayer : public ::testing::Test {
protected:
    void SetUp() override {
        dir = sv::test::tempDir().toStdString();
        resetSession();
    }
    void TearDown() override { resetSession(); }
    std::shared_ptr<EngineSong> song(const std::string &path) { return std::make_shared<EngineSong>(path); }
    std::string dir;
};

}  // namespace

TEST_F(FilePlayer, PreviewWithVoiceEndsByItselfWithTheWeightedMix) {
    writeEncodedTone(dir + "/acc.mp3", 2.0, 440, 0.25);
    writeTone(dir + "/voice.wav", 2.0, 1000, 0.25);
    installFileDevice("", dir + "/out.wav", 8.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, song(dir + "/acc.mp3"));
    p.attachAudio(1, song(dir + "/voice.wav"));
    p.setVolume(0, 0.5f);
    p.setVolume(1, 1.0f);
    p.play();
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.statuses(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(log.sawOtherThreadOnly());   // announced on the control queue
    auto out = readWav(dir + "/out.wav");
    ASSERT_GT(out.size() / 2, 44100u);
    const double acc = toneLevel(out, 0, 440, 44100, 22050, 44100);
    const double voice = toneLevel(out, 0, 1000, 44100, 22050, 44100);
    EXPECT_NEAR(voice / acc, 2.0, 0.2);
    EXPECT_GT(voice, 0.05);
}

TEST_F(FilePlayer, TransportQuickPlaysSeekWhilePausedAndProgressToTheEnd) {
    writeTone(dir + "/acc.wav", 20.0, 440, 0.2);
    installFileDevice("", "", 1.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, song(dir + "/acc.wav"));
    p.attachAudio(1, song(dir + "/acc.wav"));   // progress and setProgress follow the voice slot in preview
    p.play();
    p.play();   // a second play while one is queued runs once
    ASSERT_TRUE(log.waitFor(1));
    p.barrier();
    EXPECT_EQ(log.count(1), 1);
    EXPECT_NEAR(p.getDuration(0), 20.0, 1e-6);

    p.pause();
    ASSERT_TRUE(log.waitFor(4));
    p.seek(44100, 0);   // a paused player stays paused
    EXPECT_EQ(p.status(), 4);
    p.resume();
    ASSERT_TRUE(waitUntil([&] { return p.status() == 1; }, 5));
    EXPECT_GE(p.currentTime(), 1.0);

    p.setProgress(0.5f);
    p.barrier();
    EXPECT_EQ(p.status(), 1);
    EXPECT_GE(p.currentTime(), 10.0);
    EXPECT_GE(p.progress(), 0.5f);
    p.setProgress(1.0f);   // the end stops
    p.barrier();
    EXPECT_EQ(p.status(), 3);
    EXPECT_EQ(p.currentTime(), 0.0);
    // A seek on a stopped player starts it.
    p.seek(0, 0);
    EXPECT_EQ(p.status(), 1);
    p.stop();
    p.stop();
    p.barrier();
    EXPECT_EQ(p.status(), 3);
}

// The pool threads read ahead from where the player paused and then wait on full buffers; a seek
// while paused must move them too, or the resume plays nothing (or the old place).
TEST_F(FilePlayer, SeekWhilePausedResumesFromTheNewPlace) {
    // 440 Hz for the first 12 s, 1000 Hz after: all that was read ahead from the start is 440 Hz.
    const int rate = 44100;
    std::vector<std::int16_t> pcm(std::size_t(20 * rate) * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        const double freq = i < std::size_t(12 * rate) ? 440 : 1000;
        pcm[2 * i] = pcm[2 * i + 1] = std::int16_t(std::lround(0.2 * 32767 * std::sin(2 * M_PI * freq * double(i) / rate)));
    }
    media::WavFile::write(dir + "/acc.wav", pcm.data(), pcm.size() / 2, 2, rate);
    installFileDevice("", dir + "/out.wav", 4.0);   // the speaker file holds what follows the resume
    AudioProcess p(rate);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, song(dir + "/acc.wav"));
    p.play();
    ASSERT_TRUE(log.waitFor(1));
    p.pause();
    ASSERT_TRUE(log.waitFor(4));
    p.seek(14 * rate, 0);
    EXPECT_EQ(p.status(), 4);
    p.resume();
    ASSERT_TRUE(waitUntil([&] { return p.currentTime() >= 14.5; }, 10));
    p.stop();
    p.barrier();
    EXPECT_TRUE(log.sawOtherThreadOnly());   // the seek's change too came on the control queue
    const auto out = readWav(dir + "/out.wav");
    ASSERT_GT(out.size() / 2, std::size_t(rate / 4));
    EXPECT_GT(toneLevel(out, 0, 1000, rate, 0, rate / 4), 0.1);
    EXPECT_LT(toneLevel(out, 0, 440, rate, 0, rate / 4), 0.02);
}

TEST_F(FilePlayer, SilentAndDeviceLibrarySongs) {
    installFileDevice("", "", 8.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    auto quiet = std::make_shared<EngineSong>();
    quiet->type = "silence";
    quiet->quietTime = 2.0f;
    p.attachAudio(0, quiet);
    p.barrier();
    EXPECT_EQ(p.getDuration(0) * 44100, 88200);
    p.play();
    ASSERT_TRUE(log.waitFor(3, 10));   // the silent song ends by itself

    writeEncodedTone(dir + "/lib.m4a", 1.0, 440, 0.2);
    for (auto [timeInfo, seconds] : std::vector<std::pair<std::string, double>>{{"", 300}, {"0", 300}, {"4000", 4}}) {
        auto lib = std::make_shared<EngineSong>();
        lib->ipodSongURL = dir + "/lib.m4a";
        lib->timeInfo = timeInfo;
        p.attachAudio(0, lib);
        p.barrier();
        EXPECT_DOUBLE_EQ(p.getDuration(0), seconds) << timeInfo;
    }
    // A device-library item plays (its reader delivers until the item ends).
    log.clear();
    p.play();
    ASSERT_TRUE(log.waitFor(1));
    p.stop();
    ASSERT_TRUE(log.waitFor(3));
}

// Missing, empty, truncated and non-audio accompaniments: a clear status and error, no crash.
TEST_F(FilePlayer, BadAccompanimentsAreRefusedWithAnError) {
    writeEncodedTone(dir + "/good.mp3", 3.0, 440, 0.2);
    {
        std::FILE *f = std::fopen((dir + "/empty.mp3").c_str(), "wb");
        std::fclose(f);
        f = std::fopen((dir + "/text.mp3").c_str(), "wb");
        std::fputs("this is not audio at all, just some text that pretends to be an mp3 file\n", f);
        std::fclose(f);
        std::FILE *in = std::fopen((dir + "/good.mp3").c_str(), "rb");
        std::vector<char> bytes(4096);
        std::size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        f = std::fopen((dir + "/truncated.mp3").c_str(), "wb");
        std::fwrite(bytes.data(), 1, n / 2, f);
        std::fclose(f);
    }
    installFileDevice("", "", 8.0);
    AudioProcess p(44100);
    p.setVersion(4.0f);
    StatusLog log(&p);
    p.attachAudio(0, song(dir + "/good.mp3"));
    p.barrier();
    EXPECT_GT(p.getDuration(0), 2.9);
    for (const char *name : {"missing.mp3", "empty.mp3", "text.mp3"}) {
        log.clear();
        p.attachAudio(0, song(dir + "/" + name));
        p.play();
        ASSERT_TRUE(log.waitFor(3)) << name;
        EXPECT_EQ(log.count(1), 0) << name;
        EXPECT_EQ(p.lastError(), int(PlayerProtocol::kErrorSource)) << name;
        EXPECT_EQ(p.getDuration(0), 0.0) << name;   // not the length of the song before
    }
    // A truncated file plays what it holds and ends by itself.
    log.clear();
    p.attachAudio(0, song(dir + "/truncated.mp3"));
    p.play();
    ASSERT_TRUE(log.waitFor(3, 10));
}
