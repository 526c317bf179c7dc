// The song list player: no item from its URL, one kept time observer only for a usable
// duration, calls on the scheduler's clock while playing, nothing after removal or after the
// receiver is gone.

#include "PlayerTestSupport.h"
#include "Scheduler.h"
#include "SongListPlayer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>

using namespace playertest;

namespace {

class SongListPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = sv::test::tempDir().toStdString();
        resetSession();
        installFileDevice("", "", 1.0);   // the item must not end while the test clock is stepped
        fnd::Scheduler::instance().useTestClock();
    }
    void TearDown() override {
        fnd::Scheduler::instance().reset();
        fnd::Scheduler::instance().useRealClock();
        resetSession();
    }
    std::string dir;
};

TEST_F(SongListPlayerTest, TheUrlGivesNoItemSoNoObserver) {
    writeTone(dir + "/tone.wav", 2.0, 440, 0.25);
    SongListPlayer p(dir + "/tone.wav");
    EXPECT_FALSE(p.hasItem());
    EXPECT_FALSE(p.playerItemDuration().valid);
    QObject receiver;
    EXPECT_EQ(p.addPeriodicTimeObserverForInterval(0.1, &receiver, [] {}), nullptr);
    EXPECT_EQ(p.mTimeObserver(), nullptr);
    EXPECT_TRUE(p.playerItems().empty());
    p.playItemByIndex(0);
    p.playNextItem();
    EXPECT_EQ(p.rate(), 0.0f);
    p.removePlayerTimeObserver();   // none kept: nothing happens

    // A failed item has no usable duration either.
    p.replaceCurrentItem(dir + "/missing.mp3");
    EXPECT_FALSE(p.playerItemDuration().valid);
    EXPECT_EQ(p.addPeriodicTimeObserverForInterval(0.1, &receiver, [] {}), nullptr);
}

TEST_F(SongListPlayerTest, KeepsOneObserverThatCallsTheReceiverWhilePlaying) {
    writeTone(dir + "/tone.wav", 30.0, 440, 0.25);
    SongListPlayer p("");
    ASSERT_EQ(p.replaceCurrentItem(dir + "/tone.wav"), 0);
    EXPECT_NEAR(p.playerItemDuration().seconds, 30.0, 1e-3);

    auto receiver = std::make_unique<QObject>();
    int calls = 0;
    auto o = p.addPeriodicTimeObserverForInterval(0.25, receiver.get(), [&] { ++calls; });
    ASSERT_TRUE(o);
    EXPECT_EQ(p.mTimeObserver(), o);
    EXPECT_EQ(p.addPeriodicTimeObserverForInterval(0.1, receiver.get(), [&] { calls += 100; }), o);   // the kept one
    EXPECT_EQ(p.timeObserverCount(), 1);

    p.play();
    ASSERT_TRUE(waitUntil([&] { return p.currentTime().seconds > 0.02; }, 10));
    fnd::Scheduler::instance().advance(1.0);
    EXPECT_EQ(calls, 4);

    receiver.reset();   // the receiver is gone: no more calls
    fnd::Scheduler::instance().advance(1.0);
    EXPECT_EQ(calls, 4);

    p.removePlayerTimeObserver();
    EXPECT_EQ(p.mTimeObserver(), nullptr);
    EXPECT_EQ(p.timeObserverCount(), 0);
    QObject again;
    EXPECT_TRUE(p.addPeriodicTimeObserverForInterval(0.5, &again, [&] { calls += 10; }));
    fnd::Scheduler::instance().advance(0.5);
    EXPECT_EQ(calls, 14);
    p.pause();
}

}  // namespace
