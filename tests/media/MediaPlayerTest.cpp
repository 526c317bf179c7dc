// The media player on the file-backed device: what reaches the speaker, seeking, the end of
// the item, periodic observers on the scheduler's test clock, bad items, and the sound card
// path on a machine that may have none.

#include "AudioSession.h"
#include "FileSoundDevice.h"
#include "MediaPlayer.h"
#include "MediaTestTools.h"
#include "PortAudioSoundDevice.h"
#include "Scheduler.h"
#include "WavFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>

#include <cmath>
#include <memory>

using namespace media;

namespace {

// A stereo 16-bit WAV of a 440 Hz sine at a quarter of full scale.
std::string writeTone(const std::string &dir, double seconds) {
    const std::string path = dir + "/tone.wav";
    const std::size_t frames = std::size_t(seconds * 44100);
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = std::int16_t(std::lround(8192 * std::sin(2 * M_PI * 440 * double(i) / 44100)));
    WavFile::write(path, s.data(), frames, 2, 44100);
    return path;
}

// Frames of the speaker file that carry sound (any channel above 1/100 of full scale), and the
// loudest sample.
struct Heard {
    std::size_t frames = 0;
    double peak = 0;
};
Heard heard(const std::string &wav) {
    std::vector<std::int16_t> s;
    int ch = 0, rate = 0;
    Heard h;
    if (!WavFile::read(wav, &s, &ch, &rate) || ch <= 0) return h;
    // Sounding samples one by one (a sine is exactly zero only at a few samples): a device that
    // runs short of data on a busy machine inserts silence between them but adds none, so the
    // count does not depend on timing.
    const std::size_t frames = s.size() / std::size_t(ch);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = std::abs(s[i * ch] / 32768.0);
        if (v > 0.0001) ++h.frames;
        h.peak = std::max(h.peak, v);
    }
    return h;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = sv::test::tempDir().toStdString();
        AudioSession::shared().reset();
        speaker = dir + "/speaker.wav";
        // Made when a player starts: a test may change the speed before that.
        AudioSession::shared().setDeviceFactory(
            [this] { return std::unique_ptr<SoundDevice>(new FileSoundDevice("", speaker, speed)); });
    }
    void TearDown() override {
        fnd::Scheduler::instance().reset();
        fnd::Scheduler::instance().useRealClock();
        AudioSession::shared().reset();
    }
    bool playToEnd(MediaPlayer &p) {
        p.play();
        return sv::test::waitUntil([&] { return p.reachedEnd(); }, 20);
    }
    std::string dir, speaker;
    double speed = 8.0;
};

TEST_F(MediaPlayerTest, PlaysTheItemToItsEndAndStops) {
    MediaPlayer p(writeTone(dir, 2.0));
    ASSERT_EQ(p.itemStatus(), MediaPlayer::kItemReadyToPlay);
    EXPECT_NEAR(p.itemDuration().seconds, 2.0, 1e-3);
    EXPECT_DOUBLE_EQ(p.currentTime().seconds, 0.0);
    ASSERT_TRUE(playToEnd(p));
    EXPECT_EQ(p.rate(), 0.0f);
    EXPECT_NEAR(p.currentTime().seconds, 2.0, 1e-3);
    p.play();   // at the end: nothing until a seek
    EXPECT_EQ(p.rate(), 0.0f);
    p.pause();
    const Heard h = heard(speaker);
    EXPECT_NEAR(double(h.frames), 88200.0, 900.0);
    EXPECT_NEAR(h.peak, 0.25, 0.01);
}

TEST_F(MediaPlayerTest, SeeksWhilePausedAndClampsToTheItem) {
    MediaPlayer p(writeTone(dir, 2.0));
    EXPECT_EQ(p.seek(1.5), 0);
    EXPECT_NEAR(p.currentTime().seconds, 1.5, 1e-3);
    EXPECT_EQ(p.rate(), 0.0f);   // a seek does not start playing
    ASSERT_TRUE(playToEnd(p));
    p.pause();
    EXPECT_NEAR(double(heard(speaker).frames), 22050.0, 900.0);   // only the last half second

    EXPECT_EQ(p.seek(-3), 0);
    EXPECT_DOUBLE_EQ(p.currentTime().seconds, 0.0);
    EXPECT_FALSE(p.reachedEnd());
    EXPECT_EQ(p.seek(99), 0);
    EXPECT_NEAR(p.currentTime().seconds, 2.0, 1e-3);
    EXPECT_TRUE(p.reachedEnd());
    p.play();
    EXPECT_EQ(p.rate(), 0.0f);
}

