/*
 * Passes requests from posting threads to the RTMP thread and sheds media when that thread falls
 * behind. A post adds its payload to a running byte count, which admit checks against the limit;
 * handleAll takes the whole list and sets the count back to zero. One mutex guards the list, the
 * count and the drop state.
 */
#include "RTMPMessageQueue.h"

#include "IOHandlerManager.h"
#include "Logger.h"
#include "RTMPMessage.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "Variant.h"

namespace app_rtmpclient {

RTMPMessageQueue &RTMPMessageQueue::instance() {
    static RTMPMessageQueue queue;
    return queue;
}

RTMPMessageQueue::~RTMPMessageQueue() { clear(); }

bool RTMPMessageQueue::admit(const StreamAVPacket &packet, uint64_t bytes) {
    // Codec headers pass whatever the load, though post still counts their bytes.
    if (packet.isHeader())
        return true;
    bool video = (packet.type() & 0xff0) != 0;
    // At the default 8 MiB limit, 7.5 MiB queued plus a 1 MiB packet is over, but not far over.
    bool over = _mediaBytes + bytes > _mediaLimit;
    bool farOver = _mediaBytes + bytes > 2 * _mediaLimit;
    bool take;
    if (farOver)
        take = false;
    else if (!video)
        take = true;
    else if (packet.isKeyFrame())
        take = !over || !_droppingVideo;
    else
        take = !over && !_droppingVideo;
    // A refused frame starts the drop and only an accepted key frame ends it, since the frames
    // between build on ones that were lost.
    if (video && !take)
        _droppingVideo = true;
    else if (video && packet.isKeyFrame())
        _droppingVideo = false;
    if (!take) {
        ++_dropped;
        if (!_inDropRun) {
            _inDropRun = true;
            WARN("RTMP request queue holds %llu bytes of media: dropping %s", (unsigned long long)_mediaBytes,
                 farOver ? "media" : "video up to the next key frame");
        }
    } else if (!over) {
        // The next drop is logged again only after a packet has fitted within the limit.
        _inDropRun = false;
    }
    return take;
}

bool RTMPMessageQueue::post(const Variant &request, const StreamAVPacket *packet) {
    auto *message = new RTMPMessage(request, packet);
    {
        std::lock_guard lock(_mutex);
        uint64_t bytes = message->mediaBytes();
        // Checked and added under one lock, so two posters cannot both claim the same room.
        if (packet && !admit(*packet, bytes)) {
            delete message;
            return false;
        }
        _mediaBytes += bytes;
        _messages.push_back(message);
    }
    // After the lock is released, so the woken thread does not have to wait for it.
    IOHandlerManager::Wake();
    return true;
}

bool RTMPMessageQueue::handleAll(const Handler &handler) {
    std::list<RTMPMessage *> taken;
    {
        std::lock_guard lock(_mutex);
        taken.swap(_messages);
        // _droppingVideo is left as it is: an emptied queue does not bring back the lost frames.
        _mediaBytes = 0;
    }
    bool go = true;
    for (RTMPMessage *message : taken) {
        if (go && handler(message->request(), message->packet()) < 0)
            go = false;
        delete message;
    }
    return go;
}

void RTMPMessageQueue::clear() {
    std::list<RTMPMessage *> taken;
    {
        std::lock_guard lock(_mutex);
        taken.swap(_messages);
        _mediaBytes = 0;
        // A fresh start for the drop state, while _dropped goes on counting.
        _droppingVideo = false;
        _inDropRun = false;
    }
    for (RTMPMessage *message : taken)
        delete message;
}

std::size_t RTMPMessageQueue::size() const {
    std::lock_guard lock(_mutex);
    return _messages.size();
}

uint64_t RTMPMessageQueue::queuedMediaBytes() const {
    std::lock_guard lock(_mutex);
    return _mediaBytes;
}

uint64_t RTMPMessageQueue::droppedPackets() const {
    std::lock_guard lock(_mutex);
    return _dropped;
}

void RTMPMessageQueue::setMediaLimit(uint64_t bytes) {
    std::lock_guard lock(_mutex);
    _mediaLimit = bytes;
}

}  // namespace app_rtmpclient
