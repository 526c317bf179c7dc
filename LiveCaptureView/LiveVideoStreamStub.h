#pragma once
// The capture view's endpoint in the packet hub: as producer (key 16) it announces the camera's
// 480x360 NV12 pictures, as consumer (key 17) YUV 4:2:0 at the setting's "width" x "height";
// both at the setting's "framerate" (20 when 0). It reads the view's shared setting, never the
// view, so the hub may ask for its format from any thread while the view goes away.
//
// The consumer remembers the size it last answered: that is the size of the pair's pictures
// until the hub builds the pair again, whatever the setting says meanwhile.

#include "StreamStub.h"

#include <atomic>
#include <cstdint>
#include <memory>

class LiveCaptureSetting;
class LiveStubCaptureView;

class LiveVideoStreamStub : public app_rtmpclient::StreamStub {
public:
    static constexpr int kCameraWidth = 480;
    static constexpr int kCameraHeight = 360;

    // A stub with one reference.
    static LiveVideoStreamStub *alloc(LiveStubCaptureView *view, std::shared_ptr<LiveCaptureSetting> setting,
                                      bool producer);

    void getParam(app_rtmpclient::StreamParam &param) override;
    bool enqueue(app_rtmpclient::StreamAVPacket *packet) override;

    LiveStubCaptureView *view() const { return view_; }
    // The picture size of the last format answered (0 x 0 before the hub asked).
    int pairWidth() const { return pairWidth_.load(); }
    int pairHeight() const { return pairHeight_.load(); }
    // Pictures (not codec headers) the display's queue took in: what was drawn, was passed over
    // as late for the audio clock, or still waits.
    std::uint64_t picturesArrived() const { return arrived_.load(); }

private:
    LiveVideoStreamStub(LiveStubCaptureView *view, std::shared_ptr<LiveCaptureSetting> setting, bool producer);
    ~LiveVideoStreamStub() override;

    LiveStubCaptureView *view_;   // not dereferenced: the owner of the stub
    std::shared_ptr<LiveCaptureSetting> setting_;
    bool producer_;
    std::atomic<int> pairWidth_{0}, pairHeight_{0};
    std::atomic<std::uint64_t> arrived_{0};
};
