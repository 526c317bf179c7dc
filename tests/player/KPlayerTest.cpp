// The shared player: first use, the notifications of its operations, observation off during a
// switch, pause toggling, stop from a worker thread, the now-playing information with its cover,
// the URL choice, and the video picture.

#include "DevServer.h"
#include "Dispatch.h"
#include "FileDownloadManager.h"
#include "KPlayer.h"
#include "KPlayerNotification.h"
#include "MoviePlayer.h"
#include "MoviePlayerView.h"
#include "NotificationCenter.h"
#include "PlayList.h"
#include "PlayerTestEnv.h"
#include "TimerSwap.h"

#include "Files.h"
#include "Scheduler.h"
#include "TestSupport.h"
#include "TestPicture.h"

#include <QImage>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <thread>

using pt::fake;

namespace {

// Records the shared player's own notifications.
struct Heard : QObject {
    // Names and objects grow together, one entry per notification, so the same index in both
    // belongs to the same event.
    QStringList names;
    // Kept only to compare addresses; the list does not keep the objects alive, so they must not
    // be read through it.
    QList<const void *> objects;
    // One delivery off the main thread turns this false for good, so a later correct one cannot
    // hide it.
    bool onMain = true;
    Heard() {
        for (const char *n : {"kplayer_source_changed", "kplayer_stop_by_app", "notif_change_screen"})
            fnd::NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(n), [this](const fnd::Notification &note) {
                names << note.name;
                objects << note.object;
                onMain = onMain && fnd::isMainThread();
                info = note.userInfo;
            });
    }
    // Holds the user info of the latest notification only, unlike the two lists.
    fnd::Value info;
};

// Adds nothing to the base fixture and just gives these tests a suite name of their own.
class KPlayerTest : public pt::PlayerTest {};

TEST_F(KPlayerTest, FirstUseWithAnEmptyListPlaysNothingAndSaysNothing) {
    // Listens before the player is first asked for, so that anything announced during its creation
    // would be recorded.
    Heard heard;
    KPlayer *p = KPlayer::defaultPlayer();
    EXPECT_EQ(KPlayer::defaultPlayer(), p);
    EXPECT_TRUE(KPlayerNotification::isObserving());
    EXPECT_EQ(p->player()->playbackState(), media::MoviePlayer::kStateStopped);
    EXPECT_TRUE(p->player()->contentURL().isEmpty());
    EXPECT_TRUE(heard.names.isEmpty());
    p->pause();   // stopped: nothing happens
    EXPECT_EQ(p->player()->playbackState(), media::MoviePlayer::kStateStopped);
}

TEST_F(KPlayerTest, StepsAndStopsAreAnnouncedEvenWithNothingToPlay) {
    KPlayer *p = KPlayer::defaultPlayer();
    Heard heard;
    p->nextTrack();
    p->prevTrack();
    // Each step posts once even though the list is empty and there is no source to change to.
    EXPECT_EQ(heard.names, QStringList({"kplayer_source_changed", "kplayer_source_changed"}));
    EXPECT_TRUE(p->player()->contentURL().isEmpty());

    auto item = fake("x");
    item->url = QUrl::fromLocalFile(pt::mediaFixture("tone.m4a"));
    PlayList::defaultPlayList()->replaceByObject(item);
    p->play();
    EXPECT_EQ(p->player()->contentURL(), pt::mediaFixture("tone.m4a"));
    p->stop();
    EXPECT_EQ(heard.names.last(), "kplayer_stop_by_app");
    // The stop notification carries the item that was playing, compared here by address.
    EXPECT_EQ(heard.objects.last(), item.get());
    EXPECT_EQ(p->player()->playbackState(), media::MoviePlayer::kStateStopped);
    // Stopping also unloads the source, so a later start has to set it again.
    EXPECT_TRUE(p->player()->contentURL().isEmpty());
}

