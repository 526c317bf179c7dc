/*
 * Answers the hub's format question from the shared setting and counts the pictures queued for
 * display. The size and the count are atomics because the threads that read them need not be the
 * ones that write them.
 */
#include "LiveVideoStreamStub.h"

#include "LiveCaptureView.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"

LiveVideoStreamStub *LiveVideoStreamStub::alloc(LiveStubCaptureView *view, std::shared_ptr<LiveCaptureSetting> setting,
                                                bool producer) {
    auto *stub = new LiveVideoStreamStub(view, std::move(setting), producer);
    stub->retain();
    return stub;
}

LiveVideoStreamStub::LiveVideoStreamStub(LiveStubCaptureView *view, std::shared_ptr<LiveCaptureSetting> setting,
                                         bool producer)
    : view_(view), setting_(std::move(setting)), producer_(producer) {}

LiveVideoStreamStub::~LiveVideoStreamStub() {
    markDying();
    setHub(nullptr);
    clearPackets();
}

// Starts from a fresh param, so nothing the caller left in it survives in the fields not set here.
// The producer's size is fixed, while the consumer's follows the setting at the moment of the
// call.
void LiveVideoStreamStub::getParam(app_rtmpclient::StreamParam &param) {
    param = app_rtmpclient::StreamParam{};
    int fps = setting_->intValue(QStringLiteral("framerate"));
    param.frameRate = fps > 0 ? fps : 20;
    if (producer_) {
        param.type = app_rtmpclient::kTypeNV12;
        param.width = kCameraWidth;
        param.height = kCameraHeight;
    } else {
        param.type = app_rtmpclient::kTypeYUV420P;
        param.width = setting_->intValue(QStringLiteral("width"));
        param.height = setting_->intValue(QStringLiteral("height"));
        pairWidth_.store(param.width);
        pairHeight_.store(param.height);
    }
}

bool LiveVideoStreamStub::enqueue(app_rtmpclient::StreamAVPacket *packet) {
    const bool taken = StreamStub::enqueue(packet);
    // Counted only once the base queue has accepted the packet; refused packets, codec headers and
    // the producer's camera frames leave the count as it was.
    if (taken && !producer_ && !packet->isHeader()) ++arrived_;
    return taken;
}
