/*
 * Runs both sides of a live video view. In mode 0 a camera frame goes from captureOutput to the
 * preview through present, and also as a cut NV12 copy to the delivery queue, where deliverQueued
 * stamps it and calls didCaptureVideo. In mode 1 render converts a received picture and hands it
 * to the same present. The handoff keeps only the newest picture for the main thread, so a slow
 * main thread skips pictures rather than piling them up. Teardown must stop the camera before
 * draining the queue, because the queued tasks use the view directly.
 */
#include "LiveCaptureView.h"

#include "ActivityIndicatorView.h"
#include "CameraSource.h"
#include "Dispatch.h"
#include "Font.h"
#include "Label.h"
#include "LiveCaptureViewDelegate.h"
#include "NotificationCenter.h"
#include "SystemLog.h"
#include "WemblyGLRenderer_YUV.h"
#include "YuvConverter.h"

#include <QPointer>

#include <chrono>
#include <cmath>
#include <cstring>

// ---- setting ------------------------------------------------------------------------------------

QVariantMap LiveCaptureSetting::values() const {
    std::lock_guard lock(lock_);
    return values_;
}

void LiveCaptureSetting::replace(const QVariantMap &values) {
    std::lock_guard lock(lock_);
    values_ = values;
}

void LiveCaptureSetting::set(const QString &key, const QVariant &value) {
    std::lock_guard lock(lock_);
    values_.insert(key, value);
}

int LiveCaptureSetting::intValue(const QString &key) const {
    std::lock_guard lock(lock_);
    bool ok = false;
    // Going through text accepts both 15 and "15"; "12.9" gives 12. Text that is no number, a
    // non-finite value or a magnitude of 1e6 or more gives 0, which also keeps the cast to int in
    // range.
    const double v = values_.value(key).toString().toDouble(&ok);
    return ok && std::isfinite(v) && std::abs(v) < 1e6 ? int(v) : 0;
}

QString LiveCaptureSetting::stringValue(const QString &key) const {
    std::lock_guard lock(lock_);
    return values_.value(key).toString();
}

// ---- the newest picture, handed to the main thread ---------------------------------------------

struct LiveCaptureView::Handoff {
    // Guards the three fields below, which are written by whichever thread presents and taken by
    // the main thread.
    std::mutex lock;
    QImage newest;
    bool picture = false;   // a played picture (hides the loading box), not the camera preview
    // True from the moment a hop to the main thread is posted until it takes the picture, so at
    // most one is outstanding.
    bool queued = false;
};

LiveCaptureView::LiveCaptureView(const QRectF &frame)
    : ui::ImageView(frame), setting_(std::make_shared<LiveCaptureSetting>()),
      renderer_(std::make_unique<WemblyGLRenderer_YUV>()), delivery_(std::make_unique<fnd::SerialQueue>(
                                                               QStringLiteral("live capture delivery"))),
      handoff_(std::make_shared<Handoff>()) {
    setContentMode(ui::ContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    auto &nc = fnd::NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("UIApplicationDidEnterBackgroundNotification"),
                   [this](const fnd::Notification &) { closeGL(); });
    // Coming back to the foreground only clears the background flag; the camera stays off until
    // startCapture is called again.
    nc.addObserver(this, QStringLiteral("UIApplicationDidBecomeActiveNotification"),
                   [this](const fnd::Notification &) { openGL(); });
    fnd::systemLog(QStringLiteral("OK use YUV GL renderer"));
    initLoadingView();
}

LiveCaptureView::~LiveCaptureView() {
    // Removed first, so no notification can call closeGL or openGL on a view being torn down.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    finishDeliveries();
}

void LiveCaptureView::finishDeliveries() {
    // The order matters: stopping joins the capture thread, so nothing can be queued after the
    // drain has finished.
    stopVideoCapture();
    if (delivery_) delivery_->waitUntilIdle();
}

QVariantMap LiveCaptureView::setting() const { return setting_->values(); }

void LiveCaptureView::setSettingValue(const QString &key, const QVariant &value) { setting_->set(key, value); }

void LiveCaptureView::setMode(int mode) { mode_.store(mode); }

void LiveCaptureView::setMode(int mode, const std::optional<QVariantMap> &setting) {
    // An unchanged mode returns before the setting is looked at, so a new setting passed with the
    // current mode has no effect.
    if (mode == mode_.load()) return;
    mode_.store(mode);
    if (!setting) return;
    setting_->replace(*setting);
    const int fps = setting_->intValue(QStringLiteral("framerate"));
    // A rate of 20 gives 0.05 s, 10 gives 0.1 s.
    frameDuration_.store(fps > 0 ? 1.0 / fps : kDefaultFrameDuration);
}

