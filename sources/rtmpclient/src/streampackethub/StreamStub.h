// An endpoint of the packet hub: a producer ("in") pushes packets under its key, a consumer
// ("out") receives them converted, delivered on the producer's thread (push mode) or queued and
// converted when it pulls on its own thread (pull mode). Subclasses give their format and what a
// delivery does.
//
// Owners hold their stubs by reference count (alloc/retain, release). The hub delivers outside
// its own mutex and keeps a consumer alive for the delivery under way, so a consumer may still
// receive one packet after it was detached; an owner that releases it then lets that delivery end
// first. A subclass's deliver therefore copes with being called after its owner detached it.
#pragma once

#include "RefClass.h"
#include "StreamPacketQueue.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>

namespace app_rtmpclient {

class StreamAVPacket;
class StreamPacketHub;
class StreamParam;

class StreamStub : public RefClass {
public:
    StreamStub();
    ~StreamStub() override;

    StreamStub *self() override { return this; }
    StreamStub *retain() override {
        RefClass::retain();
        return this;
    }
    virtual void getParam(StreamParam &param);
    virtual bool deliver(StreamAVPacket *packet);
    virtual bool push(StreamAVPacket *packet);
    virtual bool enqueue(StreamAVPacket *packet);
    virtual bool pull(StreamAVPacket *out);
    virtual bool pullAt(StreamAVPacket *out, double ms);
    // When a pullAt could next give a picture: 0 when a converted one is ready now, else the dts
    // (ms) of the first queued packet; false when nothing is queued. A consumer that waits for
    // that time instead of pulling again and again takes the same pictures.
    bool nextPullMs(double &ms) const;

    // Null detaches the stub from its hub; a hub attaches it there under its key and side.
    // `hubLocked` is kept for callers of the older interface: the hub never lends its mutex out.
    void setHub(StreamPacketHub *hub, bool hubLocked = false);
    StreamPacketHub *hub() const;
    void setKey(int32_t key);
    int32_t key() const;
    bool isIn() const;
    bool isOut() const { return !isIn(); }
    bool isPull() const { return _isPull; }
    void setIn();
    void setOut();
    void setPull(bool pull) { _isPull = pull; }   // before attaching as a consumer
    void clearPackets();
    std::size_t queuedCount() const { return _streamPacketQueue.size(); }
    std::size_t queuedBytes() const { return _streamPacketQueue.bytes(); }

    // How far behind the newest queued packet (dts, ms) a pull consumer's queue keeps packets,
    // and how many packets and payload bytes it keeps at most: well above 10 s of a 60 fps
    // picture or of sound, and of 10 s of a 10 Mbit/s stream.
    static constexpr double kQueueWindowMs = 10000.0;
    static constexpr std::size_t kQueueMaxPackets = 2048;
    static constexpr std::size_t kQueueMaxBytes = 16 << 20;

private:
    friend class StreamPacketHub;
    // The hub's record of where the stub is attached, applied in the order the hub decided it.
    void applyBinding(StreamPacketHub *hub, int32_t key, bool isIn, uint64_t seq);
    // Converts `in` into `out` and leftover outputs into the ready list; _hubLock held.
    bool convertInto(StreamAVPacket *in, StreamAVPacket *out);
    bool takeReady(StreamAVPacket *out);

    StreamPacketHub *_pHub = nullptr;
    mutable std::mutex _hubLock;
    int32_t _stubKey = 0;
    bool _isIn = false;
    std::atomic<bool> _isPull{false};
    uint64_t _bindSeq = 0;
    StreamPacketQueue _streamPacketQueue{kQueueWindowMs, kQueueMaxPackets, kQueueMaxBytes};
    std::list<StreamAVPacket *> _streamPacketBuffer;
};

}  // namespace app_rtmpclient
