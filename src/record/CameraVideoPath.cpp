/*
 * Films the picture of a video take into a temporary movie, plays it back beside the sound on the
 * preview page and finally joins it with the mixed sound. setUp must come first, as it creates the
 * camera and the recorder the other steps use. Stopping a take ends in a callback that starts the
 * preview and releases a merge that was waiting for the movie. The preview has no clock of its
 * own: a timer keeps asking for the sound's position. The merge runs on a worker thread and
 * reports on the main thread.
 */
#include "CameraVideoPath.h"

#include "Button.h"
#include "DareVizozu.h"
#include "Dispatch.h"
#include "Image.h"
#include "ImageView.h"
#include "MovieFrameReader.h"
#include "MovieMerger.h"
#include "MusicVideoRecorder.h"
#include "PlayerProtocol.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "Session.h"
#include "Song.h"
#include "SystemLog.h"
#include "View.h"
#include "WorkNaming.h"
#include "XJCameraFilter.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <thread>
#include <utility>

namespace {

// Both tags are looked up again by startPreviewVideo for the next take, so no other view on the
// preview page may use them.
constexpr int kMovieTag = 7101;   // the movie picture on the preview page
constexpr int kCoverTag = 7102;   // the cover frame behind it

}  // namespace

void CameraVideoPath::install() {
    RecordRoomViewControllerV5::setVideoPathMaker([] { return std::make_unique<CameraVideoPath>(); });
}

CameraVideoPath::CameraVideoPath() = default;

CameraVideoPath::~CameraVideoPath() {
    *alive_ = false;
    // The timer has no parent and its slot uses this object, so it must be deleted here.
    if (previewTimer_) {
        previewTimer_->stop();
        delete previewTimer_;
    }
    recorder_.reset();   // before the camera it is attached to
    if (camera_)
        camera_->stopRecordingMovie();
}

// The file name is fixed, so each take is filmed into the same file, and preview and merge read
// whatever was filmed last.
QString CameraVideoPath::moviePath() const { return Session::sharedSession()->getPath(3, QStringLiteral("temp.mov")); }

// May be called again: camera, recorder and blinking sign are created only while missing.
// recorder_ is created only with a camera, which is why startVideoRecord tests the recorder alone
// before it uses camera_. Without a camera the filming calls do nothing.
void CameraVideoPath::setUp(RecordRoomViewControllerV5 *screen) {
    screen_ = screen;
    RecordRoomNib *n = screen->nib();
    if (!camera_) {
        camera_ = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
        if (!camera_) {
            // The take is still sung and saved; only the picture is missing.
            screen->uninstallTips(QStringLiteral("没有可用的摄像头，只录制声音"));
        } else {
            recorder_ = std::make_unique<MusicVideoRecorder>(camera_.get());
            // The camera picture goes in at index 0 and the blinking sign at index 1, so the sign
            // stays visible above it.
            if (n && n->videoRecordView)
                n->videoRecordView->insertSubview(camera_->fotraneView(), 0);
        }
    }
    if (!recImageView_ && n && n->videoRecordView) {
        auto *rec = new ui::ImageView(QRectF(10, 15, 48, 17));
        rec->setHidden(true);
        rec->setAnimationImages({ui::Image::named("DareVizozu_rec2"), ui::Image::named("DareVizozu_rec1")});
        rec->setAnimationDuration(2.0);
        rec->setAnimationRepeatCount(0);
        n->videoRecordView->insertSubview(rec, 1);
        recImageView_ = rec;
    }
    if (n && n->startVideoButton)
        n->startVideoButton->setImage(ui::Image::named(RecordRoomViewControllerV5::isTallScreen()
                                                           ? "DareVizozu_startVideo.png"
                                                           : "DareVizozu_startVideo_960.png"),
                                      ui::ControlStateNormal);
}

void CameraVideoPath::startRecordingMovie() {
    if (camera_)
        camera_->startRecordingMovie();
}

void CameraVideoPath::stopRecordingMovie() {
    if (camera_)
        camera_->stopRecordingMovie();
}

void CameraVideoPath::startVideoRecord() {
    if (!recorder_)
        return;
    camera_->hideFilterView();
    // A result other than 0 means no movie is being written. It is only logged and shown as a tip,
    // and the take goes on as sound.
    const int rc = recorder_->startVideoRecord(moviePath(), this);
    if (rc != 0) {
        fnd::systemLogf("video take not filmed (%d)", rc);
        if (screen_)
            screen_->uninstallTips(QStringLiteral("视频无法写入，只录制声音"));
    }
}

