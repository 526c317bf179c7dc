// The process-wide queue of requests for the RTMP thread. Any thread posts; the RTMP thread takes
// everything queued at the start of a pass under the mutex and handles it after releasing it, so
// a handler (or a callback it raises) may post again: that request waits for the next pass. A post
// wakes the thread's select so a request never waits for the idle time-out.
//
// Media is bounded: when the queued packets' payload passes the media limit (the RTMP thread is
// behind), video frames that are not key frames are dropped, and every frame up to the next key
// frame after that; beyond twice the limit every media packet but codec headers is dropped. Each
// run of drops is logged once.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

class Variant;

namespace app_rtmpclient {

class RTMPMessage;
class StreamAVPacket;

class RTMPMessageQueue {
public:
    using Handler = std::function<int32_t(Variant &request, StreamAVPacket *packet)>;
    static constexpr uint64_t kDefaultMediaLimit = 8u << 20;

    static RTMPMessageQueue &instance();
    ~RTMPMessageQueue();

    // False only when a media packet was dropped by the bound.
    bool post(const Variant &request, const StreamAVPacket *packet = nullptr);
    // Hands every queued message, in order, to the handler until one returns a negative value;
    // frees them all (the rest unhandled). False when a handler returned a negative value.
    bool handleAll(const Handler &handler);
    void clear();

    std::size_t size() const;
    uint64_t queuedMediaBytes() const;
    uint64_t droppedPackets() const;
    void setMediaLimit(uint64_t bytes);

private:
    RTMPMessageQueue() = default;
    // Whether a media packet of `bytes` may join the queue; _mutex held.
    bool admit(const StreamAVPacket &packet, uint64_t bytes);

    mutable std::mutex _mutex;
    std::list<RTMPMessage *> _messages;
    uint64_t _mediaBytes = 0;
    uint64_t _mediaLimit = kDefaultMediaLimit;
    bool _droppingVideo = false;
    bool _inDropRun = false;
    uint64_t _dropped = 0;
};

}  // namespace app_rtmpclient
