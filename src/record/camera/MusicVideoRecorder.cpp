/*
 * Builds the recording end of the camera chain and runs takes through it. The overlay and the
 * watermark are made at the first take and kept, while each take gets a writer of its own. A
 * stopped writer moves from writer_ to finishing_, where it lives until its completion reaches the
 * main thread, so a new take can begin meanwhile. Target lists hold plain pointers, so a writer
 * leaves the overlay before it is finished, cancelled or released.
 */
#include "MusicVideoRecorder.h"

#include "Dispatch.h"
#include "FotraneOverlayFilter.h"
#include "FotraneSVMovieWriter.h"
#include "Image.h"
#include "StillImageSource.h"
#include "SystemLog.h"
#include "XJCameraFilter.h"
#include "XJSVCameraFilter.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

MusicVideoRecorder::MusicVideoRecorder(XJCameraFilter *camera, QObject *parent) : QObject(parent), camera_(camera) {}

MusicVideoRecorder::~MusicVideoRecorder() {
    // Drops an open take first, while the overlay that feeds its writer still exists.
    restartVideoRecord();
    if (overlay_ && camera_)
        camera_->filter()->removeTarget(overlay_.get());
    if (watermark_)
        watermark_->removeAllTargets();
    for (auto &writer : finishing_)
        writer->cancelRecording();   // waits for its thread; the completion finds us gone
}

int MusicVideoRecorder::startVideoRecord(const QString &moviePath, FotraneMovieSVWriterDelegate *delegate) {
    if (!camera_)
        return -1;
    // An unfinished take is dropped, not completed. This comes before the camera start because it
    // also stops the camera.
    if (writer_)
        restartVideoRecord();
    camera_->startRecordingMovie();
    if (QFile::exists(moviePath) && !QFile::remove(moviePath))
        fnd::systemLogf(" - Remove file failed...");
    auto writer = std::make_unique<FotraneSVMovieWriter>(moviePath, QSize(kMovieSize, kMovieSize));
    writer->setTimeStampDelegate(delegate);
    if (!overlay_) {
        overlay_ = std::make_unique<FotraneOverlayFilter>();
        watermark_ = std::make_unique<StillImageSource>(ui::Image::named("videowaterprint.png").qimage(), true);
        camera_->filter()->addTarget(overlay_.get(), 0);
        watermark_->addTarget(overlay_.get(), 1);
        // One delivery is enough, as the overlay is not rebuilt for later takes.
        watermark_->processImage();
    }
    const int rc = writer->startRecording();
    if (rc != 0)
        return rc;
    // The writer is kept and attached only after a successful start, so a failed one never
    // receives a frame.
    writer_ = std::move(writer);
    overlay_->addTarget(writer_.get(), 0);
    return 0;
}

void MusicVideoRecorder::pauseVideoRecord(bool pause, bool isFirstStart) {
    if (writer_)
        writer_->pauseVideoRecord(pause, isFirstStart);
}

void MusicVideoRecorder::detachWriter() {
    if (overlay_ && writer_)
        overlay_->removeTarget(writer_.get());
}

void MusicVideoRecorder::stopVideoRecord(std::function<void(int)> done) {
    if (camera_)
        camera_->stopRecordingMovie();
    if (!writer_) {
        if (done)
            done(-4);
        return;
    }
    detachWriter();
    std::shared_ptr<FotraneSVMovieWriter> writer(writer_.release());
    writer->setTimeStampDelegate(nullptr);
    finishing_.push_back(writer);
    QPointer<MusicVideoRecorder> self(this);
    // The raw pointer only identifies the list entry and is not dereferenced.
    FotraneSVMovieWriter *key = writer.get();
    writer->finishRecording([self, key, done](int status) {
        // Writer thread: back to the main thread before touching the recorder or the caller.
        fnd::mainAsync([self, key, done, status] {
            // The pointer is null once the recorder is destroyed, and then done is not called.
            if (!self)
                return;
            auto &list = self->finishing_;
            list.erase(std::remove_if(list.begin(), list.end(), [key](auto &w) { return w.get() == key; }), list.end());
            if (done)
                done(status);
        });
    });
}

void MusicVideoRecorder::restartVideoRecord() {
    if (camera_)
        camera_->stopRecordingMovie();
    if (!writer_)
        return;
    detachWriter();
    writer_->cancelRecording();
    writer_->setTimeStampDelegate(nullptr);
    writer_.reset();
}
