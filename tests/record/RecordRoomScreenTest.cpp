// The recording screen on an engine whose player the test drives: the count-down and the start of
// recording on the scheduler's test clock, the reactions to each player status, the settings panel
// and its stored record, and leaving.

#include "RecordTestEnv.h"

#include "AlertView.h"
#include "Application.h"
#include "Button.h"
#include "DareVizozu.h"
#include "DeviceAccess.h"
#include "Dispatch.h"
#include "Scheduler.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KPlayer.h"
#include "KSimpleProgressView.h"
#include "MoviePlayer.h"
#include "NotificationCenter.h"
#include "KUISlider.h"
#include "Label.h"
#include "CLyricLine.h"
#include "LyricScrollView.h"
#include "LyricSplitedLine.h"
#include "ModalButtonView.h"
#include "NavigationController.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "Screenshot.h"
#include "Session.h"
#include "SingingSettings.h"
#include "Slider.h"
#include "Song.h"
#include "UiTestSupport.h"
#include "View.h"
#include "Window.h"
#include "ActionSheet.h"
#include "ProgressBox.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "TouchScript.h"
#include "iVelum.h"

#include <QFile>
#include <QUrl>

#include <thread>

using namespace recordtest;
using Screen = RecordRoomViewControllerV5;

namespace {

ui::AlertView *shownAlert() {
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.back();
}

}  // namespace

TEST_F(RecordScreenTest, CountDownShowsThreeTwoOneThenRecordsAndTheLabelsTick) {
    open();
    RecordRoomNib &n = *screen->nib();
    EXPECT_TRUE(screen->isCountingDown());
    EXPECT_FALSE(n.m_321ImageView->isHidden());
    EXPECT_FALSE(n.recordButton->isEnabled());
    EXPECT_EQ(n.m_timeLabelLeft->text(), "-03:20");
    ui::Screenshot::save(screen->view(), artifact("record_countdown.png"));
    const char *const frames[] = {"DareVizozu_time_3", "DareVizozu_time_2", "DareVizozu_time_1"};
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        EXPECT_EQ(n.m_321ImageView->image().name(), frames[second]);
        EXPECT_EQ(player->count("record"), 0);
        step(1.0);
    }
    EXPECT_FALSE(screen->isCountingDown());
    EXPECT_TRUE(n.m_321ImageView->isHidden());
    EXPECT_EQ(player->count("record"), 1);
    EXPECT_TRUE(n.recordButton->isEnabled());

    announce(PlayerProtocol::kRecording);
    EXPECT_TRUE(Screen::isScheduleTimerRunning());
    player->time = 1.05;
    player->progress_ = 0.25f;
    step(0.15);
    EXPECT_EQ(n.m_timeLabelEscaped->text(), "00:01");
    EXPECT_EQ(n.m_timeLabelLeft->text(), "-03:19");   // 200 s and 1 s, each truncated
    EXPECT_DOUBLE_EQ(n.recordSliderView->value(), 0.25);
    EXPECT_EQ(n.m_lyricView->schedule(), 1050);
    ui::Screenshot::save(screen->view(), artifact("record_recording.png"));
}

