/*
 * Push appends at the back and then trims at the front within the same locked section, while the
 * pops take from the front and pass ownership to the caller. The byte total follows the deque:
 * whatever payloadBytes adds on a push, the same function subtracts on removal, so a packet's
 * payload must not change while it is queued. trim and laterHeaderQueued run inside push's lock
 * and must not call the public methods, because the mutex is not recursive.
 */
#include "StreamPacketQueue.h"

#include "StreamAVPacket.h"

#include <algorithm>

namespace app_rtmpclient {

StreamPacketQueue::StreamPacketQueue(double window, std::size_t maxPackets, std::size_t maxBytes)
    : _duration(window), _maxPackets(maxPackets), _maxBytes(maxBytes) {}

StreamPacketQueue::~StreamPacketQueue() {
    for (StreamAVPacket *p : popAll())
        delete p;
}

std::size_t StreamPacketQueue::payloadBytes(const StreamAVPacket *packet) {
    std::size_t total = 0;
    if (const StreamAVPacket::AVData *data = packet->data())
        for (int32_t i = 0; i < data->count(); ++i)
            total += std::size_t(std::max(data->size(i), 0));
    return total;
}

bool StreamPacketQueue::push(StreamAVPacket *packet, std::list<StreamAVPacket *> *dropped) {
    if (!packet)
        return false;
    std::lock_guard lock(_lock);
    _queue.push_back(packet);
    _bytes += payloadBytes(packet);
    // Without a list to receive them nothing is trimmed, so neither the window nor the caps apply
    // to that push.
    if (dropped)
        trim(packet, *dropped);
    return true;
}

bool StreamPacketQueue::laterHeaderQueued() const {
    for (const StreamAVPacket *p : _queue)
        if (p->isHeader())
            return true;
    return false;
}

void StreamPacketQueue::trim(const StreamAVPacket *newest, std::list<StreamAVPacket *> &dropped) {
    // With a window of 10000 and a newest dts of 25000 the limit is 15000: a front packet at 15000
    // goes, one at 15001 stays.
    const double limit = newest->dts() - _duration;
    StreamAVPacket *header = nullptr;   // the newest codec header, set aside while trimming
    auto over = [&] {
        const StreamAVPacket *front = _queue.front();
        // The header set aside still counts, in packets here and in bytes because they were not
        // subtracted, since it returns to the front.
        const std::size_t count = _queue.size() + (header ? 1 : 0);
        return (_duration > 0 && front->dts() <= limit) || (_maxPackets > 0 && count > _maxPackets) ||
               (_maxBytes > 0 && _bytes > _maxBytes);
    };
    // Stopping at the newest packet keeps the deque non-empty for front(), even when that packet
    // alone exceeds a cap.
    while (_queue.front() != newest && over()) {
        StreamAVPacket *p = _queue.front();
        _queue.pop_front();
        if (!header && p->isHeader() && !laterHeaderQueued()) {
            header = p;
            continue;
        }
        _bytes -= payloadBytes(p);
        dropped.push_back(p);
    }
    if (header)
        _queue.push_front(header);
}

StreamAVPacket *StreamPacketQueue::pop() {
    std::lock_guard lock(_lock);
    if (_queue.empty())
        return nullptr;
    StreamAVPacket *p = _queue.front();
    _queue.pop_front();
    _bytes -= payloadBytes(p);
    return p;
}

std::list<StreamAVPacket *> StreamPacketQueue::popUntil(double ms) {
    std::lock_guard lock(_lock);
    std::list<StreamAVPacket *> out;
    while (!_queue.empty() && (ms < 0 || _queue.front()->dts() <= ms)) {
        out.push_back(_queue.front());
        _bytes -= payloadBytes(_queue.front());
        _queue.pop_front();
    }
    return out;
}

std::list<StreamAVPacket *> StreamPacketQueue::popAll() { return popUntil(-1); }

bool StreamPacketQueue::frontDts(double &dts) const {
    std::lock_guard lock(_lock);
    if (_queue.empty())
        return false;
    dts = _queue.front()->dts();
    return true;
}

std::size_t StreamPacketQueue::size() const {
    std::lock_guard lock(_lock);
    return _queue.size();
}

std::size_t StreamPacketQueue::bytes() const {
    std::lock_guard lock(_lock);
    return _bytes;
}

}  // namespace app_rtmpclient
