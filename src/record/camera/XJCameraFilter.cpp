/*
 * Runs the camera and its live preview. Each captured frame is cropped on the capture thread and
 * pushed through the look group under the processing queue; the preview sink then stores the
 * result and posts a redraw to this object's thread. The stored picture, its counter and the
 * pending flag are shared between the threads under mutex_. The picker strip over the preview is a
 * turned table whose rows choose the look. Frame times are the capture base plus the frame's own
 * pts, which keeps them rising when the camera side changes.
 */
#include "XJCameraFilter.h"

#include "CameraSource.h"
#include "Geometry.h"
#include "ImageProcessingQueue.h"
#include "ImageTarget.h"
#include "ImageView.h"
#include "SystemLog.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "View.h"
#include "XJSVCameraFilter.h"

#include <QMutexLocker>

#include <chrono>
#include <cmath>

namespace {

// Marks the picture view inside a cell, so that a reused cell can find it again.
constexpr int kPickerImageTag = 9999;

// Seconds of the system clock, which may be set back or forward; it is read only to measure the
// offset in videoTimestamp_.
double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The capture clock: monotonic, so an offset measured once stays valid across captures.
double captureClock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

media::CameraSource::Position sourcePosition(XJCameraFilter::CameraPosition position) {
    return position == XJCameraFilter::CameraPositionBack ? media::CameraSource::Position::Back
                                                          : media::CameraSource::Position::Front;
}

}  // namespace

// Hands the look group's output to the preview.
class XJCameraFilter::PreviewSink : public ImageTarget {
public:
    explicit PreviewSink(XJCameraFilter *owner) : owner_(owner) {}
    // The picture is only held here; the new-frame call that follows passes it on.
    void setInputImage(const QImage &image, int) override { frame_ = image; }
    void newFrameReadyAtTime(double, int) override { owner_->previewFrame(frame_); }

private:
    XJCameraFilter *owner_;   // owns the sink
    QImage frame_;
};

std::unique_ptr<XJCameraFilter> XJCameraFilter::create(const QSize &preset, CameraPosition position, bool highQuality) {
    (void)highQuality;
    // Answers null for an empty preset as well as for a camera that does not open, so callers must
    // check the result.
    if (preset.width() <= 0 || preset.height() <= 0)
        return nullptr;
    // Portrait output: the long side of the preset is the height.
    const int w = std::min(preset.width(), preset.height()), h = std::max(preset.width(), preset.height());
    // A preset of 640 x 480 or 480 x 640 asks for 480 x 640 either way, at 20 frames a second.
    auto source = std::make_unique<media::CameraSource>();
    if (const int rc = source->open(w, h, 20, sourcePosition(position)); rc != media::CameraSource::Ok) {
        fnd::systemLogf("camera unavailable (%d): %s", rc, source->lastError().c_str());
        return nullptr;
    }
    return std::unique_ptr<XJCameraFilter>(new XJCameraFilter(std::move(source), position));
}

// Size and rate are read back from the opened source, not taken from the request. Members are
// initialised in the order of their declaration, so source_ has to be declared before frameSize_
// and fps_.
XJCameraFilter::XJCameraFilter(std::unique_ptr<media::CameraSource> source, CameraPosition position)
    : source_(std::move(source)),
      filter_(std::make_unique<XJSVCameraFilter>()),
      previewSink_(std::make_unique<PreviewSink>(this)),
      position_(position),
      mirrored_(position != CameraPositionBack),
      frameSize_(source_->width(), source_->height()),
      fps_(source_->fps()) {
    filtersArray_ = XJSVCameraFilter::getFiltersImagePathArray();
    filter_->addTarget(previewSink_.get(), 0);
    // The callback holds a bare this, which is why the destructor stops the source before anything
    // else.
    source_->setFrameCallback([this](const media::CameraFrame &frame) { processFrame(frame); });
    buildPreview();
    switchFilter(0);
}

XJCameraFilter::~XJCameraFilter() {
    source_->stop();   // no frame arrives after this
    // The look group holds a plain pointer to the sink, so the list is emptied before the members
    // are destroyed.
    filter_->removeAllTargets();
    // A preview that was placed in another view is left to that view; one that never was, or was
    // taken out, is deleted here.
    if (fotraneView_ && !fotraneView_->superview())
        delete fotraneView_.data();
}