// The sung lines, one set against the left and one against the right, keep clear of the
// screen's edges (characters and their shadows).
TEST_F(RecordScreenTest, TheSungLinesKeepClearOfTheScreensEdges) {
    server->setRaw(QStringLiteral("/lyrics/123.lrcx"), 200,
                   QStringLiteral("[00:00.50]你问我爱你有多深\n[00:02.50]我爱你有几分\n").toUtf8(),
                   "text/plain");
    song = accompaniment();
    song->setLyrcPath(server->baseUrl() + QStringLiteral("/lyrics/123.lrcx"));
    open();
    LyricScrollView *lyric = screen->nib()->m_lyricView;
    ASSERT_TRUE(sv::test::waitUntil([&] { return lyric->lyricStatus() == 1 || lyric->lyricStatus() == 4; }, 20));
    ASSERT_EQ(lyric->lyricStatus(), 1);
    step(3.0);
    announce(PlayerProtocol::kRecording);
    for (const double at : {1.05, 2.6}) {
        player->time = at;
        step(0.15);
        const LyricScrollView::DrawPlan plan = lyric->drawPlan();
        ASSERT_FALSE(plan.lines.empty()) << at;
        for (const auto &item : plan.lines) {
            const LyricSplitedLine &line = *lyric->lyricLines()[std::size_t(item.line)];
            const QRectF drawn = lyric->convertRectToView(line.lyricLineDrawingRect(0, item.base, item.align), nullptr);
            EXPECT_GE(drawn.left(), LyricScrollView::kSingSideMargin) << line.lyricLine()->text;
            EXPECT_LE(drawn.right() + LyricSplitedLine::kShadowOffset, 320 - LyricScrollView::kSingSideMargin / 2)
                << line.lyricLine()->text;
        }
    }
    ui::Screenshot::save(screen->view(), artifact("record_sung_lines.png"));
}

TEST_F(RecordScreenTest, LeavingDuringTheCountDownPopsAtOnceAndNeverRecords) {
    open();
    step(1.5);
    ui::View::flushLayouts();
    screen->back();   // no recording yet: the leave alert still asks (time 0 counts)
    ui::AlertView *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), Screen::kAlertLeave);
    EXPECT_EQ(alert->message(), "温馨提示，您确定要放弃录制的歌曲并退出吗！");
    alert->dismissWithClickedButtonIndex(0, false);   // "确定" is index 0
    EXPECT_EQ(nav->viewControllers().size(), 1);
    step(5);
    EXPECT_EQ(player->count("record"), 0);
}

// A take whose start comes while the window is not in front waits for the play button: the first
// take after its count-down (the engine new) and a take started again through ↻ (the engine
// stopped). A tap on the button begins it once the window is back; a later tap pauses it.
class TakeWaitingTest : public RecordScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TakeWaitingTest, ATakeStartingWhileInactiveWaitsForThePlayButton) {
    const bool restarted = GetParam();
    open();
    RecordRoomNib &n = *screen->nib();
    ui::Application *app = ui::Application::sharedApplication();
    if (restarted) {
        step(3.0);
        announce(PlayerProtocol::kRecording);
        player->time = 30;
        uitest::tapView(n.retryButton);
        ui::AlertView *alert = shownAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->tag(), Screen::kAlertRetry);
        uitest::tapView(alert->buttonAtIndex(0));   // 确定
        app->resignActive();
        player->time = 0;
        announce(PlayerProtocol::kStopped);
    } else {
        app->resignActive();
        step(3.0);
    }
    const int records = player->count("record");
    EXPECT_TRUE(screen->enterBackWhenCountDown());
    app->becomeActive();
    uitest::tapView(n.recordButton);
    EXPECT_EQ(player->count("record"), records + 1) << "the play button does not begin the take";
    EXPECT_FALSE(screen->enterBackWhenCountDown());
    announce(PlayerProtocol::kRecording);
    const int pauses = player->count("pause");
    uitest::tapView(n.recordButton);
    EXPECT_EQ(player->count("pause"), pauses + 1);
    EXPECT_EQ(player->count("record"), records + 1);
}

INSTANTIATE_TEST_SUITE_P(FirstAndRestarted, TakeWaitingTest, ::testing::Bool());

TEST_F(RecordScreenTest, MicrophoneRefusedShowsTheMicrophoneAlertAndLeaves) {
    DeviceAccess::setGranted(false);
    open();
    ui::AlertView *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), Screen::kAlertMicrophone);
    EXPECT_TRUE(alert->message().contains("设置➔隐私➔麦克风"));
    EXPECT_FALSE(screen->isCountingDown());
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(nav->viewControllers().size(), 1);
}

