// Packets waiting for a pull consumer, in arrival order, each owned by the queue until handed out.
//
// A consumer that stops pulling must not let the queue grow without end: a push trims it to a time
// window of dts behind the new packet and to a count and byte cap, so timestamps that stand still
// or a flood within the window are bounded too. The newest codec header (a sequence header or
// audio configuration) is never trimmed away: without it nothing after it decodes until the next
// one comes.
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <mutex>

namespace app_rtmpclient {

class StreamAVPacket;

class StreamPacketQueue {
public:
    // `window` in milliseconds of dts (0 or less: no window); `maxPackets` and `maxBytes` (of
    // payload) cap the queue, 0 for no cap.
    explicit StreamPacketQueue(double window, std::size_t maxPackets = 0, std::size_t maxBytes = 0);
    ~StreamPacketQueue();
    StreamPacketQueue(const StreamPacketQueue &) = delete;
    StreamPacketQueue &operator=(const StreamPacketQueue &) = delete;

    // Takes ownership of `packet`; with `dropped`, moves the packets the window and the caps trim
    // away there (the caller deletes them).
    bool push(StreamAVPacket *packet, std::list<StreamAVPacket *> *dropped);
    StreamAVPacket *pop();
    // ms below 0: every packet; otherwise the leading packets whose dts is at or before ms.
    std::list<StreamAVPacket *> popUntil(double ms);
    std::list<StreamAVPacket *> popAll();
    // The dts of the first packet into `dts`; false when the queue is empty.
    bool frontDts(double &dts) const;
    std::size_t size() const;
    std::size_t bytes() const;
    double window() const { return _duration; }

private:
    static std::size_t payloadBytes(const StreamAVPacket *packet);
    bool laterHeaderQueued() const;   // _lock held
    void trim(const StreamAVPacket *newest, std::list<StreamAVPacket *> &dropped);   // _lock held

    std::deque<StreamAVPacket *> _queue;
    mutable std::mutex _lock;
    double _duration;
    std::size_t _maxPackets;
    std::size_t _maxBytes;
    std::size_t _bytes = 0;
};

}  // namespace app_rtmpclient