TEST_F(KPlayerTest, ASwitchIsNotObservedAndPlaybackStartsWhenTheDurationIsKnown) {
    KPlayer *p = KPlayer::defaultPlayer();
    QObject owner;
    // Takes the observer state at each change of movie. Comparing with a list of one false value
    // proves two things: the movie changed exactly once, and the observer was off at that moment.
    QList<bool> observingDuringSwitch;
    fnd::NotificationCenter::defaultCenter().addObserver(
        &owner, QString::fromLatin1(media::MoviePlayer::kNowPlayingMovieDidChangeNotification),
        [&](const fnd::Notification &) { observingDuringSwitch << KPlayerNotification::isObserving(); });
    auto item = fake("x");
    item->url = QUrl::fromLocalFile(pt::mediaFixture("tone.m4a"));
    PlayList::defaultPlayList()->replaceByObject(item);
    p->stall();   // loaded, not started: the duration notification starts it
    EXPECT_EQ(observingDuringSwitch, QList<bool>({false}));
    // Observation must be back on when the switch returns, because the start of playback depends
    // on the duration notification that follows.
    EXPECT_TRUE(KPlayerNotification::isObserving());
    ASSERT_TRUE(sv::test::waitUntil([&] { return p->player()->playbackState() == media::MoviePlayer::kStatePlaying; }));

    // Pause toggles between playing and paused only.
    p->pause();
    EXPECT_EQ(p->player()->playbackState(), media::MoviePlayer::kStatePaused);
    p->pause();
    EXPECT_EQ(p->player()->playbackState(), media::MoviePlayer::kStatePlaying);

    // Off, a loaded item stays unstarted.
    p->stop();
    KPlayerNotification::enablePlayerObserver(false);
    // Loads the file on the inner player directly, going past the shared player and the switch
    // handling tested above.
    p->player()->setContentURL(pt::mediaFixture("tone.m4a"));
    ASSERT_TRUE(sv::test::waitUntil([&] { return p->player()->duration() > 0; }));
    // Runs whatever is still queued for the main thread, so that a start caused by the duration
    // would already have happened. Without this the state check could pass too early.
    fnd::drainMainQueue();
    EXPECT_EQ(p->player()->playbackState(), media::MoviePlayer::kStateStopped);
}

TEST_F(KPlayerTest, StopFromAWorkerThreadRunsOnTheMainThread) {
    // Creates the player on the main thread first, so the worker's call covers only the stop.
    KPlayer::defaultPlayer();
    Heard heard;
    std::thread worker([] { KPlayer::defaultPlayer()->stop(); });
    // The main thread is blocked here until the worker ends, so stop must hand its work over and
    // return. If it waited for the main thread, both would hang.
    worker.join();
    ASSERT_TRUE(sv::test::waitUntil([&] { return !heard.names.isEmpty(); }));
    // The full list is compared, so a second announcement of the same stop would fail too.
    EXPECT_EQ(heard.names, QStringList({"kplayer_stop_by_app"}));
    EXPECT_TRUE(heard.onMain);
}

TEST_F(KPlayerTest, PlaybackStartTellsTheNowPlayingInformationWithTheCover) {
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    server.setRaw("/cover.png", 200, sv::test::pngOf(Qt::red, 8), "image/png");

    auto item = fake("x");
    item->url = QUrl::fromLocalFile(pt::mediaFixture("tone.m4a"));
    item->picture = QUrl(server.baseUrl() + "/cover.png");
    PlayList::defaultPlayList()->replaceByObject(item);
    Heard heard;
    KPlayer::defaultPlayer();   // first use plays the current item
    ASSERT_TRUE(sv::test::waitUntil([&] { return heard.names.contains("notif_change_screen"); }));
    EXPECT_EQ(heard.info.QVMStringForKey("title"), "performer - song");
    EXPECT_EQ(heard.info.QVMStringForKey("artist"), "原唱 - singer");
    // The key is spelled "ablum_title" where it is written as well, so both sides must keep this
    // spelling.
    EXPECT_EQ(heard.info.QVMStringForKey("ablum_title"), "album");
    // Decodes the received bytes and reads a pixel inside the cover, which shows that the served
    // picture arrived and not just some data.
    EXPECT_TRUE(QImage::fromData(heard.info.value("image").toData()).pixelColor(4, 4) == QColor(Qt::red));

    // Texts an item cannot give become "Sonvela".
    const fnd::Value bare = KPlayerNotification::screenInfo({}, {}, "song", {});
    EXPECT_EQ(bare.QVMStringForKey("title"), "Sonvela");
    EXPECT_EQ(bare.QVMStringForKey("artist"), "Sonvela");
    EXPECT_EQ(bare.QVMStringForKey("ablum_title"), "Sonvela");
}