void XJCameraFilter::buildPreview() {
    auto *preview = new ui::ImageView(QRectF(0, 0, 320, 320));
    preview->setBackgroundColor(Qt::black);
    preview->setContentMode(ui::ContentMode::ScaleToFill);
    preview->setUserInteractionEnabled(true);
    fotraneView_ = preview;

    // The strip covers the lowest 93 of the preview's 320 units: 227 + 93 = 320.
    auto *strip = new ui::View(QRectF(0, 227, 320, 93));
    // The shade is a sibling of the table, not its parent, so its half opacity does not dim the
    // look pictures.
    auto *shade = new ui::View(strip->bounds());
    shade->setBackgroundColor(Qt::black);
    shade->setAlpha(0.5);
    filterSelectView_ = strip;

    // A vertical table turned a quarter turn back lies as a 320 x 93 strip whose rows run
    // from left to right.
    auto *table = new ui::TableView(QRectF(113, -113, 93, 320), ui::TableView::Plain);
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    table->setShowsVerticalScrollIndicator(false);
    table->setDelegate(this);
    table->setDataSource(this);
    // The table's centre is (159.5, 47) and the strip's is (160, 46.5), so a quarter turn about
    // the centre lays the 93 x 320 table over the strip to within half a unit.
    table->setTransform(ui::rotation(-M_PI / 2));
    filterSelectTableView_ = table;

    strip->addSubview(shade);
    strip->addSubview(table);
    preview->addSubview(strip);

    // Round the whole of a row's picture (81 x 60 in the table's turned coordinates), its
    // corners kept as drawn.
    auto *marker = new ui::ImageView(QRectF(3, 2.5, 87, 65));
    marker->setImage(ui::Image::named("filterSelect.png").stretchable(32, 32));
    // The marker lies over a row and must not take the taps meant for it.
    marker->setUserInteractionEnabled(false);
    table->addSubview(marker);
    redImageView_ = marker;
    table->reloadData();
}

ui::View *XJCameraFilter::fotraneView() const { return fotraneView_; }

void XJCameraFilter::startRecordingMovie() {
    filming_ = true;
    // A running capture keeps its base, as a new one would make the times of its coming frames
    // jump. Otherwise the base is taken just before the start, and the zero offset makes the first
    // frame measure it again.
    if (!source_->capturing()) {
        captureBase_ = captureClock();
        videoTimestamp_ = 0;
    }
    const int rc = source_->start();
    if (rc != media::CameraSource::Ok)
        fnd::systemLogf("camera start failed (%d): %s", rc, source_->lastError().c_str());
    focusAndLockAtPoint(QPointF(0.5, 0.5));
}

void XJCameraFilter::stopRecordingMovie() {
    // Cleared here and not by a failed camera switch, so it tells whether filming is wanted.
    filming_ = false;
    source_->stop();
    videoTimestamp_ = 0;
}

bool XJCameraFilter::isCapturing() const { return source_->capturing(); }

// An index outside the looks is ignored and the current look stays.
void XJCameraFilter::switchFilter(int index) {
    if (index < 0 || index >= kLookCount)
        return;
    filter_->switchCameraFilter(index);
}

int XJCameraFilter::selectedLook() const { return filter_->currentLook(); }

// Opens the other side with the same size and rate, and goes back to the old side when that fails.
// The result tells only whether the side changed, not whether capture is running. position_ and
// mirrored_ change only on success, so the fallback still knows which side to reopen.
bool XJCameraFilter::rotateCamera() {
    const CameraPosition next = position_ == CameraPositionBack ? CameraPositionFront : CameraPositionBack;
    // Filming, not the source's state: after a side failed to open, the next switch films again.
    const bool wasCapturing = filming_;
    const int w = frameSize_.width(), h = frameSize_.height(), fps = fps_;
    // open() stops and closes the current device first; the frame callback stays.
    int rc = source_->open(w, h, fps, sourcePosition(next));
    const bool switched = rc == media::CameraSource::Ok;
    if (!switched) {
        fnd::systemLogf("camera switch failed (%d): %s", rc, source_->lastError().c_str());
        rc = source_->open(w, h, fps, sourcePosition(position_));
        if (rc != media::CameraSource::Ok)
            fnd::systemLogf("camera reopen failed (%d): %s", rc, source_->lastError().c_str());
    } else {
        position_ = next;
        mirrored_ = position_ != CameraPositionBack;
    }
    // The new capture's frames count from its own start: the base moves with it, so the
    // recording's timestamps keep running forward across the switch.
    if (wasCapturing && rc == media::CameraSource::Ok) {
        // With a base of 100 and 5 seconds filmed, the last frame is at 105; if the new side
        // starts at 105.5, its frame with pts 0 gets 105.5 instead of 100.
        captureBase_ = captureClock();
        if (const int started = source_->start(); started != media::CameraSource::Ok)
            fnd::systemLogf("camera start failed (%d): %s", started, source_->lastError().c_str());
    }
    // Draws the last picture at once with the mirroring now in force, without waiting for a new
    // frame.
    showLatest();
    return switched;
}

void XJCameraFilter::hideFilterView() {
    // The strip may be destroyed during the half second of the animation, so the step checks a
    // guarded pointer.
    QPointer<ui::View> strip = filterSelectView_;
    if (!strip)
        return;
    ui::View::animate(0.5, [strip] {
        if (strip)
            strip->setTransform(QTransform::fromTranslate(0, strip->height()));
    });
}

QImage XJCameraFilter::currentFrame() const {
    QMutexLocker lock(&mutex_);
    // QImage shares its pixels, so the copy made under the lock is cheap.
    return latest_;
}

quint64 XJCameraFilter::processedFrames() const {
    QMutexLocker lock(&mutex_);
    return processed_;
}

