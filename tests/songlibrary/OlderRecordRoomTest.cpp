// The older record room on an engine whose player the test drives: the count-down into
// recording, effects and volumes reaching the engine, a finished take opening the preview player,
// saving the take, and leaving.

#include "AlertView.h"
#include "Button.h"
#include "DareVizozu.h"
#include "Dispatch.h"
#include "LyricScrollView.h"
#include "ProgressView.h"
#include "EngineSong.h"
#include "HostSession.h"
#include "KPlayerViewControllerV2.h"
#include "KUISlider.h"
#include "Label.h"
#include "RecordRoomViewController.h"
#include "RecordTestEnv.h"
#include "RunProgram.h"
#include "ScreenCommon.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

using recordtest::FakePlayer;
using sv::test::StudioTestEnv;

namespace {
struct OlderRecordRoom : ::testing::Test {
    StudioTestEnv env;
    RecordRoomViewController *screen = nullptr;
    FakePlayer *player = nullptr;

    void SetUp() override {
        auto song = env.accompaniment("123");
        screen = new RecordRoomViewController;
        screen->setSong(song);
        auto p = std::make_unique<FakePlayer>();
        player = p.get();
        screen->setEngine(std::make_unique<DareVizozu>(std::make_shared<HostSession>(Session::sharedSession()), 4.0f, std::move(p), 0));
        common::pushView(env.root(), screen);
        fnd::drainMainQueue();
    }
    void announce(int status) {
        player->announce(status);
        fnd::drainMainQueue();
    }
    void answer(int index) {
        ASSERT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
        ui::AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(index, false);
    }
    void tag(int t) {
        ui::Button b;
        b.setTag(t);
        screen->onButtonClick(&b);
    }
    void recordTake() {
        StudioTestEnv::advance(4.1);
        ASSERT_EQ(screen->m_status(), RecordRoomViewController::kRecording);
        ASSERT_EQ(player->count("record "), 1);
        player->time = 42;
        announce(2);
    }
    // A take recorded and finished, back on the room from its preview, with a mix of 2 s where
    // the engine put it; the mix's path.
    QString finishedTakeWithAMix() {
        recordTake();
        tag(RecordRoomViewController::kFinish);
        announce(3);
        common::popToSelf(screen, false);
        const auto mixer = screen->engine()->mixer();
        EXPECT_TRUE(mixer);
        const QString mix = mixer ? QString::fromStdString(mixer->fileURL) : QString();
        EXPECT_EQ(sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                                                  "-c:a", "aac", "-f", "mp4", mix}),
                  0);
        return mix;
    }
};

TEST_F(OlderRecordRoom, CountsDownRecordsAndOpensThePreviewAfterTheTake) {
    EXPECT_EQ(screen->songNameLabel->text(), "月亮代表我的心");
    StudioTestEnv::advance(3.1);
    EXPECT_FALSE(screen->m_lyricView->isHidden());
    EXPECT_TRUE(screen->countDownView->isHidden());
    EXPECT_EQ(player->count("record "), 0);
    recordTake();
    EXPECT_TRUE(RecordRoomViewController::timerRunning());
    EXPECT_EQ(screen->recordButton->titleForState(ui::ControlStateNormal), "Stop");
    EXPECT_FALSE(screen->progressSlider->isEnabled());
    screen->onTimerUpdate(nullptr);
    EXPECT_EQ(screen->sungTimeLabel->text(), "00:42");
    EXPECT_EQ(screen->remainTimeLabel->text(), "-02:38");
    ui::Screenshot::save(env.window(), sv::test::artifactDir() + "/older_record_room.png");

    // Effects 0-3 are reverb presets, 4 turns the effect off; volumes go to the engine.
    screen->onSoundEffectsButtonClicked(screen->effectButtons[2]);
    EXPECT_EQ(screen->effectIndex(), 2);
    EXPECT_TRUE(player->called("enableEffect YES"));
    screen->onSoundEffectsButtonClicked(screen->effectButtons[4]);
    EXPECT_EQ(player->calls.back(), "enableEffect NO");
    EXPECT_TRUE(screen->volumePanelShown());
    screen->volumeSliders[1]->setValue(0.3);
    screen->OnSliderChange(screen->volumeSliders[1]);
    EXPECT_FLOAT_EQ(screen->volumes()[1], 0.3f);

    // Finishing the take stops the engine; the stop opens the preview player on the mix.
    tag(RecordRoomViewController::kFinish);
    EXPECT_EQ(screen->m_status(), RecordRoomViewController::kTakeFinished);
    EXPECT_EQ(screen->timeSongAlready(), "42");
    announce(3);
    auto *preview = qobject_cast<KPlayerViewControllerV2 *>(StudioTestEnv::pushed());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->screenSetup().integerForKey("mode"), 0);
    EXPECT_FALSE(screen->mixerUid().isEmpty());
    EXPECT_EQ(preview->screenSetup().value("song").QVMStringForKey("uid"), screen->mixerUid());
    EXPECT_FALSE(RecordRoomViewController::timerRunning());
}