TEST_F(KPlayerTest, AFileURLOfADeletedFileFallsBackToTheDownloadedCopy) {
    auto item = fake("gone");
    item->url = QUrl::fromLocalFile(fnd::paths::tmp() + "/deleted.mp4");
    // The file does not exist and nothing has been downloaded, so there is no URL to play.
    EXPECT_TRUE(KPlayer::songURL(item).isEmpty());
    const QString local = FileDownloadManager::sharedManager()->localPathofItem(item);
    // A file at the downloader's path is enough to count as the downloaded copy; no transfer has
    // to run.
    ASSERT_TRUE(fnd::files::writeAtomically(local, "x"));
    EXPECT_EQ(KPlayer::songURL(item), QUrl::fromLocalFile(local));
    item->url = QUrl("http://127.0.0.1:9/stream.mp4");
    // The downloaded copy still exists at this point, yet a stream URL is not swapped for it.
    EXPECT_EQ(KPlayer::songURL(item), item->url);   // a stream URL is used as it is
    EXPECT_TRUE(KPlayer::songURL(nullptr).isEmpty());
}

TEST_F(KPlayerTest, TheVideoViewPaintsTheNewestFrame) {
    KPlayer *p = KPlayer::defaultPlayer();
    p->play(QUrl::fromLocalFile(pt::mediaFixture("clip.mp4")));
    auto *view = static_cast<ui::MoviePlayerView *>(p->view());
    // The frame has the size of the picture painted into below, so the sampled points lie inside
    // the view.
    view->setFrame(QRectF(0, 0, 160, 120));
    // Waits until playback is past half a second, so that there is video to show before the view
    // is refreshed.
    ASSERT_TRUE(sv::test::waitUntil([&] { return p->player()->currentPlaybackTime() > 0.5; }));
    view->refresh();
    QImage shot(160, 120, QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    view->drawRect(&painter, view->bounds());
    painter.end();
    EXPECT_EQ(view->paintedFrames(), 1);
    int lit = 0;
    // Steps of 10 over 160 by 120 give 16 times 12, or 192 samples. More than 50 must be brighter
    // than 40, which leaves room for dark parts of the pattern but not for a black picture.
    for (int y = 0; y < 120; y += 10)
        for (int x = 0; x < 160; x += 10) lit += qGray(shot.pixel(x, y)) > 40;
    EXPECT_GT(lit, 50);   // the test pattern, not black
    shot.save(pt::artifact("player_video_frame.png"));
}

// ---- the timer trampoline -------------------------------------------------------------------

struct Screen : QObject, TimerSwapDelegate {
    // Shared ownership lets the test watch through a weak pointer whether the trampoline is really
    // released.
    std::shared_ptr<TimerSwap> swap = std::make_shared<TimerSwap>();
    std::unique_ptr<fnd::Timer> timer;
    int ticks = 0;
    Screen() { swap->setDelegate(this); }
    // Closes the timer while the screen's members still exist, so no tick can reach a screen that
    // is half destroyed.
    ~Screen() override { TimerSwap::closeTimer(timer); }
    void onTimerUpdate(fnd::Timer *t) override {
        EXPECT_EQ(t, timer.get());
        ++ticks;
    }
};

TEST_F(KPlayerTest, TheTimerTrampolineKeepsOneTimerAndNeverItsOwner) {
    // The test clock moves only when advance is called, which makes the tick counts below exact.
    // It is set before the screen starts its timer.
    fnd::Scheduler::instance().useTestClock();
    auto screen = std::make_unique<Screen>();
    TimerSwap::startTimer(screen->timer, screen->swap);
    // Starting again with the same timer slot must not add a second timer: one second at 0.1 s
    // gives 10 ticks, where two timers would give 20.
    TimerSwap::startTimer(screen->timer, screen->swap);
    fnd::Scheduler::instance().advance(1.0);
    EXPECT_EQ(screen->ticks, 10);   // one 0.1 s timer, not two
    EXPECT_DOUBLE_EQ(screen->timer->interval(), 0.1);

    // A tick without a listener is dropped.
    std::weak_ptr<TimerSwap> swap = screen->swap;
    screen->swap->setDelegate(nullptr);
    // Half a second would bring five more ticks; with no delegate they are lost and the count
    // stays at 10.
    fnd::Scheduler::instance().advance(0.5);
    EXPECT_EQ(screen->ticks, 10);

    // Closing the screen stops its timer, and the trampoline goes with it.
    screen->swap->setDelegate(screen.get());
    screen.reset();
    // The test holds only a weak pointer, so an expired one shows that neither the closed timer
    // nor anything else kept the trampoline alive.
    EXPECT_TRUE(swap.expired());
    EXPECT_EQ(fnd::Scheduler::instance().advance(1.0), 0);
}

}  // namespace
