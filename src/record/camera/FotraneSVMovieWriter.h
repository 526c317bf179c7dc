#pragma once
// FotraneSVMovieWriter: the movie writer at the end of the camera chain that keeps the movie on
// the accompaniment's timeline. The singer's pauses stop the accompaniment but not the camera:
// frames taken during a pause are dropped and every later frame is moved back by the pause, so
// the picture lines up with the sung audio. Written frames are at least 45 ms apart and their
// times always rise.
//
// Marks (pauseVideoRecord) are made on the main thread; frames arrive on the processing queue.
// Both take the queue, so the mark list never changes under a frame. The delegate is asked only
// while a mark is made.

#include "ImageTarget.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class FotraneMovieSVWriterDelegate;
namespace media {
class MovieWriter;
}

class FotraneSVMovieWriter : public ImageTarget {
public:
    // One recording mark.
    struct Action {
        int state = 1;           // 1: recording (first start or resume), 0: paused
        double time = 0;         // capture time from which the mark applies
        double audioTime = 0;    // capture time of the accompaniment position at the mark
        QString description() const;
    };
    static constexpr double kMinFrameGap = 0.045;

    FotraneSVMovieWriter(const QString &moviePath, QSize size);
    ~FotraneSVMovieWriter() override;

    void setTimeStampDelegate(FotraneMovieSVWriterDelegate *delegate) { delegate_ = delegate; }
    FotraneMovieSVWriterDelegate *timeStampDelegate() const { return delegate_; }
    // The wall clock in seconds since 1970 (replaceable for tests).
    void setWallClock(std::function<double()> clock) { wallClock_ = std::move(clock); }

    // Starts the movie file; Ok (0) or a media::MovieWriter status.
    int startRecording();
    bool isRecording() const;
    // Makes a mark: (NO, YES) when recording first begins, (YES, NO) at a pause, (NO, NO) at a resume.
    void pauseVideoRecord(bool pause, bool isFirstStart);
    // Completes the movie; `done` runs once, on the writer's thread, with 0 or an error.
    void finishRecording(std::function<void(int status)> done);
    // Abandons the movie (the file is removed).
    void cancelRecording();

    // Target of the overlay filter: input 0 only.
    void setInputImage(const QImage &image, int index) override;
    void newFrameReadyAtTime(double time, int index) override;

    std::vector<Action> actions() const;
    double audiorealTime() const { return audiorealTime_; }
    double totalPauseTime() const;
    double lastFrameTime() const;
    media::MovieWriter *movieWriter() const { return writer_.get(); }

private:
    std::unique_ptr<media::MovieWriter> writer_;
    FotraneMovieSVWriterDelegate *delegate_ = nullptr;
    std::function<double()> wallClock_;
    QImage frame_;
    std::vector<std::shared_ptr<Action>> actions_;
    std::shared_ptr<Action> lastAction_;   // the mark whose pause offset is in force
    double audiorealTime_ = 0;
    double totalPauseTime_ = 0;
    double lastFrameTime_ = 0;
};
