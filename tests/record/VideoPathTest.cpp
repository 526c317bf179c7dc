// The recording screen's video path on the synthetic camera: a take filmed into temp.mov and
// merged with the mix into the work's own MP4, re-recording dropping the writer, and the faults
// that must not lose the sung sound: an empty movie and a merge that fails.
#include "RecordTestEnv.h"

#include "AlertView.h"
#include "Button.h"
#include "CameraVideoPath.h"
#include "Control.h"
#include "Dispatch.h"
#include "DareVizozu.h"
#include "EngineSong.h"
#include "FotraneSVMovieWriter.h"
#include "Image.h"
#include "ImageView.h"
#include "KUISlider.h"
#include "MediaProbe.h"
#include "MovieWriter.h"
#include "MusicVideoRecorder.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "RunProgram.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "TableView.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "View.h"
#include "Window.h"
#include "WorkNaming.h"
#include "XJCameraFilter.h"

#include <QFile>
#include <QImage>
#include <QUrl>

#include <cstdlib>
#include <functional>

namespace recordtest {
namespace {

class VideoPathTest : public RecordScreenTest {
protected:
    void SetUp() override {
        setenv("SV_CAMERA", "synthetic", 1);
        CameraVideoPath::install();
        RecordScreenTest::SetUp();
    }
    void TearDown() override {
        RecordScreenTest::TearDown();
        unsetenv("SV_CAMERA");
    }
    CameraVideoPath *path() const { return dynamic_cast<CameraVideoPath *>(screen->videoPath()); }
    QString workFile() const {
        return Session::sharedSession()->getPath(4, WorkNaming::workFileName(*screen->work()));
    }
    // Films a take of real camera frames and ends it; `beforeEnd` runs while the writer still
    // takes frames.
    void filmAndEndTake(CameraVideoPath *video, const std::function<void()> &beforeEnd = {}) {
        screen->nib()->startVideoButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        step(3.0);   // the count-down, then the take begins
        ASSERT_TRUE(video->hasWriter());
        EXPECT_TRUE(video->camera()->isCapturing());
        player->time = 0;
        announce(PlayerProtocol::kRecording);   // the writer's first start mark
        // Real camera frames: wait until a second of them is on its way into the movie.
        ASSERT_TRUE(sv::test::waitUntil([&] { return video->camera()->processedFrames() >= 25; }, 20));
        if (beforeEnd)
            beforeEnd();
        writeMix(3.4);
        player->time = 3.4;
        player->status_ = PlayerProtocol::kRecording;
        announce(PlayerProtocol::kEnded);
        announce(PlayerProtocol::kPlaying);
    }
    void expectVideoWork() {
        EXPECT_EQ(screen->work()->fileURL().toLocalFile(), workFile());
        QByteArray codecs;
        ASSERT_EQ(sv::test::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                                  workFile()}, &codecs), 0);
        EXPECT_EQ(QString::fromUtf8(codecs).split('\n', Qt::SkipEmptyParts), QStringList({"h264", "aac"}));
    }
};

TEST_F(VideoPathTest, TakeIsFilmedAndMergedIntoTheWork) {
    open(true);
    CameraVideoPath *video = path();
    ASSERT_NE(video, nullptr);
    ASSERT_NE(video->camera(), nullptr);
    // The square preview is the lowest view of the camera area.
    EXPECT_EQ(screen->nib()->videoRecordView->subviews().first(), video->camera()->fotraneView());

    ASSERT_NO_FATAL_FAILURE(filmAndEndTake(video));
    // The merge runs in the background; the work then points at its own MP4 with the picture.
    ASSERT_TRUE(sv::test::waitUntil([&] { return screen->work() && screen->work()->isVideo(); }, 30));
    EXPECT_FALSE(video->hasWriter());
    EXPECT_FALSE(video->camera()->isCapturing());
    expectVideoWork();
    EXPECT_FALSE(QFile::exists(Session::sharedSession()->getPath(4, "mixer_tmp.mp4"))) << "the spent mix stays";
    // The work is cut to the whole seconds of its mix: 3 s of the 3.4 s take.
    EXPECT_NEAR(sv::test::probe(workFile().toStdString()).duration, 3.0, 1024.0 / 24000 + 0.001);
    // The preview page shows the movie, its frame at 0.1 s is the default cover.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !video->defaultCover().isNull(); }, 10));
    EXPECT_EQ(video->defaultCover().size(), QSize(480, 480));
    EXPECT_TRUE(video->previewPlaying());
    video->previewPause();
    EXPECT_FALSE(video->previewPlaying());
    video->startPreviewVideo();   // again: the movie picture is replaced, not stacked
    int pictures = 0;
    for (ui::View *v : screen->nib()->videoPreviewView->subviews())
        pictures += v->tag() == 7101;
    EXPECT_EQ(pictures, 1);
}