// Each player status in each screen mode: the mode, the page, the buttons and the timer after it.
TEST_F(RecordScreenTest, PlayerStatusesDriveModePageButtonsAndTimer) {
    open();
    RecordRoomNib &n = *screen->nib();
    step(3.0);
    struct Case {
        const char *name;
        int status;
        int modeAfter;
        bool timer;
        const char *recordImage;   // recordButton's image after
    };
    const Case recording[] = {
        {"recording", PlayerProtocol::kRecording, Screen::kRecording, true, "player_pause"},
        {"paused while recording", PlayerProtocol::kPaused, Screen::kRecording, false, "player_play"},
        {"resumed", PlayerProtocol::kRecording, Screen::kRecording, true, "player_pause"},
        {"idle does nothing", PlayerProtocol::kIdle, Screen::kRecording, true, "player_pause"},
    };
    for (const Case &c : recording) {
        SCOPED_TRACE(c.name);
        announce(c.status);
        EXPECT_EQ(screen->m_status(), c.modeAfter);
        EXPECT_EQ(Screen::isScheduleTimerRunning(), c.timer);
        EXPECT_EQ(n.recordButton->imageForState(0).name(), c.recordImage);
    }
    // The accompaniment ends while recording: finishing, then preview on the preview page.
    writeMix();
    const int playsBefore = player->count("play");
    announce(PlayerProtocol::kEnded);
    EXPECT_EQ(screen->m_status(), Screen::kPreview);
    EXPECT_EQ(player->count("play"), playsBefore + 1);   // the engine previews
    EXPECT_TRUE(player->called("attach1+"));              // with the take
    EXPECT_EQ(n.uploadView->transform(), ui::translation(-320, 0));
    EXPECT_FALSE(screen->m_mixerUid().isEmpty());
    EXPECT_FALSE(screen->isFinishing());

    const Case preview[] = {
        {"preview playing", PlayerProtocol::kPlaying, Screen::kPreview, true, "player_play"},
        {"preview paused", PlayerProtocol::kPaused, Screen::kPreview, true, "player_play"},
        {"preview ended", PlayerProtocol::kStopped, Screen::kPreview, false, "player_play"},
    };
    for (const Case &c : preview) {
        SCOPED_TRACE(c.name);
        announce(c.status);
        EXPECT_EQ(screen->m_status(), c.modeAfter);
        EXPECT_EQ(Screen::isScheduleTimerRunning(), c.timer);
    }
    EXPECT_EQ(n.m_timeLabelEscaped2->text(), "00:00");
    EXPECT_EQ(n.m_timeLabelLeft2->text(), "-00:05");   // the whole take left to hear
    EXPECT_EQ(n.recordButton2->imageForState(0).name(), "player_play");
    // Play again after the end previews from the start.
    const int plays = player->count("play");
    screen->onButtonClick(n.recordButton2);
    EXPECT_EQ(player->count("play"), plays + 1);
}

// The preview's clocks read as the recording's: the time heard on the left, the time left on the
// right with its minus, so "00:03 … -00:02" is a 5-second take three seconds in.
TEST_F(RecordScreenTest, ThePreviewsRightClockReadsTheTimeLeftWithAMinus) {
    open();
    RecordRoomNib &n = *screen->nib();
    step(3.0);
    announce(PlayerProtocol::kRecording);
    writeMix();
    announce(PlayerProtocol::kEnded);
    ASSERT_EQ(screen->m_status(), Screen::kPreview);
    announce(PlayerProtocol::kStopped);
    EXPECT_EQ(n.m_timeLabelLeft2->text(), "-00:05");

    const int plays = player->count("play");
    uitest::tapView(n.recordButton2);   // play the take again
    ASSERT_EQ(player->count("play"), plays + 1);
    announce(PlayerProtocol::kPlaying);
    player->time = 3.2;
    player->progress_ = 0.64f;
    step(0.15);
    EXPECT_EQ(n.m_timeLabelEscaped2->text(), "00:03");
    EXPECT_EQ(n.m_timeLabelLeft2->text(), "-00:02");
    ui::Screenshot::save(screen->view(), artifact("record_preview_clocks.png"));
}