void CameraVideoPath::stopVideoRecord(bool leaving) {
    if (!recorder_)
        return;
    std::weak_ptr<bool> alive = alive_;
    // The writer completes the movie (its index comes with the trailer) in the background: a
    // merge asked for meanwhile waits for that completion.
    const bool finishing = recorder_->hasWriter();
    // A counter and not a flag, because a second take can be stopped before the first movie is
    // complete. Two such stops make it 2, and a merge waits until both callbacks have brought it
    // back to 0. The callback uses the captured value, so it takes off exactly what this call
    // added.
    if (finishing)
        ++moviesFinishing_;
    recorder_->stopVideoRecord([this, alive, leaving, finishing](int status) {
        // Main thread (the recorder hops there); the path may have gone with its screen.
        if (alive.expired())
            return;
        movieStatus_ = status;
        if (finishing)
            --moviesFinishing_;
        // No preview is built when the user is leaving the screen.
        if (!leaving && !(screen_ && screen_->isBack()))
            startPreviewVideo();
        // The stored merge is emptied before it runs, so it runs once, and only when no movie is
        // still being completed.
        if (moviesFinishing_ == 0)
            if (auto merge = std::exchange(pendingMerge_, {}))
                merge();
    });
}

void CameraVideoPath::restartVideoRecord() {
    if (recorder_)
        recorder_->restartVideoRecord();
}

bool CameraVideoPath::hasWriter() const { return recorder_ && recorder_->hasWriter(); }

void CameraVideoPath::pauseVideoRecord(bool pause, bool isFirstStart) {
    if (recorder_)
        recorder_->pauseVideoRecord(pause, isFirstStart);
}

void CameraVideoPath::setIndicatorBlinking(bool on) {
    if (!recImageView_)
        return;
    recImageView_->setHidden(!on);
    if (on)
        recImageView_->startAnimating();
    else
        recImageView_->stopAnimating();
}

// The position of the sound in seconds, or 0 while there is no screen, engine or player.
double CameraVideoPath::playPosition() const {
    DareVizozu *engine = screen_ ? screen_->m_dareVizozu() : nullptr;
    return engine && engine->playerDelegate() ? engine->playerDelegate()->currentTime() : 0;
}

double CameraVideoPath::audioTimestamp() { return playPosition(); }

double CameraVideoPath::videoTimestamp() {
    // Zero stands for "not known yet": the camera is asked again until it gives another value,
    // which is then kept.
    if (videoTimeStamp_ == 0 && camera_)
        videoTimeStamp_ = camera_->videoTimestamp();
    return videoTimeStamp_;
}

QImage CameraVideoPath::movieFrame(double seconds) const {
    if (!reader_)
        return {};
    std::vector<std::uint8_t> rgb;
    if (!reader_->frameAt(seconds, &rgb))
        return {};
    // QImage only wraps the buffer, which dies with this function, hence the copy. The row length
    // is passed because the rows are packed: at a width of 638 a row has 1914 bytes, while QImage
    // would assume 1916.
    return QImage(rgb.data(), reader_->width(), reader_->height(), reader_->width() * 3, QImage::Format_RGB888).copy();
}

QImage CameraVideoPath::captureVideo() const { return movieFrame(playPosition()); }

void CameraVideoPath::transformCamera() {
    if (camera_)
        camera_->rotateCamera();
}

void CameraVideoPath::showFrameAt(double seconds) {
    const QImage frame = movieFrame(seconds);
    // When no frame can be read, the last picture stays instead of a blank one.
    if (moviePicture_ && !frame.isNull())
        moviePicture_->setImage(ui::Image(frame));
}

void CameraVideoPath::startPreviewVideo() {
    ui::View *area = screen_ && screen_->nib() ? screen_->nib()->videoPreviewView : nullptr;
    if (!area)
        return;
    // If the movie cannot be opened, reader_ stays null: movieFrame then returns null images and
    // previewPlayAt does nothing.
    reader_ = std::make_unique<media::MovieFrameReader>();
    if (!reader_->open(moviePath().toStdString()))
        reader_.reset();
    // The old movie picture goes first: pictures never stack up take after take.
    if (ui::View *old = area->viewWithTag(kMovieTag))
        old->removeFromSuperviewAndDelete();
    auto *picture = new ui::ImageView(area->bounds());
    picture->setTag(kMovieTag);
    picture->setContentMode(ui::ContentMode::ScaleToFill);
    picture->setUserInteractionEnabled(false);
    area->addSubview(picture);
    moviePicture_ = picture;
    if (!previewTimer_) {
        previewTimer_ = new QTimer;
        previewTimer_->setInterval(50);
        // Runs every 50 ms, about 20 pictures a second. Each tick shows the frame at the sound's
        // current position, so a late tick skips frames but the picture never drifts from the
        // sound.
        QObject::connect(previewTimer_, &QTimer::timeout, previewTimer_, [this] { showFrameAt(audioTimestamp()); });
    }
    // The default cover: the frame at 0.1 s, also shown behind the movie.
    albumImage_ = movieFrame(0.1);
    if (!albumImage_.isNull()) {
        // Unlike the movie picture, the cover view is kept between takes and only gets a new
        // image.
        ui::ImageView *cover = qobject_cast<ui::ImageView *>(area->viewWithTag(kCoverTag));
        if (!cover) {
            cover = new ui::ImageView(area->bounds());
            cover->setTag(kCoverTag);
            cover->setClipsToBounds(true);
            cover->setContentMode(ui::ContentMode::ScaleToFill);
            area->insertSubview(cover, 0);
        }
        cover->setImage(ui::Image(albumImage_));
        area->sendSubviewToBack(cover);
        coverPicture_ = cover;
    }
    showFrameAt(0);
    previewTimer_->start();
}