double LiveCaptureView::monotonicNow() {
    // The steady clock never jumps when the wall clock is set, so the waiting time measured in
    // deliverQueued stays true.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- loading box ----------------------------------------------------------------------------------

void LiveCaptureView::initLoadingView() {
    loadingView_ = new ui::View(QRectF(0, 0, 50, 50));
    loadingView_->setCenter(QPointF(width() / 2, height() / 2 - 25));
    loadingView_->setHidden(true);
    auto *box = new ui::View(QRectF(0, 0, 50, 50));
    box->setBackgroundColor(Qt::black);
    box->setAlpha(0.3);
    box->layer()->setCornerRadius(4);
    loadingView_->addSubview(box);
    auto *label = new ui::Label(QRectF(0, 30, 50, 21));
    label->setText(QStringLiteral("加载中..."));
    label->setTextColor(Qt::white);
    label->setFont(ui::Font::boldSystemFontOfSize(9));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(Qt::transparent);
    loadingView_->addSubview(label);
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::White);
    spinner->setCenter(QPointF(label->center().x(), 20));
    spinner->startAnimating();
    loadingView_->addSubview(spinner);
    addSubview(loadingView_);
}

// The argument is the hidden state, not the shown one: true hides the box, false shows it.
void LiveCaptureView::showLoadingView(bool hidden) {
    if (loadingView_ && loadingView_->isHidden() != hidden) loadingView_->setHidden(hidden);
}

bool LiveCaptureView::isLoadingViewHidden() const { return !loadingView_ || loadingView_->isHidden(); }

void LiveCaptureView::hideSelf() { setHidden(true); }

// ---- start and stop -------------------------------------------------------------------------------

int LiveCaptureView::startCapture() {
    lastTimstamp_.store(0);
    // Answers 0 when the camera fails to open or start, and also when it is already capturing.
    if (mode_.load() == 0) return startVideoCapture() ? 1 : 0;
    if (mode_.load() == 1) showLoadingView(false);
    return 1;
}

void LiveCaptureView::stopCapture() {
    lastTimstamp_.store(0);
    if (mode_.load() == 0) {
        stopVideoCapture();
        // The preview goes with the camera (a preview still on its way too): the singer's own
        // old picture must never stand in the view when it next shows another's stream.
        {
            std::lock_guard lock(handoff_->lock);
            // A hop already queued will then set an empty image instead of the last preview.
            handoff_->newest = QImage();
        }
        setImage(ui::Image());
    } else if (mode_.load() == 1 && !inBackground_.load()) {
        setImage(ui::Image());
        showLoadingView(true);
    }
}

bool LiveCaptureView::startVideoCapture() {
    // Held for the whole start, so two callers cannot both open a camera. The stop below joins the
    // capture thread under this lock, so captureOutput must never take it.
    std::lock_guard lock(cameraLock_);
    if (camera_) {
        if (camera_->capturing()) {
            fnd::systemLog(QStringLiteral("Already capturing"));
            return false;
        }
        camera_->stop();   // it vanished while capturing: open it again
        camera_.reset();
    }
    int fps = setting_->intValue(QStringLiteral("framerate"));
    if (fps <= 0) fps = 10;
    // The rate really used is written back, so other readers of the setting see 10 rather than a
    // missing or unusable value.
    setting_->set(QStringLiteral("framerate"), QString::number(fps));
    // The front camera when the setting asks for it, else the back one.
    const bool front = setting_->stringValue(QStringLiteral("camera")) == QStringLiteral("front");
    frontCamera_.store(front);
    // Kept local until it has opened and started; on either failure it is destroyed here and
    // camera_ stays null.
    auto camera = std::make_unique<media::CameraSource>();
    if (camera->open(kCaptureWidth, kCaptureHeight, fps,
                     front ? media::CameraSource::Position::Front : media::CameraSource::Position::Back) !=
        media::CameraSource::Ok) {
        fnd::systemLog(QStringLiteral("Failed to get valide capture device"));
        return false;
    }
    // Set before start, so the first frame already finds its receiver.
    camera->setFrameCallback([this](const media::CameraFrame &f) { captureOutput(f); });
    if (camera->start() != media::CameraSource::Ok) {
        fnd::systemLog(QStringLiteral("Failed to get video input"));
        return false;
    }
    camera_ = std::move(camera);
    fnd::systemLog(QStringLiteral("Video capture started"));
    return true;
}

void LiveCaptureView::stopVideoCapture() {
    std::unique_ptr<media::CameraSource> camera;
    {
        std::lock_guard lock(cameraLock_);
        // Taken out under the lock but stopped outside it, so isCapturing need not wait for the
        // join. A second caller finds null and returns.
        camera = std::move(camera_);
    }
    if (!camera) return;
    camera->stop();   // joins the capture thread: no frame arrives after this
    fnd::systemLog(QStringLiteral("Video capture stopped"));
}

