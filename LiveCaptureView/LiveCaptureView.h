#pragma once
// The live room's video surface.
//
// Mode 0 (the user on the mic): runs the camera, shows its picture until it stops, cuts every frame to the
// middle three quarters of its rows (a 480x640 portrait frame becomes a 480x360 NV12 picture),
// stamps it with the audio clock and hands it to didCaptureVideo() on the view's delivery queue.
// Mode 1 (listening): draws YUV 4:2:0 pictures handed in from any thread, with a small
// "加载中..." box until the first one.
//
// Threads: the camera's frames arrive on its capture thread; stamping and didCaptureVideo() run
// on the delivery queue, one frame at a time and in order; the display calls convert on the
// caller's thread and hand the newest picture to the main thread, which alone touches the view.
// A frame that waited 1.0 s or more for delivery is dropped, and at most kMaxPendingFrames wait.
//
// The setting ("framerate", "width", "height", "camera") is shared with those threads behind its
// own lock. The delegate is not retained: its owner clears it before going away.

#include "ImageView.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class LiveCaptureViewDelegate;
class WemblyGLRenderer;
namespace fnd {
class SerialQueue;
}
namespace media {
class CameraSource;
struct CameraFrame;
}  // namespace media

// The setting of a capture view, shared with its threads and its hub endpoints.
class LiveCaptureSetting {
public:
    QVariantMap values() const;
    void replace(const QVariantMap &values);
    void set(const QString &key, const QVariant &value);
    int intValue(const QString &key) const;   // a number or a number in text; 0 when absent
    QString stringValue(const QString &key) const;

private:
    mutable std::mutex lock_;
    QVariantMap values_;
};

class LiveCaptureView : public ui::ImageView {
    Q_OBJECT
public:
    static constexpr double kDefaultFrameDuration = 0.05;
    static constexpr double kMaxDeliveryDelay = 1.0;
    static constexpr int kMaxPendingFrames = 30;
    static constexpr int kCaptureWidth = 480;
    static constexpr int kCaptureHeight = 640;

    // One NV12 buffer: plane 0 luma, plane 1 interleaved chroma; width and height of each plane
    // in samples (the chroma plane's width counts pairs) and its bytes per row.
    struct NV12Planes {
        const std::uint8_t *base[2] = {nullptr, nullptr};
        int width[2] = {0, 0};
        int height[2] = {0, 0};
        int bytesPerRow[2] = {0, 0};
    };

    explicit LiveCaptureView(const QRectF &frame);   // initWithFrame:
    ~LiveCaptureView() override;

    QVariantMap setting() const;
    void setSettingValue(const QString &key, const QVariant &value);
    std::shared_ptr<LiveCaptureSetting> sharedSetting() const { return setting_; }
    int mode() const { return mode_.load(); }
    void setMode(int mode);
    // setMode:setting: — nothing when the mode is unchanged; with a setting, it replaces the old
    // one and gives the frame duration 1 / "framerate" (0.05 s when that is 0 or less).
    void setMode(int mode, const std::optional<QVariantMap> &setting);
    double frameDuration() const { return frameDuration_.load(); }
    LiveCaptureViewDelegate *delegate() const { return delegate_.load(); }
    void setDelegate(LiveCaptureViewDelegate *delegate) { delegate_.store(delegate); }
    double lastTimstamp() const { return lastTimstamp_.load(); }

    // Set by the live room; not read here.
    QString roomInfoString, sendImageUrl;
    int port = 0;

    virtual int startCapture();
    virtual void stopCapture();
    bool startVideoCapture();
    void stopVideoCapture();
    bool isCapturing() const;
    // The camera facing the user ("camera" is "front"): its preview is shown mirrored, as in a
    // looking glass; the pictures sent stay as the camera sees them.
    bool previewMirrored() const { return frontCamera_.load(); }

    // The camera's frame (capture thread): cut, copied and queued for stamping.
    void captureOutput(const media::CameraFrame &frame);
    // The middle rows of each plane: rows = plane width x 3 / 4 (at most its height), from row
    // (height - rows) / 2, copied with their full bytes per row. Empty for a malformed buffer.
    static std::vector<std::uint8_t> cutFrame(const NV12Planes &planes);
    // The delivery step (delivery queue): drops a frame queued `now - queuedAt` >= 1.0 s ago,
    // stamps it and delivers it when its time is above 0.
    void deliverQueued(std::vector<std::uint8_t> bytes, double queuedAt, double now);
    // The time of the next frame by the audio clock (or, without it, by the frame duration).
    double nextTimestamp(bool audioOn, double audioSeconds);
    virtual void didCaptureVideo(const std::uint8_t *bytes, std::size_t length, double timestamp, double duration);

    // Draws a YUV 4:2:0 picture of width x height from `length` bytes (any thread). False, and
    // the last good picture kept, when the bytes do not hold such a picture.
    bool showVideoImage(const std::uint8_t *data, std::size_t length, int width, int height, double timestamp);
    bool render(const std::uint8_t *data, std::size_t length, int width, int height);
    std::uint64_t picturesShown() const { return shown_.load(); }   // handed to the main thread

    void showLoadingView(bool hidden);
    bool isLoadingViewHidden() const;
    ui::View *loadingView() const { return loadingView_; }
    virtual void hideSelf();

    // Background and foreground (the application's notifications).
    void closeGL();
    void openGL();
    bool inBackground() const { return inBackground_.load(); }

    static double monotonicNow();

protected:
    // Stops the camera and lets the delivery queue finish: a subclass calls it first in its
    // destructor, so no delivery reaches it half destroyed.
    void finishDeliveries();
    fnd::SerialQueue &deliveryQueue() { return *delivery_; }

private:
    struct Handoff;
    void initLoadingView();
    void present(const QImage &image, bool picture);

    std::shared_ptr<LiveCaptureSetting> setting_;
    std::atomic<int> mode_{0};
    std::atomic<double> frameDuration_{kDefaultFrameDuration};
    std::atomic<LiveCaptureViewDelegate *> delegate_{nullptr};
    std::atomic<double> lastTimstamp_{0};
    std::atomic<bool> inBackground_{false};
    std::atomic<bool> frontCamera_{false};
    std::unique_ptr<WemblyGLRenderer> renderer_;
    std::mutex renderLock_;   // the renderer, used by whichever thread draws
    std::unique_ptr<fnd::SerialQueue> delivery_;
    std::atomic<int> pending_{0};
    std::mutex cameraLock_;
    std::unique_ptr<media::CameraSource> camera_;
    std::vector<std::uint8_t> nv12_;   // capture thread scratch
    std::shared_ptr<Handoff> handoff_;
    std::atomic<std::uint64_t> shown_{0};
    ui::View *loadingView_ = nullptr;
};