// Also closes the movie, so previewPlayAt has no effect until startPreviewVideo opens it again.
// previewPause keeps it open.
void CameraVideoPath::stopPreviewVideo() {
    if (previewTimer_)
        previewTimer_->stop();
    reader_.reset();
}

bool CameraVideoPath::previewPlaying() const { return previewTimer_ && previewTimer_->isActive(); }

void CameraVideoPath::previewPlayAt(double seconds) {
    if (!reader_ || !previewTimer_)
        return;   // not ready: the sound plays alone
    showFrameAt(seconds);
    previewTimer_->start();
}

void CameraVideoPath::previewPause() {
    if (previewTimer_)
        previewTimer_->stop();
}

void CameraVideoPath::previewRewind() {
    // The timer stops first, or its next tick would replace the first frame with the one at the
    // sound's position.
    if (previewTimer_)
        previewTimer_->stop();
    showFrameAt(0);
}

void CameraVideoPath::combineSoundAndMovie(const std::shared_ptr<Song> &mix, std::function<void(bool ok)> done) {
    if (!mix) {
        if (done)
            done(false);
        return;
    }
    if (moviesFinishing_ > 0) {
        // Capturing this is sound here because the waiting merge is a member and goes with the
        // object.
        pendingMerge_ = [this, mix, done] { mergeNow(mix, done); };
        return;
    }
    mergeNow(mix, std::move(done));
}

void CameraVideoPath::mergeNow(const std::shared_ptr<Song> &mix, std::function<void(bool ok)> done) {
    const QString movie = moviePath();
    const QString sound = mix->fileURL().toLocalFile();
    const QString target = Session::sharedSession()->getPath(4, WorkNaming::workFileName(*mix));
    fnd::systemLogf("saveURL:%s", qPrintable(target));
    std::weak_ptr<bool> alive = alive_;
    QPointer<RecordRoomViewControllerV5> screen = screen_;
    // The thread gets copies and the shared mix, not this object. A merge therefore runs to its
    // end after the screen has closed, and done is still called then, so it must not rely on the
    // screen.
    std::thread([movie, sound, target, mix, done, alive, screen] {
        // Whole seconds only: a sound of 215.8 s passes 215 to the merge.
        const double seconds = std::floor(WorkNaming::audioLength(sound));
        fnd::systemLogf(" - Export start...");
        const media::MovieMerger::Result result =
            media::MovieMerger::merge(movie.toStdString(), sound.toStdString(), target.toStdString(), seconds);
        // The mix is changed and done is called on the main thread only.
        fnd::mainAsync([result, sound, target, mix, done, alive, screen] {
            if (result.ok()) {
                fnd::systemLogf(" - Export ok...");
                // The work holds the sound now; the engine's mix file is spent, and would stay
                // in the product folder after every save.
                if (sound != target)
                    QFile::remove(sound);
                mix->setFileURL(QUrl::fromLocalFile(target));
                mix->setIsVideo(true);
                if (done)
                    done(true);
                return;
            }
            // No movie to join: the work is kept as a sound work under its own name, so the
            // next take cannot overwrite it.
            fnd::systemLogf(" - Export failed...%s", result.error.c_str());
            // QFile::rename does not overwrite, so anything the failed merge left at the target
            // must go first. If the rename fails, the mix keeps its old file URL.
            QFile::remove(target);
            if (QFile::rename(sound, target))
                mix->setFileURL(QUrl::fromLocalFile(target));
            mix->setIsVideo(false);
            if (result.status == media::MovieMerger::MovieEmpty) {
                if (done)
                    done(true);   // the progress box goes; the toast below says why there is no video
                if (screen)
                    screen->uninstallTips(QStringLiteral("视频文件损坏， 请重新录制"));
                return;
            }
            // Other failures report false, even though the sound may already have been kept under
            // the target name.
            if (done)
                done(false);
        });
    }).detach();
}
