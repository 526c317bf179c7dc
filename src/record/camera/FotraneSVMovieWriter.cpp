/*
 * Decides for each frame whether it goes into the movie and at what time. pauseVideoRecord turns
 * the wall clock and the delegate's two values into marks on the capture clock.
 * newFrameReadyAtTime places a frame among the marks, then drops it or subtracts the pause offset
 * and passes it to the writer in milliseconds. Frames are dropped until a mark exists, so without
 * a delegate nothing is written.
 */
#include "FotraneSVMovieWriter.h"

#include "FotraneMovieSVWriterDelegate.h"
#include "ImageProcessingQueue.h"
#include "MovieWriter.h"

#include <chrono>
#include <cmath>

QString FotraneSVMovieWriter::Action::description() const {
    return QString::asprintf("state:%d, time:%f, audioTime %f", state, time, audioTime);
}

FotraneSVMovieWriter::FotraneSVMovieWriter(const QString &moviePath, QSize size)
    : writer_(std::make_unique<media::MovieWriter>(moviePath.toStdString(), size.width(), size.height())),
      wallClock_([] {
          return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
      }) {}

FotraneSVMovieWriter::~FotraneSVMovieWriter() = default;

int FotraneSVMovieWriter::startRecording() { return writer_->startRecording(); }

bool FotraneSVMovieWriter::isRecording() const { return writer_->isRecording(); }

void FotraneSVMovieWriter::finishRecording(std::function<void(int)> done) { writer_->finishRecording(std::move(done)); }

void FotraneSVMovieWriter::cancelRecording() { writer_->cancelRecording(); }

void FotraneSVMovieWriter::pauseVideoRecord(bool pause, bool isFirstStart) {
    if (!delegate_)
        return;
    Action action;
    action.state = pause ? 0 : 1;
    const double w1 = wallClock_();
    double time;
    if (isFirstStart) {
        const double a1 = delegate_->audioTimestamp(), v1 = delegate_->videoTimestamp();
        // The capture time at which the accompaniment stood at 0: wall clock 1000, position 2 and
        // offset 900 give 98.
        audiorealTime_ = w1 - a1 - v1;
        const double w2 = wallClock_(), a2 = delegate_->audioTimestamp(), v2 = delegate_->videoTimestamp();
        time = w2 - a2 - v2;
        ImageProcessingQueue::runSync([&] { lastFrameTime_ = 0; });
    } else {
        time = w1 - delegate_->videoTimestamp();
    }
    // Counted from the first start without the pauses: with a start at 100, a pause at position 10
    // gives 110 and one at position 20 gives 120, however long the first pause lasted.
    action.audioTime = audiorealTime_ + delegate_->audioTimestamp();
    action.time = time;
    auto mark = std::make_shared<Action>(action);
    ImageProcessingQueue::runSync([&] {
        if (isFirstStart) {
            actions_.clear();
            lastAction_ = mark;
        }
        actions_.push_back(mark);
    });
}

void FotraneSVMovieWriter::setInputImage(const QImage &image, int index) {
    if (index == 0)
        frame_ = image;
}

void FotraneSVMovieWriter::newFrameReadyAtTime(double s, int index) {
    // On the processing queue (the caller holds it).
    if (index != 0 || actions_.empty() || std::isnan(s) || frame_.isNull())
        return;
    const size_t n = actions_.size();
    size_t k = 0;
    while (k < n && !(actions_[k]->time > s))
        ++k;
    if (k == 0)
        return;   // older than every mark
    std::shared_ptr<Action> reference;
    if (k == n) {
        // Returning before the erase keeps the pause mark in the list, where it is the reference
        // once the resume mark follows it.
        if (actions_.back()->state == 0)
            return;   // paused and not resumed yet
        if (n >= 2)
            reference = actions_[n - 2];
        actions_.erase(actions_.begin(), actions_.end() - 1);
    } else {
        if (actions_[k]->state == 1)
            return;   // inside a pause
        reference = actions_[k - 1];
    }
    if (reference && reference != lastAction_) {
        // The first frame after a resume lands on the time of the pause: with audioTime 110 and s
        // 115.02 the offset is 5.02 and t is 110. Later frames keep that offset.
        totalPauseTime_ = s - reference->audioTime;
        lastAction_ = reference;
    }
    const double t = s - totalPauseTime_;
    // At 30 frames a second the frames come about 33 ms apart, so every second one is written.
    if (t - lastFrameTime_ < kMinFrameGap)
        return;
    lastFrameTime_ = t;
    const QImage rgb = frame_.format() == QImage::Format_RGB888 ? frame_ : frame_.convertToFormat(QImage::Format_RGB888);
    writer_->appendFrame(rgb.constBits(), int(rgb.bytesPerLine()), rgb.width(), rgb.height(), std::llround(t * 1000.0));
}

std::vector<FotraneSVMovieWriter::Action> FotraneSVMovieWriter::actions() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    std::vector<Action> list;
    for (const auto &a : actions_)
        list.push_back(*a);
    return list;
}

double FotraneSVMovieWriter::totalPauseTime() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    return totalPauseTime_;
}

double FotraneSVMovieWriter::lastFrameTime() const {
    std::lock_guard<std::recursive_mutex> lock(ImageProcessingQueue::mutex());
    return lastFrameTime_;
}