bool LiveCaptureView::isCapturing() const {
    std::lock_guard lock(const_cast<std::mutex &>(cameraLock_));
    return camera_ && camera_->capturing();
}

void LiveCaptureView::closeGL() {
    inBackground_.store(true);
    stopCapture();
}

void LiveCaptureView::openGL() { inBackground_.store(false); }

// ---- capture ---------------------------------------------------------------------------------------

std::vector<std::uint8_t> LiveCaptureView::cutFrame(const NV12Planes &p) {
    std::size_t total = 0;
    int rows[2], first[2];
    for (int i = 0; i < 2; ++i) {
        if (!p.base[i] || p.width[i] <= 0 || p.height[i] <= 0 || p.bytesPerRow[i] <= 0) return {};
        // For a 480x640 picture the luma plane keeps min(360, 640) = 360 rows from row 140, and
        // the 240x320 chroma plane keeps 180 rows from row 70. A 640x480 picture keeps all its
        // rows.
        rows[i] = std::min(p.width[i] * 3 / 4, p.height[i]);
        first[i] = (p.height[i] - rows[i]) / 2;
        total += std::size_t(rows[i]) * std::size_t(p.bytesPerRow[i]);
    }
    std::vector<std::uint8_t> out(total);
    std::uint8_t *at = out.data();
    for (int i = 0; i < 2; ++i) {
        const std::size_t bytes = std::size_t(rows[i]) * std::size_t(p.bytesPerRow[i]);
        // Whole rows are copied, padding included, so the result keeps the source's bytes per row.
        std::memcpy(at, p.base[i] + std::size_t(first[i]) * std::size_t(p.bytesPerRow[i]), bytes);
        at += bytes;
    }
    return out;
}

void LiveCaptureView::captureOutput(const media::CameraFrame &frame) {
    const int w = frame.width, h = frame.height;
    // Both sides must be even because chroma is sampled at half size each way, and the RGB rows
    // must be tightly packed.
    if (w <= 0 || h <= 0 || (w | h) & 1 || frame.rgb.size() < std::size_t(w) * std::size_t(h) * 3) return;
    // The camera's own picture is the preview.
    QImage preview(frame.rgb.data(), w, h, w * 3, QImage::Format_RGB888);
    // The QImage above only wraps the camera's memory, so what is presented has to be a deep copy;
    // mirrored() makes one as well. Presenting before the pending check keeps the preview moving
    // even when deliveries are dropped.
    present(frontCamera_.load() ? preview.mirrored(true, false) : preview.copy(), false);
    if (pending_.load() >= kMaxPendingFrames) return;   // the delivery side cannot keep up: drop
    // Only the rows the cut keeps are converted (360 of a portrait camera's 640) when the cut of
    // the two planes lines up on whole chroma rows, as it does for the camera's sizes; the whole
    // picture is converted and cut otherwise.
    const int keepY = std::min(w * 3 / 4, h), firstY = (h - keepY) / 2;
    const int keepUV = std::min(w / 2 * 3 / 4, h / 2), firstUV = (h / 2 - keepUV) / 2;
    // At 480x640 the values are 360 = 2 x 180 and 140 = 2 x 70, so the short path is taken. At
    // 482x640 keepY is 361, which is not twice 180, and the whole picture is converted first.
    const bool aligned = keepY == 2 * keepUV && firstY == 2 * firstUV;
    const int rows = aligned ? keepY : h;
    const std::uint8_t *rgb = frame.rgb.data() + (aligned ? std::size_t(firstY) * std::size_t(w) * 3 : 0);
    std::vector<std::uint8_t> bytes;
    if (aligned) {
        // One byte of luma per pixel plus half a byte of chroma: 480 x 360 x 3 / 2 = 259200 bytes.
        bytes.resize(std::size_t(w) * std::size_t(rows) * 3 / 2);
        media::YuvConverter::rgbToNV12(rgb, w * 3, 3, bytes.data(), w, rows);
    } else {
        nv12_.resize(std::size_t(w) * std::size_t(h) * 3 / 2);
        media::YuvConverter::rgbToNV12(rgb, w * 3, 3, nv12_.data(), w, h);
        NV12Planes planes;
        planes.base[0] = nv12_.data();
        planes.base[1] = nv12_.data() + std::size_t(w) * std::size_t(h);
        planes.width[0] = w;
        planes.height[0] = h;
        planes.width[1] = w / 2;
        planes.height[1] = h / 2;
        planes.bytesPerRow[0] = planes.bytesPerRow[1] = w;
        bytes = cutFrame(planes);
    }
    if (bytes.empty()) return;
    const double queuedAt = monotonicNow();
    // Raised before the task is queued, so the task's decrement cannot come first and take the
    // count below zero.
    ++pending_;
    // `this` outlives the task: the queue is this view's own, and both destructors stop the
    // capture and drain it (finishDeliveries) before anything the task touches goes. A weak
    // reference could not be read safely on the delivery thread anyway.
    delivery_->async([this, bytes = std::move(bytes), queuedAt]() mutable {
        // Lowered before delivery, so the limit counts waiting frames and not the one being
        // delivered.
        --pending_;
        deliverQueued(std::move(bytes), queuedAt, monotonicNow());
    });
}

