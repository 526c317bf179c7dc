#include "MyStreamStub.h"

#include "AudioFIFOBuffer.h"
#include "EngineLog.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

MyStreamStub *MyStreamStub::alloc(AudioStubProcess *owner, double sampleRate) {
    auto *stub = new MyStreamStub(owner, sampleRate);
    stub->retain();
    return stub;
}

MyStreamStub::MyStreamStub(AudioStubProcess *owner, double sampleRate)
    : owner_(owner), rate_(std::int32_t(sampleRate)), ring_(std::make_unique<AudioFIFOBuffer>(kRingBytes)) {
    ring_->clearBlock();   // the hub's thread and the render side must never wait on it
}

MyStreamStub::~MyStreamStub() {
    // Off the hub before the ring goes: the hub may otherwise deliver into it meanwhile.
    markDying();
    setHub(nullptr);
    clearPackets();
}

void MyStreamStub::getParam(app_rtmpclient::StreamParam &param) {
    param = app_rtmpclient::StreamParam{};
    param.type = app_rtmpclient::kTypePCM;
    param.channels = 2;
    param.bitsPerSample = 16;
    param.sampleRate = rate_;
    // The hub's converters read this as FFmpeg's sample format, where 0 would be unsigned 8-bit:
    // the ring holds signed 16-bit.
    param.sampleFormat = AV_SAMPLE_FMT_S16;
}

bool MyStreamStub::deliver(app_rtmpclient::StreamAVPacket *packet) {
    if (!packet || !packet->data() || packet->data()->count() < 1) return true;
    std::int32_t size = 0;
    const std::uint8_t *bytes = packet->data()->data(0, &size);
    if (!bytes || size <= 0) return true;
    size -= size % 4;   // whole stereo frames only, so the ring never loses its frame alignment
    const std::int32_t wrote = ring_->write(bytes, size, std::int64_t(packet->dts()));
    if (wrote < size) engine::engineLog("packetArrived Warning, write size %d but return %d", size, wrote);
    return true;
}