TEST_F(RecordScreenTest, StatusesFromTheControlQueueAreHandledOnTheMainThread) {
    open();
    step(3.0);
    std::thread control([this] { player->announce(PlayerProtocol::kRecording); });
    control.join();
    EXPECT_FALSE(Screen::isScheduleTimerRunning());   // not yet: the reaction waits for the main thread
    fnd::drainMainQueue();
    EXPECT_TRUE(Screen::isScheduleTimerRunning());
}

TEST_F(RecordScreenTest, FinishWhileIdleDoesNothingAndFinishStopsIntoThePreview) {
    open();
    RecordRoomNib &n = *screen->nib();
    screen->onButtonClick(n.finishButton);   // idle (count-down still running)
    EXPECT_EQ(screen->m_status(), Screen::kRecording);
    EXPECT_EQ(player->count("stop"), 0);
    step(3.0);
    announce(PlayerProtocol::kRecording);
    writeMix();
    screen->onButtonClick(n.finishButton);
    EXPECT_EQ(screen->m_status(), Screen::kFinishing);
    EXPECT_TRUE(screen->isFinishing());
    ASSERT_NE(screen->HUD(), nullptr);
    EXPECT_FALSE(screen->HUD()->isHidden());
    // The box is in the screen's window, over all of the screen, in front of everything on it.
    ASSERT_NE(screen->view()->window(), nullptr);
    EXPECT_EQ(screen->HUD()->window(), screen->view()->window());
    EXPECT_TRUE(screen->HUD()->isShowing());
    EXPECT_EQ(screen->HUD()->frame(), screen->view()->bounds());
    EXPECT_EQ(screen->view()->subviews().last(), screen->HUD());
    EXPECT_EQ(player->count("stop"), 1);
    // Save while the take is still being finished: refused, nothing queued.
    screen->onButtonClick(n.saveButton);
    EXPECT_EQ(lastToast(), "作品正在生成，请稍候");
    announce(PlayerProtocol::kStopped);
    EXPECT_EQ(screen->m_status(), Screen::kPreview);
    EXPECT_TRUE(screen->HUD()->isHidden());
    ui::Screenshot::save(screen->view(), artifact("record_preview.png"));
    // The lyrics rise above the cover's hint instead of running over its text.
    ui::View *lyrics = n.m_lyricBackgroundView;
    ASSERT_EQ(lyrics->superview(), n.uploadView);
    EXPECT_FALSE(n.ablumView->isHidden());
    EXPECT_LE(lyrics->frame().bottom() + lyrics->transform().dy(), n.ablumView->frame().top());
}

TEST_F(RecordScreenTest, AppearingAgainHidesTheTabBarAndStopsTheSharedPlayer) {
    open();
    const QString wav = toneWav();
    ASSERT_FALSE(wav.isEmpty());
    // A pushed screen (the work's page) started the shared player; coming back stops it.
    KPlayer *shared = KPlayer::defaultPlayer();
    shared->play(QUrl::fromLocalFile(wav));
    ASSERT_TRUE(sv::test::waitUntil([&] { return shared->player()->playbackState() == 1; }, 30));
    QObject observer;
    QList<bool> tabBar;
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("hideTabBar"),
                                                         [&](const fnd::Notification &note) { tabBar << note.userInfo.toBool(); });
    screen->viewWillAppear(false);
    EXPECT_EQ(tabBar, QList<bool>({true}));
    EXPECT_TRUE(sv::test::waitUntil([&] { return shared->player()->playbackState() == 0; }, 30));
    fnd::NotificationCenter::defaultCenter().removeObserver(&observer);
    KPlayer::resetForTests();
}

