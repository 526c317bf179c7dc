#pragma once
// The capture view the live room creates: both directions go through the packet hub.
//
// Capture (mode 0): every stamped camera frame becomes an NV12 packet (pts = dts = time in ms)
// pushed under key 16, where the hub turns it into H.264 for the publishing stream.
// Display (mode 1): a display thread pulls pictures under key 17 at the audio clock (or, without
// it, the next one), already decoded and scaled to YUV 4:2:0 by the hub, and draws them at the
// size of the pair they came through. Between pictures it sleeps until the audio clock should
// reach the next queued picture (a frame period at most), or until one arrives when none is
// queued; within a fifth of a frame period of it, and while the clock has not started, it tries
// again every fifth of a frame period.
//
// Both endpoints are attached from creation to destruction, in either mode.

#include "LiveCaptureView.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class LiveVideoStreamStub;
namespace app_rtmpclient {
class StreamAVPacket;
class StreamPacketHub;
}  // namespace app_rtmpclient

class LiveStubCaptureView : public LiveCaptureView {
    Q_OBJECT
public:
    static constexpr int kCaptureKey = 16;
    static constexpr int kDisplayKey = 17;
    static constexpr double kMinAudioClock = 0.05;

    // The hub defaults to the app's one.
    explicit LiveStubCaptureView(const QRectF &frame, app_rtmpclient::StreamPacketHub *hub = nullptr);
    ~LiveStubCaptureView() override;

    // Mode 1: also starts the display thread: 1 when started (or when it could not be), 0 when
    // one already runs. Mode 0: the camera's result.
    int startCapture() override;
    // Mode 1: stops and joins the display thread and drops the pictures still queued.
    void stopCapture() override;
    void didCaptureVideo(const std::uint8_t *bytes, std::size_t length, double timestamp, double duration) override;
    void hideSelf() override;

    LiveVideoStreamStub *stubIn() const { return _stubIn; }
    LiveVideoStreamStub *stubOut() const { return _stubOut; }
    bool isThreadRunning() const { return _isThreadRunning.load(); }
    // The display thread's pause between tries, in microseconds: 200000 / "framerate" (20 when 0).
    int displayPauseMicros() const;
    // One pass of the display thread: true when a picture was drawn.
    bool displayOnce(app_rtmpclient::StreamAVPacket &packet);

    // How the display thread waits after a pass that drew nothing: `arrival` when a picture
    // coming in ends the wait early (nothing is queued), `taken` the stub's count to wait from.
    struct DisplayWait {
        std::chrono::microseconds timeout;
        bool arrival;
        std::uint64_t taken;
    };
    DisplayWait nextDisplayWait() const;
    // Sleeps as nextDisplayWait says; stopCapture ends the sleep.
    void waitForNextPicture();

private:
    void displayLoop();

    app_rtmpclient::StreamPacketHub *hub_;
    LiveVideoStreamStub *_stubIn = nullptr;
    LiveVideoStreamStub *_stubOut = nullptr;
    std::thread _stubThread;
    std::atomic<bool> _isThreadRunning{false};
    std::atomic<bool> _shouldThreadStop{false};
};
