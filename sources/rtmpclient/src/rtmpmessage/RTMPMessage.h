// One request for the RTMP thread: a Variant whose element 0 is the header ("msgType" and the
// ids) and element 1 the arguments, with an optional media packet that shares the poster's payload.
#pragma once

#include "Variant.h"

namespace app_rtmpclient {

class StreamAVPacket;

class RTMPMessage {
public:
    // Copies the request, and the packet when given (its payload shared, not copied).
    RTMPMessage(const Variant &request, const StreamAVPacket *packet);
    ~RTMPMessage();
    RTMPMessage(const RTMPMessage &) = delete;
    RTMPMessage &operator=(const RTMPMessage &) = delete;

    Variant &request() { return _request; }
    StreamAVPacket *packet() const { return _packet; }
    // The payload bytes of the packet (0 without one): what the queue's media bound counts.
    uint64_t mediaBytes() const;

private:
    Variant _request;
    StreamAVPacket *_packet = nullptr;
};

}  // namespace app_rtmpclient
