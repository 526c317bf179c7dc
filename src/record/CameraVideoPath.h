#pragma once
// CameraVideoPath: the recording screen's video path on the filter camera. It shows the mirrored
// square camera preview with its look picker and the blinking recording indicator, films each
// take through the look and the watermark into "temp.mov" on the accompaniment's timeline,
// shows the finished take muted in step with the engine's preview, gives its frame at 0.1 s as
// the default cover, and merges movie and mix into the finished work.
//
// Faults it keeps from the user: a take whose movie is empty ends with the progress box hidden,
// the toast "视频文件损坏， 请重新录制" and the sound still saved; a merge that fails leaves the
// work as a sound work under its own name ("<hash>.mp4", isVideo false), never under the mix's
// temporary name that the next take overwrites.

#include "FotraneMovieSVWriterDelegate.h"
#include "RecordVideoPath.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>

class MusicVideoRecorder;
class QTimer;
class XJCameraFilter;
namespace media {
class MovieFrameReader;
}
namespace ui {
class ImageView;
}

class CameraVideoPath : public RecordVideoPath, public FotraneMovieSVWriterDelegate {
public:
    CameraVideoPath();
    ~CameraVideoPath() override;

    // Installs the maker on the recording screen.
    static void install();

    void setUp(RecordRoomViewControllerV5 *screen) override;
    void startRecordingMovie() override;
    void stopRecordingMovie() override;
    void startVideoRecord() override;
    void stopVideoRecord(bool leaving) override;
    void restartVideoRecord() override;
    bool hasWriter() const override;
    void pauseVideoRecord(bool pause, bool isFirstStart) override;
    void setIndicatorBlinking(bool on) override;
    void startPreviewVideo() override;
    void stopPreviewVideo() override;
    void previewPlayAt(double seconds) override;
    void previewPause() override;
    void previewRewind() override;
    QImage captureVideo() const override;
    void transformCamera() override;
    QImage defaultCover() const override { return albumImage_; }
    void combineSoundAndMovie(const std::shared_ptr<Song> &mix, std::function<void(bool ok)> done) override;

    // Writer time stamps: the engine's play position and the camera's clock offset, kept once known.
    double audioTimestamp() override;
    double videoTimestamp() override;

    XJCameraFilter *camera() const { return camera_.get(); }
    QString moviePath() const;
    // The movie's frame at `seconds` (null when there is none).
    QImage movieFrame(double seconds) const;
    bool previewPlaying() const;

    // Whether the last take's movie is still being completed (a merge then waits for it).
    bool isMovieFinishing() const { return moviesFinishing_ > 0; }
    MusicVideoRecorder *recorder() const { return recorder_.get(); }

private:
    double playPosition() const;   // the engine player's position
    void showFrameAt(double seconds);
    void mergeNow(const std::shared_ptr<Song> &mix, std::function<void(bool ok)> done);

    QPointer<RecordRoomViewControllerV5> screen_;
    std::unique_ptr<XJCameraFilter> camera_;
    std::unique_ptr<MusicVideoRecorder> recorder_;
    std::unique_ptr<media::MovieFrameReader> reader_;
    QTimer *previewTimer_ = nullptr;
    QPointer<ui::ImageView> recImageView_, moviePicture_, coverPicture_;
    QImage albumImage_;
    double videoTimeStamp_ = 0;
    int movieStatus_ = 0;   // the last finished take's writer status
    int moviesFinishing_ = 0;   // takes whose writer is still completing the movie
    std::function<void()> pendingMerge_;   // a merge waiting for the movie's completion
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