TEST_F(RecordScreenTest, ReRecordFromThePreviewGoesBackWithoutACountDown) {
    open();
    recordAndFinish();
    RecordRoomNib &n = *screen->nib();
    screen->back();
    // The sheet: "重录" (0) asks alert 12, whose "确定" re-records.
    screen->clickedButtonAtIndex(static_cast<ui::ActionSheet *>(nullptr), 0);
    screen->showRecordAlertView();
    ui::AlertView *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), Screen::kAlertRetry);
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(screen->m_status(), Screen::kRecording);
    EXPECT_EQ(n.m_backgroudView->transform(), QTransform());
    const int records = player->count("record");
    announce(PlayerProtocol::kStopped);
    EXPECT_FALSE(screen->isCountingDown());
    EXPECT_EQ(player->count("record"), records + 1);   // at once in audio mode
}

// The views the screen takes off its pages now and then (the headphone hint once it slid away,
// the settings panel's dimming layer until the panel first shows) go with the screen.
TEST_F(RecordScreenTest, ViewsOffThePagesGoWithTheScreen) {
    open();
    step(5.0);
    const QPointer<ui::View> hint(screen->nib()->m_tipsView), dim(screen->nib()->m_volumeBackView);
    ASSERT_FALSE(hint.isNull());
    ASSERT_FALSE(dim.isNull());
    EXPECT_EQ(hint->superview(), nullptr) << "the hint slid away";
    EXPECT_EQ(dim->superview(), nullptr) << "the panel has not shown";
    closeWindow();
    EXPECT_TRUE(hint.isNull());
    EXPECT_TRUE(dim.isNull());
}

// 放弃 on the preview: the screen goes once the engine has stopped, and the take goes with it,
// unless it was kept (shared: the queued work is the user's).
class DiscardTest : public RecordScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DiscardTest, DiscardingThePreviewRemovesAnUnkeptMix) {
    const bool sharedFirst = GetParam();
    open();
    recordAndFinish();
    const QString mix = QString::fromStdString(screen->m_dareVizozu()->mixer()->fileURL);
    ASSERT_TRUE(QFile::exists(mix));
    QString kept;
    if (sharedFirst) {
        ui::Control item;
        item.setTag(5);
        screen->clickAction(&item);   // the share menu's post item: named, queued, the composer up
        ASSERT_EQ(SongQueue::shared().uploadQueue().size(), 1);
        kept = SongQueue::shared().uploadQueue().front()->filePath();
        nav->popViewControllerAnimated(false);
        fnd::drainMainQueue();
    }
    player->answers = true;
    uitest::tapView(screen->nib()->backButton2);
    ui::View *discard = ui::TouchScript::findShowing(window, QStringLiteral("放弃"));
    ASSERT_NE(discard, nullptr) << "the sheet offers 放弃";
    uitest::tapView(discard);
    fnd::drainMainQueue();
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_FALSE(QFile::exists(mix));
    if (sharedFirst)
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
}

INSTANTIATE_TEST_SUITE_P(KeptOrNot, DiscardTest, ::testing::Bool());

TEST_F(RecordScreenTest, LeavingWaitsForTheStoppedStatusStoresTheSettingsAndPops) {
    open();
    step(3.0);
    announce(PlayerProtocol::kRecording);
    screen->popRecordView();
    EXPECT_EQ(screen->m_status(), Screen::kLeaving);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    announce(PlayerProtocol::kStopped);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_FALSE(Screen::isScheduleTimerRunning());
}

