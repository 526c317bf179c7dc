// The preview player of own works on the shared player: playback across the photo-picker trip
// and a real leave, the cover file, the listen-only mode, the share targets, the slider held by
// the user, and a video work's picture.

#include "ActionSheet.h"
#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "ImagePicker.h"
#include "KPlayer.h"
#include "KPlayerViewControllerV2.h"
#include "KUISlider.h"
#include "MoviePlayer.h"
#include "MoviePlayerView.h"
#include "MusicFolderFixture.h"
#include "PlayList.h"
#include "RunProgram.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "Window.h"

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {

struct PreviewPlayer : ::testing::Test {
    StudioTestEnv env;
    KPlayerViewControllerV2 *screen = nullptr;
    bool actionRan = false;

    void TearDown() override {
        ImagePicker::resetForTests();
        KPlayer::resetForTests();
    }
    static media::MoviePlayer *player() { return KPlayer::defaultPlayer()->player(); }

    std::shared_ptr<Song> work(bool video, double seconds = 4) {
        const QString path = Session::sharedSession()->getPath(4, QStringLiteral("w1.mp4"));
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds)};
        if (video)
            args << "-f" << "lavfi" << "-i" << QString("testsrc=size=160x160:rate=10:duration=%1").arg(seconds) << "-c:v" << "libx264"
                 << "-pix_fmt" << "yuv420p";
        args << "-c:a" << "aac" << "-shortest" << path;
        EXPECT_EQ(sv::test::runProgram("ffmpeg", args), 0);
        auto song = std::shared_ptr<Song>(new Song());
        song->setUid(QStringLiteral("777"));
        song->setHash(QStringLiteral("w1"));
        song->setName(QStringLiteral("我的作品"));
        song->setFileURL(QUrl::fromLocalFile(path));
        song->setIsVideo(video);
        return song;
    }
    void open(const std::shared_ptr<Song> &song, int type) {
        screen = new KPlayerViewControllerV2;
        screen->setSong(song);
        screen->setM_type(type);
        screen->setAction([this] {
            actionRan = true;
            common::popView(screen);
        });
        common::pushView(env.root(), screen);
    }
    bool playing() { return waitUntil([] { return player()->playbackState() == media::MoviePlayer::kStatePlaying; }, 20); }
};

// The photo trip keeps the sound going and adds no play-list level; the cover is written as
// "<hash>.mp4.jpg" beside the work and a not yet uploaded work is queued again; leaving through
// the back path stops the player and drops the level.
TEST_F(PreviewPlayer, PictureTripKeepsPlayingAndARealLeaveStops) {
    const int depth = PlayList::stackDepth();
    auto song = work(false);
    open(song, 1);
    ASSERT_TRUE(playing());
    EXPECT_EQ(PlayList::stackDepth(), depth + 1);
    EXPECT_FALSE(screen->signAlbumView->isHidden());
    EXPECT_EQ(screen->saveButton->titleForState(ui::ControlStateNormal), "更换封面");

    // The picker hands back a picture; the screen goes off and on screen meanwhile.
    const QString photo = sv::test::artifactDir() + "/preview_photo.png";
    QImage(64, 64, QImage::Format_RGB32).save(photo);
    ImagePicker::setChooser([photo](ImagePicker *, std::function<void(const QString &)> done) { done(photo); });
    screen->handleTap();
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    screen->clickedButtonAtIndex(ui::ActionSheet::visibleSheets().first(), 0);
    screen->viewWillDisappear(false);
    ASSERT_TRUE(waitUntil([&] { return !song->album_imgPaths().isEmpty(); }, 10));
    screen->viewWillAppear(false);
    EXPECT_EQ(player()->playbackState(), media::MoviePlayer::kStatePlaying);
    EXPECT_EQ(PlayList::stackDepth(), depth + 1);

    const QString cover = Session::sharedSession()->getPath(4, QStringLiteral("w1.mp4.jpg"));
    EXPECT_EQ(song->album_imgPaths(), QStringList{cover});
    EXPECT_EQ(QImageReader(cover).format(), "jpeg");
    EXPECT_TRUE(screen->signAlbumView->isHidden());
    EXPECT_TRUE(SongQueue::shared().uploadQueue().contains(song));

    // A second appearance with the same work does not start it again.
    player()->pause();
    ASSERT_TRUE(waitUntil([] { return player()->playbackState() == media::MoviePlayer::kStatePaused; }, 10));
    screen->viewWillAppear(false);
    EXPECT_EQ(player()->playbackState(), media::MoviePlayer::kStatePaused);
    screen->onPlayClick();
    ASSERT_TRUE(playing());

    common::popView(screen);
    EXPECT_TRUE(waitUntil([] { return player()->playbackState() == media::MoviePlayer::kStateStopped; }, 10));
    EXPECT_EQ(PlayList::stackDepth(), depth);
}

TEST_F(PreviewPlayer, ListenOnlyModeOffersNoCoverUploadOrSave) {
    open(work(false), 2);
    EXPECT_TRUE(screen->uploadButton->isHidden());
    EXPECT_TRUE(screen->saveButton->isHidden());
    EXPECT_TRUE(screen->changeImageButton->isHidden());
    screen->handleTap();
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
}

