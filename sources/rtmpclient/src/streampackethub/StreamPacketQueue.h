// Packets waiting for a pull consumer, in arrival order, each owned by the queue until handed out.
#pragma once

#include <deque>
#include <list>
#include <mutex>

namespace app_rtmpclient {

class StreamAVPacket;

class StreamPacketQueue {
public:
    // `window` in milliseconds of dts: a push drops the leading packets that far behind the new
    // one; 0 or less keeps every packet.
    explicit StreamPacketQueue(double window);
    ~StreamPacketQueue();
    StreamPacketQueue(const StreamPacketQueue &) = delete;
    StreamPacketQueue &operator=(const StreamPacketQueue &) = delete;

    // Takes ownership of `packet`; with `dropped` and a positive window, moves the packets that
    // fell out of the window there (the caller deletes them).
    bool push(StreamAVPacket *packet, std::list<StreamAVPacket *> *dropped);
    StreamAVPacket *pop();
    // ms below 0: every packet; otherwise the leading packets whose dts is at or before ms.
    std::list<StreamAVPacket *> popUntil(double ms);
    std::list<StreamAVPacket *> popAll();
    std::size_t size() const;
    double window() const { return _duration; }

private:
    std::deque<StreamAVPacket *> _queue;
    mutable std::mutex _lock;
    double _duration;
};

}  // namespace app_rtmpclient