TEST_F(OlderRecordRoom, EffectPanelRestoresTheStoredSettingsAndTheSaveButtonAsks) {
    recordTake();
    // The stored record: accompaniment 0.8, voice 0.6 (stored as 1 minus), effect 1.
    screen->onSoundEffectsButtonClicked(screen->effectButtons[1]);
    for (int i = 0; i < 3; ++i) {
        screen->volumeSliders[size_t(i)]->setValue(0.8 - 0.2 * i);
        screen->OnSliderChange(screen->volumeSliders[size_t(i)]);
    }
    common::popToSelf(screen, false);
    screen->viewWillAppear(false);   // stores the settings
    // Changed since: the reset button brings the stored ones back, the bass at 0.2.
    screen->onSoundEffectsButtonClicked(screen->effectButtons[3]);
    screen->volumeSliders[0]->setValue(0.1);
    screen->OnSliderChange(screen->volumeSliders[0]);
    screen->effectResetButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_NEAR(screen->volumes()[0], 0.8, 1e-4);
    EXPECT_NEAR(screen->volumes()[1], 0.6, 1e-4);
    EXPECT_NEAR(screen->volumes()[2], 0.2, 1e-4);
    EXPECT_NEAR(screen->volumeSliders[0]->value(), 0.8, 1e-4);
    EXPECT_EQ(screen->effectIndex(), 1);
    EXPECT_TRUE(screen->effectButtons[1]->isSelected());
    EXPECT_EQ(player->calls.back(), "enableEffect YES");
    EXPECT_TRUE(player->called("volume0 80"));
    // The done button closes the panel as a tap on the background does.
    ASSERT_TRUE(screen->volumePanelShown());
    screen->effectDoneButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(screen->volumePanelShown());

    // The save button asks the finish question.
    screen->saveButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(ui::AlertView::visibleAlerts().last()->tag(), RecordRoomViewController::kAlertFinish);
    answer(0);
}

// Leaving a take unsaved (放弃录制的歌曲并退出: 确定) leaves no mix behind once the screen is gone.
TEST_F(OlderRecordRoom, LeavingAnUnsavedTakeRemovesItsMix) {
    const QString mix = finishedTakeWithAMix();
    ASSERT_TRUE(QFile::exists(mix));
    tag(RecordRoomViewController::kBack);
    answer(0);   // 确定
    const QPointer<RecordRoomViewController> gone(screen);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }, 10));
    EXPECT_FALSE(QFile::exists(mix));
}

TEST_F(OlderRecordRoom, SavingMovesTheMixAndQueuesIt) {
    ASSERT_TRUE(QFile::exists(finishedTakeWithAMix()));
    const auto mixer = screen->engine()->mixer();
    ASSERT_TRUE(mixer);
    screen->showSaveAlertView();
    answer(1);   // "保存": the engine mixes first
    EXPECT_TRUE(player->called("save " + mixer->fileURL) || player->count("save") > 0);
    announce(6);
    EXPECT_FALSE(screen->saveProgress->isHidden());
    announce(7);
    EXPECT_TRUE(screen->isSaved());
    EXPECT_EQ(StudioTestEnv::toast(), "保存成功");
    ASSERT_TRUE(screen->mix());
    EXPECT_TRUE(QFile::exists(Session::sharedSession()->getPath(4, screen->mix()->hash() + ".mp4")));
    EXPECT_TRUE(SongQueue::shared().uploadQueue().contains(screen->mix()));

    // Leaving asks first; "确定" cancels the engine and pops the screen.
    tag(RecordRoomViewController::kBack);
    answer(0);
    EXPECT_EQ(screen->m_status(), RecordRoomViewController::kLeaving);
}
}  // namespace
