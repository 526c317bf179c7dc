// A work that played to its end plays again after a restart: the launch reads the play list back
// from its file as a new process does, the warm-up after the launch starts nothing, and a tap on
// the floating bar's ▶ opens the player on the work, playing from its start.

#include "ApiTestSupport.h"
#include "AppDele.h"
#include "AudioSession.h"
#include "FileSoundDevice.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KPlayer.h"
#include "KUITabBarController.h"
#include "MoviePlayer.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerViewController.h"
#include "ShellAppEnv.h"
#include "SoundDevice.h"
#include "SuspensionTabView.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV3.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

using sv::test::ShellAppEnv;

namespace {

media::MoviePlayer *sharedPlayer() { return KPlayer::exists() ? KPlayer::defaultPlayer()->player() : nullptr; }

// Steps the test clock (the player's ticks run on it) until `done`, within a bound.
bool stepUntil(const std::function<bool()> &done) {
    return sv::test::waitUntil([&] {
        ShellAppEnv::advance(0.05);
        QCoreApplication::processEvents();
        return done();
    }, 60);
}

struct PlayerRelaunch : ::testing::Test {
    void SetUp() override {
        KPlayer::resetForTests();
        media::AudioSession::shared().reset();
        media::AudioSession::shared().setDeviceFactory(
            [] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice("", "", 4.0)); });
    }
    void TearDown() override {
        KPlayer::resetForTests();
        PlayList::resetForTests();
        media::AudioSession::shared().reset();
    }
};

}  // namespace

TEST_F(PlayerRelaunch, AWorkPlayedToItsEndPlaysAgainFromTheFloatingPlayButtonAfterARestart) {
    ShellAppEnv env;
    // The work's sound: the fixtures' five-second recording.
    QFile recording(sv::test::devServerFixtures() + QStringLiteral("/api/content/url/song"));
    ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
    env.server().setFile(QStringLiteral("/api/content/url/song"), recording.readAll(), "audio/mpeg");
    // The first run: the work plays to its end; the play list is written as it goes.
    auto work = RequestObj::makeShared<WeiBo>();
    work->setTid(QStringLiteral("1003"));
    work->setFcid(QStringLiteral("503"));
    work->setUid(QStringLiteral("42"));
    work->setNickname(QStringLiteral("歌手"));
    work->setSong_name(QStringLiteral("小城故事"));
    PlayList::resetForTests();
    PlayList::defaultPlayList()->replaceByObject(PlayItems::fromWeiBo(work));
    KPlayer::defaultPlayer()->play();
    ASSERT_TRUE(stepUntil([] { return sharedPlayer()->playbackState() == media::MoviePlayer::kStatePlaying; }));
    ASSERT_TRUE(stepUntil([] { return sharedPlayer()->playbackState() == media::MoviePlayer::kStateStopped; }));

    // The restart: the shared player and the play list are made afresh, the list from its file.
    // The new player's sound goes in real time, so where the work starts is seen before it moves
    // far.
    media::AudioSession::shared().setDeviceFactory(
        [] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice("", "", 1.0)); });
    KPlayer::resetForTests();
    PlayList::resetForTests();
    ASSERT_EQ(PlayList::defaultPlayList()->count(), 1);
    KUITabBarController *tabs = env.launch()->tabBarController();
    ASSERT_NE(tabs, nullptr);
    // The launch's warm-up made the player ready and started nothing: no work plays unasked.
    ASSERT_TRUE(KPlayer::exists());
    EXPECT_EQ(sharedPlayer()->contentURL(), QString());
    EXPECT_EQ(sharedPlayer()->playbackState(), media::MoviePlayer::kStateStopped);
    // Nor does anything start later, while the person looks at the screen before he taps.
    for (int step = 0; step < 40; ++step) {
        ShellAppEnv::advance(0.05);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(sharedPlayer()->contentURL(), QString());
    EXPECT_EQ(sharedPlayer()->playbackState(), media::MoviePlayer::kStateStopped);

    KBaseViewController::lastPushed = nullptr;
    uitest::tapView(tabs->floatingBar()->buttons()[2]);   // ▶
    auto *container = qobject_cast<WeiboDetailViewControllerV3 *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(container, nullptr);
    ui::View::flushLayouts();
    QCoreApplication::processEvents();
    PlayerViewController *page = container->playerVC();
    ASSERT_NE(page, nullptr);
    // Where it plays from once its sound is open: its start, not where the last run left it.
    double from = -1;
    ASSERT_TRUE(stepUntil([&] {
        if (sharedPlayer()->playbackState() != media::MoviePlayer::kStatePlaying || !(sharedPlayer()->duration() > 0))
            return false;
        from = sharedPlayer()->currentPlaybackTime();
        return true;
    })) << "the work does not play after the restart";
    EXPECT_LT(from, sharedPlayer()->duration() / 2) << "not from its start";
    EXPECT_TRUE(sharedPlayer()->contentURL().contains(QStringLiteral("fcid=503")));
    EXPECT_DOUBLE_EQ(page->screenPlayImage()->alpha(), 0.0);   // playing: no ▶ over the cover
}
