#pragma once
// XJCameraFilter: the filter camera of music videos. The camera picture (portrait) is cut to its
// centred square (the region (0, 0.125, 1, 0.75)), run through the selected look and shown in a
// 320 x 320 preview, mirrored for the front camera, with a horizontal strip of the seven looks
// to pick from below it.
//
// Frames are processed on the camera's capture thread, which holds the picture pipeline's
// processing queue while a frame travels: the square goes into the look group `filter()`, whose
// targets are the preview and whatever the recording screen attaches (the watermark overlay and
// the movie writer). The preview is updated on the main thread with the newest processed picture
// (older ones are dropped when the screen lags) and is mirrored for the front camera; the frames
// handed to the targets are never mirrored.
//
// Times: each frame carries its capture time in seconds on a clock that runs on across stops
// and starts. videoTimestamp() is the wall clock (seconds since 1970) minus the capture time,
// measured at the first frame after capture starts; 0 before that and after a stop.

#include "ImageView.h"
#include "IndexPath.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "View.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <memory>

namespace media {
class CameraSource;
struct CameraFrame;
}

class XJSVCameraFilter;
class ImageTarget;

class XJCameraFilter : public QObject, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    enum CameraPosition { CameraPositionUnspecified = 0, CameraPositionBack = 1, CameraPositionFront = 2 };
    static constexpr int kLookCount = 7;

    // The camera with the preset size (landscape, e.g. 640 x 480; the picture is turned upright
    // to 480 x 640), or nullptr when no camera can be set up. The quality flag changes nothing.
    static std::unique_ptr<XJCameraFilter> create(const QSize &preset, CameraPosition position, bool highQuality);
    ~XJCameraFilter() override;

    // The 320 x 320 preview with the picker strip. Owned by the camera until a screen adds it.
    ui::View *fotraneView() const;
    void startRecordingMovie();
    void stopRecordingMovie();
    bool isCapturing() const;
    // Selects look 0 to 6 (other indexes are ignored).
    void switchFilter(int index);
    // The row last chosen in the picker; selectedLook() is the look the frames go through.
    int currentFilterType() const { return currentFilterType_; }
    int selectedLook() const;
    // Switches front and back camera: the camera on the other side is opened in place of this one
    // (where the machine has only one, the same one again) and a capture in progress goes on from
    // it. The preview is mirrored for any position but the back one. False, with the position
    // unchanged and the previous camera running again, when the other side cannot be opened.
    bool rotateCamera();
    CameraPosition position() const { return position_; }
    bool previewMirrored() const { return mirrored_; }
    // Accept the point and change nothing (a desktop camera has no focus control).
    void focusAndLockAtPoint(const QPointF &) {}
    void focusAndAutoContinuousFocusAtPoint(const QPointF &) {}
    // Slides the picker strip down by its height over 0.5 s.
    void hideFilterView();

    // The look group: targets attached to it get every filtered square frame.
    XJSVCameraFilter *filter() const { return filter_.get(); }
    double videoTimestamp() const { return videoTimestamp_.load(); }
    // The newest processed picture (square, not mirrored), and how many were processed.
    QImage currentFrame() const;
    quint64 processedFrames() const;

    QStringList filtersArray() const { return filtersArray_; }
    ui::TableView *filterSelectTableView() const { return filterSelectTableView_; }
    ui::View *filterSelectView() const { return filterSelectView_; }
    ui::View *selectionMarker() const { return redImageView_; }
    media::CameraSource *source() const { return source_.get(); }

    // Table data source and delegate of the picker.
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 72; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

    // The region (0, 0.125, 1, 0.75) of the upright picture (its centred square), as a copy.
    static QImage cropSquare(const media::CameraFrame &frame);

private:
    XJCameraFilter(std::unique_ptr<media::CameraSource> source, CameraPosition position);
    void buildPreview();
    void processFrame(const media::CameraFrame &frame);
    void previewFrame(const QImage &frame);
    void showLatest();
    class PreviewSink;

    std::unique_ptr<media::CameraSource> source_;
    std::unique_ptr<XJSVCameraFilter> filter_;
    std::unique_ptr<PreviewSink> previewSink_;
    std::atomic<double> captureBase_{0};     // capture clock at the start of this capture
    std::atomic<double> videoTimestamp_{0};
    CameraPosition position_;
    bool mirrored_ = true;
    bool filming_ = false;   // between startRecordingMovie and stopRecordingMovie
    QSize frameSize_;        // what the source was opened for, kept for reopening on a switch
    int fps_ = 20;
    int currentFilterType_ = 0;
    QPointer<ui::ImageView> fotraneView_;
    QPointer<ui::View> filterSelectView_;
    QPointer<ui::TableView> filterSelectTableView_;
    QPointer<ui::View> redImageView_;
    QStringList filtersArray_;

    mutable QMutex mutex_;        // guards what the capture thread shares with the main thread
    QImage latest_;
    bool showPending_ = false;
    quint64 processed_ = 0;
};