TEST_F(VideoPathTest, ATapAnywhereOnAThumbnailPicksItsLookAndTheButtonsStayOnTheScreen) {
    bar = Bar::App;   // below the status bar, as the app shows it
    open(true);
    CameraVideoPath *video = path();
    ASSERT_NE(video, nullptr);
    ui::TableView *strip = video->camera()->filterSelectTableView();
    ASSERT_NE(strip, nullptr);
    // Where a person touches the lower part of a row's picture, in the window.
    auto lowerPartOf = [&](int row) {
        ui::View::flushLayouts();
        ui::TableViewCell *cell = strip->cellForRowAtIndexPath(ui::IndexPath::make(row, 0));
        ui::View *picture = cell ? cell->contentView()->viewWithTag(9999) : nullptr;
        if (!picture)
            return QPointF(-1, -1);
        const QRectF r = picture->convertRectToView(picture->bounds(), nullptr);
        return QPointF(r.center().x(), r.top() + r.height() * 0.85);
    };
    // Rows 1 and 2 lie where the record button is, every picture's lower part under the panel
    // that holds it.
    for (int row : {1, 2, 3, 0}) {
        SCOPED_TRACE(row);
        const QPointF at = lowerPartOf(row);
        ASSERT_GE(at.x(), 0);
        uitest::tap(window, at);
        fnd::drainMainQueue();
        EXPECT_EQ(video->camera()->selectedLook(), row);
        // The selection frame goes round the whole picture of the row picked.
        ui::View::flushLayouts();
        ui::View *marker = video->camera()->selectionMarker();
        ui::View *picture = strip->cellForRowAtIndexPath(ui::IndexPath::make(row, 0))->contentView()->viewWithTag(9999);
        const QRectF frame = marker->convertRectToView(marker->bounds(), nullptr);
        const QRectF shown = picture->convertRectToView(picture->bounds(), nullptr);
        EXPECT_TRUE(frame.contains(shown)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                           << frame.height() << ", picture " << shown.x() << "," << shown.y() << " "
                                           << shown.width() << "x" << shown.height();
    }
    ui::Screenshot::save(window, artifact("video_look_picked.png"));
    // The record button itself still starts the take.
    uitest::tapView(screen->nib()->startVideoButton);
    EXPECT_TRUE(screen->isCountingDown());

    // Every button of the recording page lies inside the window.
    RecordRoomNib &n = *screen->nib();
    const QRectF shown = window->bounds();
    for (ui::View *b : {static_cast<ui::View *>(n.retryButton), static_cast<ui::View *>(n.recordButton),
                        static_cast<ui::View *>(n.finishButton), static_cast<ui::View *>(n.backButton)}) {
        const QRectF r = b->convertRectToView(b->bounds(), nullptr);
        EXPECT_TRUE(shown.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " outside "
                                       << shown.width() << "x" << shown.height();
    }
}

TEST_F(VideoPathTest, CoverButtonTakesTheMovieFrameAndCameraButtonSwitchesTheCamera) {
    open(true);
    CameraVideoPath *video = path();
    ASSERT_NE(video, nullptr);
    RecordRoomNib *n = screen->nib();
    // The camera switch: the back camera's preview is not mirrored, the front one's is.
    EXPECT_TRUE(video->camera()->previewMirrored());
    n->transformCameraButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(video->camera()->position(), XJCameraFilter::CameraPositionBack);
    EXPECT_FALSE(video->camera()->previewMirrored());
    n->transformCameraButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(video->camera()->previewMirrored());

    ASSERT_NO_FATAL_FAILURE(filmAndEndTake(video));
    ASSERT_TRUE(sv::test::waitUntil([&] { return !video->defaultCover().isNull(); }, 10));
    {
        // The cover button lies clear of the watermark the movie carries, where the preview shows it.
        const QImage mark = ui::Image::named("videowaterprint.png").qimage();
        ASSERT_FALSE(mark.isNull());
        QRect inked;
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x)
                if (mark.pixelColor(x, y).alpha() > 0)
                    inked |= QRect(x, y, 1, 1);
        ASSERT_FALSE(inked.isEmpty());
        ui::View::flushLayouts();
        const QRectF movie = n->videoPreviewView->convertRectToView(n->videoPreviewView->bounds(), nullptr);
        const double sx = movie.width() / mark.width(), sy = movie.height() / mark.height();
        const QRectF markShown(movie.x() + inked.x() * sx, movie.y() + inked.y() * sy, inked.width() * sx, inked.height() * sy);
        ui::Button *cover = n->coverFromMovieButton;
        const QRectF button = cover->convertRectToView(cover->bounds(), nullptr);
        EXPECT_FALSE(button.intersects(markShown)) << "the cover button sits on the watermark";
        EXPECT_TRUE(movie.contains(button));
        ui::Screenshot::save(window, artifact("video_preview_cover_button.png"));
    }
    KUISlider *slider = n->playSliderView;
    ui::View *holder = slider->superview();
    for (double at : {0.3, 0.6}) {
        player->time = 1.0 + at;
        slider->setValue(at);
        n->coverFromMovieButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // The cover is the movie's frame where the preview is.
        EXPECT_EQ(screen->albumImage(), video->movieFrame(1.0 + at));
        EXPECT_FALSE(screen->albumImage().isNull());
        // Taking it again moves the single flag; the tip sits centred just under it.
        ASSERT_EQ(slider->flagsArray().size(), 1);
        ui::ImageView *tip = screen->tipsImageView();
        ASSERT_NE(tip, nullptr);
        EXPECT_DOUBLE_EQ(tip->alpha(), 1.0);
        const QRectF mark = slider->getFlagPoint(0, holder);
        EXPECT_NEAR(tip->center().x(), mark.center().x(), 0.01);
        EXPECT_NEAR(tip->frame().top(), mark.bottom(), 0.01);
        step(1.5);   // the second take restarts the tip's two seconds
    }
    // No flash is left over the movie.
    for (ui::View *v : n->videoPreviewView->subviews())
        EXPECT_NE(v->backgroundColor(), QColor(Qt::white));
    EXPECT_NE(screen->tipsImageView(), nullptr);
    step(0.6);
    EXPECT_EQ(screen->tipsImageView(), nullptr);
}

TEST_F(VideoPathTest, TheMergeWaitsForASlowWriterToCompleteTheMovie) {
    open(true);
    CameraVideoPath *video = path();
    ASSERT_NE(video, nullptr);
    media::MovieWriter *writer = nullptr;
    ASSERT_NO_FATAL_FAILURE(filmAndEndTake(video, [&] {
        // The writer's thread is held: the movie (its index comes with the trailer) is not
        // complete until it is let go.
        writer = video->recorder()->movieWriter()->movieWriter();
        writer->holdEncoder(true);
    }));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(screen->isFinishing());
    // However long the writer takes, the merge does not start on the half-written movie: the
    // screen stays busy and the work keeps its mix.
    EXPECT_FALSE(sv::test::waitUntil([&] { return !screen->isFinishing(); }, 3));
    EXPECT_FALSE(screen->work()->isVideo());
    writer->holdEncoder(false);
    ASSERT_TRUE(sv::test::waitUntil([&] { return !screen->isFinishing(); }, 30));
    EXPECT_TRUE(screen->work()->isVideo());
    expectVideoWork();
}

TEST_F(VideoPathTest, ReRecordingDropsTheWriterAndEachTakeRecreatesTheMovie) {
    open(true);
    CameraVideoPath *video = path();
    ASSERT_NE(video, nullptr);
    const QString movie = video->moviePath();
    QFile old(movie);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older take");
    old.close();
    video->startVideoRecord();
    ASSERT_TRUE(video->hasWriter());
    EXPECT_NE(QFile(movie).size(), 13);   // the old file went
    video->restartVideoRecord();
    EXPECT_FALSE(video->hasWriter());
    EXPECT_FALSE(QFile::exists(movie));   // a cancelled take leaves no movie
    EXPECT_FALSE(video->camera()->isCapturing());
}

// ↻ twice within a second during a music video, on a player that answers a stop and a record as
// the real one does: each restart's take begins a second after it, and only the last restart's
// start may come; an earlier one would start the take over again under the new one.
TEST_F(VideoPathTest, RestartingTwiceWithinASecondBeginsOneTake) {
    open(true);
    player->answers = true;
    RecordRoomNib &n = *screen->nib();
    n.startVideoButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    step(3.0);   // the count-down, then the take begins
    ASSERT_EQ(player->status(), PlayerProtocol::kRecording);
    auto restart = [&] {
        player->time = 2;
        n.retryButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);   // ↻
        const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        ui::AlertView *alert = alerts.back();
        ASSERT_EQ(alert->tag(), RecordRoomViewControllerV5::kAlertRetry);
        uitest::tapView(alert->buttonAtIndex(0));   // 确定: the player stops and says so
        player->time = 0;
        fnd::drainMainQueue();
    };
    const int records = player->count("record");
    ASSERT_NO_FATAL_FAILURE(restart());
    step(0.5);
    ASSERT_EQ(player->count("record"), records) << "the take waits a second";
    ASSERT_NO_FATAL_FAILURE(restart());
    step(3.0);
    EXPECT_EQ(player->count("record"), records + 1) << "one take begins";
    EXPECT_EQ(player->status(), PlayerProtocol::kRecording);
    EXPECT_EQ(screen->m_status(), RecordRoomViewControllerV5::kRecording);
}