// Leaving mid-take: the engine announces "stopped" for the stop the leave asked for, and again
// for the stop the screen makes as it goes. Only the recording screen goes: the song list it was
// opened from stays.
TEST_F(RecordScreenTest, LeavingPopsTheRecordingScreenAloneAndNotTheScreenItCameFrom) {
    bar = Bar::App;   // the app's navigation: the screen leaves with its transition
    open();
    step(3.0);
    announce(PlayerProtocol::kRecording);
    auto *songList = new KBaseViewController;
    nav->setViewControllers({root, songList, screen}, false);
    fnd::drainMainQueue();
    uitest::tapView(screen->nib()->backButton);
    ui::AlertView *alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->tag(), Screen::kAlertLeave);
    uitest::tapView(alert->buttonAtIndex(0));   // 确定
    EXPECT_EQ(screen->m_status(), Screen::kLeaving);
    ui::View::setAnimationsInstant(false);
    announce(PlayerProtocol::kStopped);
    EXPECT_EQ(nav->topViewController(), songList);
    announce(PlayerProtocol::kStopped);   // the stop made while the screen goes
    ASSERT_TRUE(sv::test::waitUntil([&] {
        step(0.1);
        return !nav->isTransitioning();
    }, 30));
    step(0.1);
    EXPECT_EQ(nav->topViewController(), songList);
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

// ---- singing settings ----

TEST_F(RecordScreenTest, WithoutAStoredRecordTheVolumesAreFullBassLowAndTheLargestRoom) {
    open();
    EXPECT_TRUE(player->called("volume0 100"));
    EXPECT_TRUE(player->called("volume1 100"));
    EXPECT_TRUE(player->called("enableEffect YES"));
    EXPECT_EQ(screen->settings().m_effectIndex, 0);
    EXPECT_FLOAT_EQ(screen->settings().m_volume[2], 0.2f);
    // The record was stored at once, volumes as 1 - v.
    SingingSettings stored;
    stored.m_volume = {-1, -1, -1};
    Session::sharedSession()->fillWithCache(9, stored);
    EXPECT_FLOAT_EQ(stored.m_volume[0], 0.0f);
    EXPECT_FLOAT_EQ(stored.m_volume[2], 0.8f);
    EXPECT_EQ(screen->settings().toDict().QVMStringForKey("volume1"), "0.000000");
}

TEST_F(RecordScreenTest, StoredRecordIsAppliedAndEffectFourOnlySwitchesTheEffectOff) {
    SingingSettings s;
    s.m_volume = {0.75f, 0.5f, 0.9f};   // kept as 1 - volume: "0.250000", "0.500000"
    s.m_effectIndex = 2;
    loginAs(QStringLiteral("42"));   // the record belongs to the user
    s.store(Session::sharedSession());
    open();
    EXPECT_TRUE(player->called("volume0 75"));
    EXPECT_TRUE(player->called("volume1 50"));
    EXPECT_FLOAT_EQ(screen->settings().m_volume[2], 0.2f);   // a stored bass level is ignored
    EXPECT_EQ(screen->settings().m_effectIndex, 2);
    RecordRoomNib &n = *screen->nib();
    EXPECT_EQ(n.m_soundEffects[2]->backgroundImageForState(0).name(), "DareVizozu_yinxiao_select");

    player->calls.clear();
    screen->onSegmentChange(n.m_soundEffects[4]);
    EXPECT_EQ(player->calls, std::vector<std::string>{"enableEffect NO"});
    // Restore brings back the stored record.
    n.m_progressAccompany->setValue(0.1);
    screen->OnSliderChange(n.m_progressAccompany);
    EXPECT_TRUE(player->called("volume0 10"));
    screen->onButtonClick(n.m_soundEffectRestore);
    EXPECT_FLOAT_EQ(screen->settings().m_volume[0], 0.75f);
    EXPECT_EQ(screen->settings().m_effectIndex, 2);
}

