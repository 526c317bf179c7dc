#pragma once
// What the recording screen asks of its video path in video mode: the camera, the movie writer
// of the current take, the muted movie on the preview page, the cover taken from the movie and
// the merge of movie and mix into the finished work. The screen calls these at the points of a
// take's life; in audio mode it has no video path at all.
//
// The base class does nothing (a screen without a camera still records its sound); the video
// layer installs a maker through RecordRoomViewControllerV5::setVideoPathMaker.

#include <QImage>

#include <functional>
#include <memory>

class RecordRoomViewControllerV5;
class Song;

class RecordVideoPath {
public:
    virtual ~RecordVideoPath() = default;

    // The view loaded in video mode: the camera and its views are set up.
    virtual void setUp(RecordRoomViewControllerV5 *screen) { (void)screen; }
    // Camera capture (permission granted, app active again / app in the background).
    virtual void startRecordingMovie() {}
    virtual void stopRecordingMovie() {}
    // A take: begin (writer made and started), end (writer finished, then the preview movie
    // unless the user is leaving), drop (re-recording).
    virtual void startVideoRecord() {}
    virtual void stopVideoRecord(bool leaving) { (void)leaving; }
    virtual void restartVideoRecord() {}
    virtual bool hasWriter() const { return false; }
    // The writer's pause marks follow the engine: (NO, YES) at a take's first start, (NO, NO)
    // after a pause, (YES, NO) when paused.
    virtual void pauseVideoRecord(bool pause, bool isFirstStart) { (void)pause; (void)isFirstStart; }
    // Recording indicator.
    virtual void setIndicatorBlinking(bool on) { (void)on; }
    // The preview page's movie, kept in step with the engine's preview.
    virtual void startPreviewVideo() {}
    virtual void stopPreviewVideo() {}
    virtual void previewPlayAt(double seconds) { (void)seconds; }
    virtual void previewPause() {}
    virtual void previewRewind() {}
    // The preview movie's frame at the preview's current position; null when none.
    virtual QImage captureVideo() const { return {}; }
    // The camera switch: front and back camera change places.
    virtual void transformCamera() {}
    // The default cover of a video work (the movie's first frame); null when none.
    virtual QImage defaultCover() const { return {}; }
    // Merges the movie with the mix into the work's final file; `done(ok)` runs on the main
    // thread (the work then points at the merged file when ok). The base has no movie: done(true).
    virtual void combineSoundAndMovie(const std::shared_ptr<Song> &mix, std::function<void(bool ok)> done) {
        (void)mix;
        if (done) done(true);
    }
};
