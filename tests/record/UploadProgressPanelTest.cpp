// The upload panel over the composer: the percentage text one tick behind the bar, success and
// its delayed close, a pause closing at once, a work not started leaving it open, and cancel.

#include "RecordTestEnv.h"

#include "KSimpleProgressView.h"
#include "Label.h"
#include "ModelFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "UploadSongProgressViewController.h"
#include "View.h"
#include "ViewController.h"

#include <QUrl>

using namespace recordtest;

namespace {

// Hosts the panel in a bare composer, with one loading work. Several tests still read `panel`
// after it has closed, so closing must detach it without deleting it at once.
struct Panel {
    ui::ViewController composer;
    UploadSongProgressViewController *panel = new UploadSongProgressViewController;
    std::shared_ptr<Song> song = ModelFactory::make<Song>();
    int cancelled = 0;

    Panel() {
        song->setUid(QStringLiteral("123/w1"));
        song->setM_status(Song::Loading);
        panel->setUploadSong(song);
        // The block holds `this`, so a Panel must stay where it was built: a copy would count its
        // cancels in the original.
        panel->setCancelButtonClicked([this] { ++cancelled; });
        composer.addChildViewController(panel);
        composer.view()->addSubview(panel->view());
        panel->didMoveToParentViewController(&composer);
        // Called by hand, as no window shows the composer here; the timer is expected to run
        // straight after.
        panel->viewWillAppear(false);
    }
    // Closing is seen as the panel losing the composer as its parent.
    bool attached() const { return panel->parentViewController() == &composer; }
    QString text() const { return panel->progressView()->label()->text(); }
};

}  // namespace

TEST_F(RecordScreenTest, UploadPanelTextLagsTheBarByOneTickAndClosesAfterSuccess) {
    Panel p;
    ASSERT_TRUE(p.panel->isTimerRunning());
    const struct {
        float progress;
        // Each text is the progress of the row before: with 0.6 set, the bar stands at 0.6 while
        // the text still says 30%.
        const char *text;
        double bar;
    } ticks[] = {{0.3f, "上传中0%", 0.3}, {0.6f, "上传中30%", 0.6}, {0.95f, "上传中60%", 0.95}};
    for (const auto &t : ticks) {
        SCOPED_TRACE(t.text);
        // Progress is kept by uid in the shared queue, so it must be set under the uid of the
        // panel's own work.
        SongQueue::shared().setUploadProgress(p.song->uid(), t.progress);
        step(0.1);
        EXPECT_EQ(p.text(), t.text);
        // The tolerance absorbs the float rounding: 0.3f is about 0.30000001.
        EXPECT_NEAR(p.panel->progressView()->value(), t.bar, 1e-6);
    }
    ui::Screenshot::save(p.composer.view(), artifact("upload_panel.png"));
    // Uploaded, no covers: finished.
    p.song->setM_status(Song::Uploaded);
    step(0.1);
    EXPECT_EQ(p.text(), "上传本站成功");
    EXPECT_DOUBLE_EQ(p.panel->progressView()->value(), 1.0);
    // Still open 0.45 s after the success text was seen, gone by 0.55 s.
    step(0.45);
    EXPECT_TRUE(p.attached());
    step(0.1);
    EXPECT_FALSE(p.attached());
    EXPECT_FALSE(p.panel->isTimerRunning());
}

TEST_F(RecordScreenTest, UploadPanelWaitsForCoversClosesOnPauseAndStaysForANewWork) {
    {
        Panel p;
        p.song->setAlbum_imgPaths({QStringLiteral("/tmp/c.jpg")});
        p.song->setM_status(Song::Uploaded);   // the covers are not up yet
        step(0.3);
        EXPECT_NE(p.text(), "上传本站成功");
        p.song->setM_status(Song::AlbumUploaded);
        // Enough for one tick and the closing delay, which the test above bounds at 0.65 s in
        // total.
        step(0.7);
        EXPECT_FALSE(p.attached());
    }
    {
        Panel p;
        p.song->setM_status(Song::New);
        step(1);
        EXPECT_TRUE(p.attached());
        p.song->setM_status(Song::Paused);
        // One tick is enough here: a pause has no closing delay.
        step(0.1);
        EXPECT_FALSE(p.attached());
    }
}

TEST_F(RecordScreenTest, UploadPanelCancelRunsTheBlockPausesTheWorkAndCloses) {
    Panel p;
    p.song->setFileURL(QUrl::fromLocalFile(Session::sharedSession()->getPath(4, "w1.mp4")));
    p.panel->buttonClicked();
    // No step comes before these checks, so the cancel must do all its work inside the click.
    EXPECT_EQ(p.cancelled, 1);
    EXPECT_TRUE(p.song->isPaused());
    EXPECT_FALSE(p.attached());
    EXPECT_FALSE(p.panel->isTimerRunning());
}
