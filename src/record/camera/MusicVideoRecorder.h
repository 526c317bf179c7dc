#pragma once
// MusicVideoRecorder: the video side of a music-video take, shared by the recording screen and
// the headless driver. It joins the camera's look group to the watermark overlay and the overlay
// to a new movie writer for each take, follows the engine's recording and pause states with the
// writer's marks, and finishes or drops the take.
//
//   camera -> crop -> look group -> overlay (input 0) -> movie writer
//                     watermark picture "videowaterprint" -> overlay (input 1)
//
// Lives on the main thread; the completion of a finished take comes back to it.

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class FotraneMovieSVWriterDelegate;
class FotraneOverlayFilter;
class FotraneSVMovieWriter;
class StillImageSource;
class XJCameraFilter;

class MusicVideoRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kMovieSize = 480;

    explicit MusicVideoRecorder(XJCameraFilter *camera, QObject *parent = nullptr);
    ~MusicVideoRecorder() override;

    // Begins a take: camera capture starts, the movie file is replaced by a new writer whose
    // time stamps come from `delegate`. Answers 0 or the writer's error (then no writer is kept).
    int startVideoRecord(const QString &moviePath, FotraneMovieSVWriterDelegate *delegate);
    // A mark of the take (see FotraneSVMovieWriter::pauseVideoRecord); nothing without a writer.
    void pauseVideoRecord(bool pause, bool isFirstStart);
    // Ends the take: capture stops and the movie is completed; `done` runs once on the main
    // thread with 0 or the writer's error. Without a writer `done` runs at once with -4.
    void stopVideoRecord(std::function<void(int status)> done);
    // Drops the take: capture stops, the writer is cancelled (its file removed) and released.
    void restartVideoRecord();

    bool hasWriter() const { return writer_ != nullptr; }
    FotraneSVMovieWriter *movieWriter() const { return writer_.get(); }
    FotraneOverlayFilter *overlay() const { return overlay_.get(); }

private:
    void detachWriter();

    XJCameraFilter *camera_;
    std::unique_ptr<FotraneOverlayFilter> overlay_;
    std::unique_ptr<StillImageSource> watermark_;
    std::unique_ptr<FotraneSVMovieWriter> writer_;
    // Writers being finished: kept until their completion has run.
    std::vector<std::shared_ptr<FotraneSVMovieWriter>> finishing_;
};