// Keeps the middle three quarters of the height at full width: 480 x 640 loses 80 rows at the top
// and 80 at the bottom and becomes 480 x 480. Only a 3:4 portrait frame comes out square.
QImage XJCameraFilter::cropSquare(const media::CameraFrame &frame) {
    const int cropY = int(std::lround(frame.height * 0.125));
    const int cropH = std::min(int(std::lround(frame.height * 0.75)), frame.height - cropY);
    // A buffer shorter than its stated size gives a null picture, which processFrame() drops, so
    // the wrapper below never reads past the end.
    if (frame.width <= 0 || cropH <= 0 || frame.rgb.size() < size_t(frame.width) * frame.height * 3)
        return {};
    const QImage whole(frame.rgb.data(), frame.width, frame.height, frame.width * 3, QImage::Format_RGB888);
    // The wrapper only borrows the frame's bytes; copy() gives the result pixels of its own, so it
    // can outlive the callback.
    return whole.copy(0, cropY, frame.width, cropH);
}

void XJCameraFilter::processFrame(const media::CameraFrame &frame) {
    // Capture thread.
    const QImage square = cropSquare(frame);
    if (square.isNull())
        return;
    const double time = captureBase_.load() + frame.pts;
    // Zero means not measured yet. The first frame stores wall time minus frame time, so adding
    // the offset to a later frame time gives its wall time.
    if (videoTimestamp_.load() == 0)
        videoTimestamp_ = wallClock() - time;
    // One lock spans both calls, so a look switch cannot come between the picture and its
    // announcement.
    std::lock_guard<std::recursive_mutex> queue(ImageProcessingQueue::mutex());
    filter_->setInputImage(square, 0);
    filter_->newFrameReadyAtTime(time, 0);
}

// Called by the sink on the thread that delivers the frame, so it touches no view.
void XJCameraFilter::previewFrame(const QImage &square) {
    QMutexLocker lock(&mutex_);
    latest_ = square;
    ++processed_;
    // Redraws do not pile up: when three frames arrive before the posted call runs, it runs once
    // and shows the third.
    if (showPending_)
        return;
    showPending_ = true;
    QMetaObject::invokeMethod(this, [this] { showLatest(); }, Qt::QueuedConnection);
}

void XJCameraFilter::showLatest() {
    QImage picture;
    {
        // The lock covers only the flag and the shared copy; mirroring and drawing happen outside
        // it, so they do not hold up the capture thread.
        QMutexLocker lock(&mutex_);
        showPending_ = false;
        picture = latest_;
    }
    if (!fotraneView_ || picture.isNull())
        return;
    // Only the shown picture is mirrored; latest_, and with it currentFrame(), keeps the
    // unmirrored one.
    fotraneView_->setImage(ui::Image(mirrored_ ? picture.mirrored(true, false) : picture));
}

int XJCameraFilter::numberOfRowsInSection(ui::TableView *, int) { return int(filtersArray_.size()); }

ui::TableViewCell *XJCameraFilter::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    static const QString identifier = QStringLiteral("filtersTableViewCellIdentifier");
    ui::TableViewCell *cell = table->dequeueReusableCellWithIdentifier(identifier);
    ui::ImageView *picture = nullptr;
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, identifier);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyleNone);
        cell->setBackgroundColor(Qt::transparent);
        cell->contentView()->setBackgroundColor(Qt::transparent);
        // The 60 x 81 picture is centred at (46.5, 34.5); turned about that point it covers x 6 to
        // 87 and y 4.5 to 64.5, inside the marker's frame. Its quarter turn undoes the table's, so
        // it appears upright.
        picture = new ui::ImageView(QRectF(16.5, -6, 60, 81));
        picture->setBackgroundColor(Qt::transparent);
        picture->setTransform(ui::rotation(M_PI / 2));
        picture->setTag(kPickerImageTag);
        cell->contentView()->addSubview(picture);
    } else {
        // A reused cell already has its picture view, so only the image is replaced.
        picture = qobject_cast<ui::ImageView *>(cell->contentView()->viewWithTag(kPickerImageTag));
    }
    if (picture)
        picture->setImage(ui::Image::named(filtersArray_.value(path.row)));
    return cell;
}

void XJCameraFilter::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
    currentFilterType_ = path.row;
    switchFilter(path.row);
    QPointer<ui::View> marker = redImageView_;
    // The marker starts 2.5 below the top of the first row, and the same offset keeps it aligned
    // on the others.
    const double y = table->rectForRowAtIndexPath(path).y() + 2.5;
    ui::View::animate(0.2, [marker, y] {
        if (marker) {
            QRectF f = marker->frame();
            f.moveTop(y);
            marker->setFrame(f);
        }
    });
    const QList<ui::IndexPath> visible = table->indexPathsForVisibleRows();
    if (visible.isEmpty())
        return;
    // A row at either end of the visible range may be partly cut off, so choosing it scrolls it
    // fully into view; rows between them stay where they are.
    if (path == visible.first())
        table->scrollToRowAtIndexPath(path, ui::TableView::ScrollPositionTop, true);
    else if (path == visible.last())
        table->scrollToRowAtIndexPath(path, ui::TableView::ScrollPositionBottom, true);
}