TEST_F(RecordScreenTest, SettingsPanelClosesAfterFourSecondsUnlessASliderMoved) {
    open();
    step(3.0);
    RecordRoomNib &n = *screen->nib();
    screen->showToneView();
    EXPECT_TRUE(screen->isToneViewHasShown());
    ui::Screenshot::save(screen->view(), artifact("record_settings.png"));
    {
        // The panel hides the page's ↻ and ✓ under its 恢复 and 完成: where it lies over them it
        // looks the same with those buttons gone.
        const QImage shown(artifact("record_settings.png"));
        const QString without = sv::test::tempDir() + "/without_buttons.png";
        n.retryButton->setHidden(true);
        n.finishButton->setHidden(true);
        ui::Screenshot::save(screen->view(), without);
        n.retryButton->setHidden(false);
        n.finishButton->setHidden(false);
        const QImage bare(without);
        ASSERT_EQ(shown.size(), bare.size());
        const double scale = shown.width() / screen->view()->width();
        auto onPage = [&](ui::View *v) { return v->convertRectToView(v->bounds(), screen->view()); };
        for (ui::View *under : {static_cast<ui::View *>(n.retryButton), static_cast<ui::View *>(n.finishButton)}) {
            const QRectF r = onPage(under);
            ASSERT_TRUE(onPage(n.m_volumeView).contains(r));
            int differing = 0;
            for (int y = int(r.top() * scale); y < int(r.bottom() * scale); ++y)
                for (int x = int(r.left() * scale); x < int(r.right() * scale); ++x) {
                    const QColor a = shown.pixelColor(x, y), b = bare.pixelColor(x, y);
                    differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 3;
                }
            EXPECT_EQ(differing, 0) << "the page's button shows through the panel";
        }
    }
    step(3.9);
    EXPECT_TRUE(screen->isToneViewHasShown());
    step(0.2);
    EXPECT_FALSE(screen->isToneViewHasShown());

    screen->showToneView();
    step(2);
    n.m_progressVoice->setValue(0.4);
    screen->OnSliderChange(n.m_progressVoice);
    step(10);
    EXPECT_TRUE(screen->isToneViewHasShown());
    screen->onButtonClick(n.m_soundEffectOver);
    EXPECT_FALSE(screen->isToneViewHasShown());
}

TEST_F(RecordScreenTest, PositionSliderSeeksAPlayingPreviewAndSnapsBackWhenStopped) {
    open();
    recordAndFinish();
    KUISlider *slider = screen->nib()->playSliderView;
    slider->sliderView()->setValue(0.5);
    screen->OnSliderChange(slider->sliderView());
    EXPECT_TRUE(player->called("progress 50"));
    EXPECT_FALSE(Screen::isScheduleTimerRunning());
    announce(PlayerProtocol::kStopped);
    slider->sliderView()->setValue(0.7);
    screen->OnSliderChange(slider->sliderView());
    EXPECT_DOUBLE_EQ(slider->value(), 0);
    EXPECT_FALSE(player->called("progress 70"));
}

TEST_F(RecordScreenTest, FeedbackToastComesOneSecondAfterAReportAndCancelWithdrawsIt) {
    open();
    step(3.0);
    screen->feedBackBUttonClicked();
    ui::ActionSheet *shown = nullptr;
    if (!ui::ActionSheet::visibleSheets().isEmpty())
        shown = ui::ActionSheet::visibleSheets().back();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tag(), Screen::kSheetFeedback);
    shown->dismissWithClickedButtonIndex(1, false);   // lyric error
    step(0.9);
    EXPECT_NE(lastToast(), "感谢您的反馈，我们会尽快处理");
    step(0.2);
    EXPECT_EQ(lastToast(), "感谢您的反馈，我们会尽快处理");
    auto reported = [this] {
        for (const auto &r : server->requests())
            if (r.path.contains("lyrc_error"))
                return true;
        return false;
    };
    EXPECT_TRUE(sv::test::waitUntil(reported, 10));

    iVelum::resetShared();
    screen->feedBackBUttonClicked();
    if (!ui::ActionSheet::visibleSheets().isEmpty())
        shown = ui::ActionSheet::visibleSheets().back();
    shown->dismissWithClickedButtonIndex(3, false);   // cancel
    step(2);
    EXPECT_TRUE(lastToast().isEmpty());
}
