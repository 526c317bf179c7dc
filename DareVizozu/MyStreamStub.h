#pragma once
// The live player's endpoint in the packet hub: a stub that keeps the audio it is given in a
// 4 MiB ring of 16-bit stereo PCM whose blocks carry the packets' times (ms). Neither side of
// the ring ever waits: the hub delivers on its own thread and the player's pool threads read.
//
// Its format, answered to the hub: PCM, two channels, 16 bits, the owner's graph rate.

#include "StreamStub.h"

#include <cstdint>
#include <memory>

class AudioFIFOBuffer;
class AudioStubProcess;

class MyStreamStub : public app_rtmpclient::StreamStub {
public:
    static constexpr std::int32_t kRingBytes = 4194304;

    // A stub with one reference; the owner only names whose stub it is (the rate is copied).
    static MyStreamStub *alloc(AudioStubProcess *owner, double sampleRate);

    void getParam(app_rtmpclient::StreamParam &param) override;
    // Writes the first buffer into the ring, marked with the packet's dts. Always answers true:
    // what does not fit is logged and left out.
    bool deliver(app_rtmpclient::StreamAVPacket *packet) override;

    AudioFIFOBuffer *ring() const { return ring_.get(); }
    AudioStubProcess *owner() const { return owner_; }

private:
    MyStreamStub(AudioStubProcess *owner, double sampleRate);
    ~MyStreamStub() override;

    AudioStubProcess *owner_;
    std::int32_t rate_;
    std::unique_ptr<AudioFIFOBuffer> ring_;
};