// The share menu's items set the work's targets; a missing WeChat stops with a toast; anonymous
// users are asked to log in first.
TEST_F(PreviewPlayer, ShareItemsSetTheTargetsAndOpenTheComposer) {
    auto song = work(false);
    open(song, 1);
    screen->uploadButtonPressed();
    EXPECT_EQ(screen->menuBar(), nullptr);   // anonymous: the login question instead
    ASSERT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(ui::AlertView::visibleAlerts().last()->message(), "你还没有登录");

    sv::test::loginAs(QStringLiteral("42"));
    bool weixin = false;
    ScreenFactory::isAppInstalled = [&](const QString &app) { return weixin && app == "weixin"; };
    screen->uploadButtonPressed();
    ASSERT_NE(screen->menuBar(), nullptr);
    ASSERT_EQ(screen->menuBar()->items().size(), 6);
    EXPECT_EQ(player()->playbackState(), media::MoviePlayer::kStateStopped);

    screen->clickAction(screen->menuBar()->items()[1]->containView());
    env.advance(0.6);
    EXPECT_EQ(StudioTestEnv::toast(), "您还没有安装微信");
    EXPECT_EQ(StudioTestEnv::pushed(), nullptr);

    struct Case {
        int tag;
        int sns;
        bool weixin;
    };
    for (const Case &c : {Case{1, 65552, true}, Case{0, 16, true}, Case{3, 8, false}, Case{5, 0, false}}) {
        SCOPED_TRACE(c.tag);
        weixin = c.weixin;
        KBaseViewController::lastPushed = nullptr;
        ui::Button item;
        item.setTag(c.tag);
        screen->clickAction(&item);
        EXPECT_EQ(song->snsChoise(), c.sns);
        ASSERT_NE(StudioTestEnv::pushed(), nullptr);
        EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), "PostMessageViewController");
        EXPECT_EQ(StudioTestEnv::pushed()->screenSetup().value("uSong").integerForKey("sns_choise"), c.sns);
        common::popView(screen, screen, false);
    }
}

// While the user holds the slider, the timer leaves it where the finger is.
TEST_F(PreviewPlayer, TimerLeavesAHeldSliderAlone) {
    open(work(false, 6), 1);
    ASSERT_TRUE(playing());
    ASSERT_TRUE(waitUntil([&] { return screen->timerRunning() && player()->currentPlaybackTime() > 0.3; }, 20));
    screen->onTimerUpdate(nullptr);
    EXPECT_GT(screen->playerSlider->value(), 0);
    EXPECT_NE(screen->leftTimeLabel->text(), "");

    ui::Window *w = env.window();
    const QPointF thumb = screen->playerSlider->convertPointToView(screen->playerSlider->bounds().center(), nullptr);
    w->touchDown(thumb);
    ASSERT_TRUE(screen->playerSlider->isTouchInside());
    const double held = screen->playerSlider->value();
    ASSERT_TRUE(waitUntil([&] { return player()->currentPlaybackTime() > 1.5; }, 20));
    screen->onTimerUpdate(nullptr);
    EXPECT_DOUBLE_EQ(screen->playerSlider->value(), held);
    w->touchUp(thumb);
    screen->onTimerUpdate(nullptr);
    ui::Screenshot::save(w, sv::test::artifactDir() + "/preview_player.png");
}

// A video work shows its picture in the preview area; after the end the play button starts it
// again from the start with the first frame under the picture; "save" takes the frame on screen
// as the cover.
TEST_F(PreviewPlayer, VideoWorkShowsItsPictureAndRestartsAfterTheEnd) {
    auto song = work(true, 2);
    open(song, 1);
    ASSERT_FALSE(screen->videoPreviewView->isHidden());
    auto *picture = dynamic_cast<ui::MoviePlayerView *>(KPlayer::defaultPlayer()->view());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->superview(), screen->videoPreviewView);
    ASSERT_TRUE(playing());
    // The player's own ticks run on the app's scheduler, which this test steps.
    auto stepping = [](const std::function<bool()> &done) {
        return waitUntil([&] {
            StudioTestEnv::advance(0.05);
            return done();
        }, 30);
    };
    EXPECT_TRUE(stepping([&] { return player()->hasVideo(); }));
    EXPECT_TRUE(stepping([&] { return picture->paintedFrames() > 0; }));
    ui::Screenshot::save(env.window(), sv::test::artifactDir() + "/preview_player_video.png");

    ASSERT_TRUE(stepping([&] { return screen->playFinished(); }));
    EXPECT_DOUBLE_EQ(screen->playerSlider->value(), 0);
    screen->onPlayClick();
    EXPECT_FALSE(screen->playFinished());
    EXPECT_TRUE(playing());
    EXPECT_GE(screen->videoPreviewView->subviews().size(), 2);   // the first frame under the player

    screen->saveButtonPressed(screen->saveButton);
    EXPECT_EQ(song->album_imgPaths(), QStringList{Session::sharedSession()->getPath(4, QStringLiteral("w1.mp4.jpg"))});
}

}  // namespace