TEST_F(VideoPathTest, AnEmptyMovieOrAFailedMergeKeepsTheSoundAsItsOwnWork) {
    open(true);
    CameraVideoPath *video = path();
    ASSERT_NE(video, nullptr);
    struct Case {
        bool emptyMovie;
        bool expectedOk;
        QString toast;
    } cases[] = {{true, true, QStringLiteral("视频文件损坏， 请重新录制")}, {false, false, QString()}};
    for (const Case &c : cases) {
        // An empty movie (no frames) or one that is not a movie at all.
        QFile::remove(video->moviePath());
        if (c.emptyMovie) {
            media::MovieWriter writer(video->moviePath().toStdString(), 64, 64);
            ASSERT_EQ(writer.startRecording(), 0);
            bool finished = false;
            writer.finishRecording([&](int) { finished = true; });
            ASSERT_TRUE(sv::test::waitUntil([&] { return finished; }, 10));
        } else {
            QFile junk(video->moviePath());
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("not a movie");
        }
        const QString mixPath = writeMix(2.0);
        auto work = RequestObj::makeShared<Song>();
        work->setHash(c.emptyMovie ? QStringLiteral("h1") : QStringLiteral("h2"));
        work->setFileURL(QUrl::fromLocalFile(mixPath));
        int calls = 0;
        bool ok = !c.expectedOk;
        video->combineSoundAndMovie(work, [&](bool result) {
            ++calls;
            ok = result;
        });
        ASSERT_TRUE(sv::test::waitUntil([&] { return calls > 0; }, 30));
        fnd::drainMainQueue();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(ok, c.expectedOk);
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(lastToast(), c.toast);
        }
        // The sound is the work, under its own name: the next take's mix cannot overwrite it.
        const QString own = Session::sharedSession()->getPath(4, WorkNaming::workFileName(*work));
        EXPECT_EQ(work->fileURL().toLocalFile(), own);
        EXPECT_TRUE(QFile::exists(own));
        EXPECT_FALSE(QFile::exists(mixPath));
        EXPECT_FALSE(work->isVideo());
    }
}

}  // namespace
}  // namespace recordtest
