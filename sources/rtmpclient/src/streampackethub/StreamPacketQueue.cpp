#include "StreamPacketQueue.h"

#include "StreamAVPacket.h"

namespace app_rtmpclient {

StreamPacketQueue::StreamPacketQueue(double window) : _duration(window) {}

StreamPacketQueue::~StreamPacketQueue() {
    for (StreamAVPacket *p : popAll())
        delete p;
}

bool StreamPacketQueue::push(StreamAVPacket *packet, std::list<StreamAVPacket *> *dropped) {
    if (!packet)
        return false;
    std::lock_guard lock(_lock);
    _queue.push_back(packet);
    if (dropped && _duration > 0) {
        const double limit = packet->dts() - _duration;
        while (_queue.front() != packet && _queue.front()->dts() <= limit) {
            dropped->push_back(_queue.front());
            _queue.pop_front();
        }
    }
    return true;
}

StreamAVPacket *StreamPacketQueue::pop() {
    std::lock_guard lock(_lock);
    if (_queue.empty())
        return nullptr;
    StreamAVPacket *p = _queue.front();
    _queue.pop_front();
    return p;
}

std::list<StreamAVPacket *> StreamPacketQueue::popUntil(double ms) {
    std::lock_guard lock(_lock);
    std::list<StreamAVPacket *> out;
    while (!_queue.empty() && (ms < 0 || _queue.front()->dts() <= ms)) {
        out.push_back(_queue.front());
        _queue.pop_front();
    }
    return out;
}

std::list<StreamAVPacket *> StreamPacketQueue::popAll() { return popUntil(-1); }

std::size_t StreamPacketQueue::size() const {
    std::lock_guard lock(_lock);
    return _queue.size();
}

}  // namespace app_rtmpclient