double LiveCaptureView::nextTimestamp(bool audioOn, double audio) {
    const double d = frameDuration_.load();
    double last = lastTimstamp_.load();
    double frameTime;
    if (audioOn) {
        // Rounds the audio time down to a whole frame: with d = 0.05, 1.23 s gives 24 x 0.05 =
        // 1.20. If the last frame was also 1.20, the next becomes 1.25, which keeps times rising.
        // If the last was 40, the gap exceeds kMaxDeliveryDelay and 1.20 is used as it is.
        const double t = d * std::floor(audio / d);
        if (t > 0) {
            // A clock far behind the last frame is a restarted singer: the pictures follow it
            // rather than run ahead of the sound by the old take's length.
            if (t <= last && t > last - kMaxDeliveryDelay) frameTime = last + d;
            else frameTime = t;
        } else {
            // Audio that has not reached its first whole frame gives 0 or less, which
            // deliverQueued does not deliver.
            frameTime = t;
        }
        last = frameTime;
    } else {
        // Without audio the times run 0, d, 2d and so on, so the first frame after a reset gets 0
        // and is not delivered.
        frameTime = last;
        last += d;
    }
    lastTimstamp_.store(last);
    return frameTime;
}

void LiveCaptureView::deliverQueued(std::vector<std::uint8_t> bytes, double queuedAt, double now) {
    // A stale frame leaves before nextTimestamp, so it does not move the clock on.
    if (now - queuedAt >= kMaxDeliveryDelay) return;
    // Read once, so the null check and both calls use the same pointer even if setDelegate runs
    // meanwhile.
    LiveCaptureViewDelegate *d = delegate_.load();
    const bool audioOn = d && d->isAudioOn();
    const double t = nextTimestamp(audioOn, audioOn ? d->audioTimestamp() : 0.0);
    if (t > 0) didCaptureVideo(bytes.data(), bytes.size(), t, frameDuration_.load());
}

void LiveCaptureView::didCaptureVideo(const std::uint8_t *, std::size_t, double, double) {
    fnd::systemLog(QStringLiteral("didCaptureVideo TODO"));
}

// ---- display ---------------------------------------------------------------------------------------

bool LiveCaptureView::showVideoImage(const std::uint8_t *data, std::size_t length, int width, int height, double) {
    return render(data, length, width, height);
}

bool LiveCaptureView::render(const std::uint8_t *data, std::size_t length, int width, int height) {
    QImage image;
    {
        std::lock_guard lock(renderLock_);
        // Null data skips this step and draws again from what the renderer already holds.
        if (data && !renderer_->setFrame(data, length, width, height)) return false;
        if (!renderer_->prepareRender()) return false;
        image = renderer_->image();
    }
    // Called after the render lock is released, so the next drawing thread need not wait for the
    // handoff.
    present(image, true);
    return true;
}

void LiveCaptureView::present(const QImage &image, bool picture) {
    bool post = false;
    {
        std::lock_guard lock(handoff_->lock);
        handoff_->newest = image;
        handoff_->picture = picture;
        // If three pictures arrive before the main thread runs, only the first posts a hop, and
        // that hop shows the third.
        post = !handoff_->queued;
        handoff_->queued = true;
    }
    // Counts every picture handed over, including those replaced before they were shown.
    ++shown_;
    if (!post) return;   // the queued hop takes the newest picture
    // The hop shares ownership of the handoff, so its lock and picture stay valid if the view is
    // destroyed first; the weak view pointer is tested on the main thread.
    fnd::mainAsync([handoff = handoff_, view = QPointer<LiveCaptureView>(this)] {
        QImage newest;
        bool picture;
        {
            std::lock_guard lock(handoff->lock);
            newest = std::move(handoff->newest);
            picture = handoff->picture;
            // Cleared under the same lock that takes the picture, so a later present always posts
            // a new hop and no picture is left behind.
            handoff->queued = false;
        }
        if (!view) return;
        view->setImage(ui::Image(newest));
        // Only a played picture hides the loading box; a camera preview leaves it as it was.
        if (picture) view->showLoadingView(true);
    });
}