TEST_F(MediaPlayerTest, PeriodicObserversRunOnTheSchedulerWhilePlaying) {
    speed = 1.0;   // the item must not end while the test clock is stepped
    fnd::Scheduler::instance().useTestClock();
    MediaPlayer p(writeTone(dir, 30.0));
    std::vector<double> times;
    auto owner = std::make_unique<QObject>();
    int ownedCalls = 0;
    auto o = p.addPeriodicTimeObserver(0.1, nullptr, [&](MediaPlayer::Time t) { times.push_back(t.seconds); });
    ASSERT_TRUE(o);
    p.addPeriodicTimeObserver(0.1, owner.get(), [&](MediaPlayer::Time) { ++ownedCalls; });
    EXPECT_EQ(p.addPeriodicTimeObserver(0, nullptr, [](MediaPlayer::Time) {}), nullptr);
    EXPECT_EQ(p.timeObserverCount(), 2);

    fnd::Scheduler::instance().advance(0.5);
    EXPECT_TRUE(times.empty());   // paused: no calls
    p.play();
    ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentTime().seconds > 0.05; }, 10));
    fnd::Scheduler::instance().advance(0.3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GT(times.front(), 0.0);
    EXPECT_LE(times.front(), times.back());
    EXPECT_EQ(ownedCalls, 3);

    owner.reset();   // a weak owner: its observer stops
    p.removeTimeObserver(o);
    EXPECT_EQ(p.timeObserverCount(), 1);
    fnd::Scheduler::instance().advance(0.3);
    EXPECT_EQ(times.size(), 3u);
    EXPECT_EQ(ownedCalls, 3);
    p.pause();
}

TEST_F(MediaPlayerTest, AnObserverOutlivingItsPlayerIsNeverCalled) {
    speed = 1.0;
    fnd::Scheduler::instance().useTestClock();
    int calls = 0;
    MediaPlayer::TimeObserverHandle kept;
    {
        MediaPlayer p(writeTone(dir, 30.0));
        kept = p.addPeriodicTimeObserver(0.1, nullptr, [&](MediaPlayer::Time) { ++calls; });
        p.play();
        ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentTime().seconds > 0.02; }, 10));
    }
    fnd::Scheduler::instance().advance(1.0);
    EXPECT_EQ(calls, 0);
}

TEST_F(MediaPlayerTest, BadItemsFailWithACodeAndDoNotPlay) {
    QFile text(QString::fromStdString(dir + "/notes.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not audio\n");
    text.close();
    WavFile::write(dir + "/empty.wav", nullptr, 0, 2, 44100);
    struct Case {
        const char *name;
        std::string path;
        MediaPlayer::ItemStatus status;
    } cases[] = {
        {"no item", "", MediaPlayer::kItemUnknown},
        {"missing", dir + "/missing.mp3", MediaPlayer::kItemFailed},
        {"not audio", dir + "/notes.mp3", MediaPlayer::kItemFailed},
        {"no frames", dir + "/empty.wav", MediaPlayer::kItemFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MediaPlayer p(c.path);
        EXPECT_EQ(p.itemStatus(), c.status);
        EXPECT_EQ(p.itemError() != 0, c.status == MediaPlayer::kItemFailed);
        EXPECT_FALSE(p.itemDuration().valid);
        EXPECT_FALSE(p.currentTime().valid);
        EXPECT_NE(p.seek(1.0), 0);
        p.play();
        EXPECT_EQ(p.rate(), 0.0f);
    }
    // A failed item does not spoil the player for the next one.
    MediaPlayer p(dir + "/missing.mp3");
    EXPECT_EQ(p.replaceCurrentItem(writeTone(dir, 1.0)), 0);
    EXPECT_EQ(p.itemStatus(), MediaPlayer::kItemReadyToPlay);
}

TEST_F(MediaPlayerTest, WithoutASoundCardPlaysOnAndSaysWhy) {
    AudioSession::shared().reset();   // the default device: the sound card through PortAudio
    const int cards = PortAudioSoundDevice::deviceCount();
    ASSERT_GE(cards, 0);
    MediaPlayer p(writeTone(dir, 2.0));
    p.play();
    EXPECT_EQ(p.rate(), 1.0f);
    if (cards == 0) {
        EXPECT_FALSE(p.deviceError().empty());
        ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentTime().seconds > 0.05; }, 10));   // real time
    }
    p.pause();
}

}  // namespace
