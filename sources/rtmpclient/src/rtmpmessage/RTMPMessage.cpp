/*
 * Holds a request with its own packet object, freed along with it, so the poster's packet need not
 * outlive the post.
 */
#include "RTMPMessage.h"

#include "StreamAVPacket.h"

#include <algorithm>

namespace app_rtmpclient {

RTMPMessage::RTMPMessage(const Variant &request, const StreamAVPacket *packet) : _request(request) {
    if (packet) {
        _packet = new StreamAVPacket(packet->type());
        _packet->copyFrom(*packet);
    }
}

RTMPMessage::~RTMPMessage() { delete _packet; }

uint64_t RTMPMessage::mediaBytes() const {
    if (!_packet || !_packet->data())
        return 0;
    uint64_t total = 0;
    // Negative sizes count as 0: 100, -1 and 50 give 150.
    for (int32_t i = 0; i < _packet->data()->count(); ++i)
        total += uint64_t(std::max(0, _packet->data()->size(i)));
    return total;
}

}  // namespace app_rtmpclient
