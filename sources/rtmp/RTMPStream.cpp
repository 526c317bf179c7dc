/*
 * Constructs an unnamed stream of type ST_NEUTRAL_RTMP and records its RTMP stream id.
 */
#include "RTMPStream.h"

#include "ProtocolTypes.h"

RTMPStream::RTMPStream(BaseProtocol *protocol, uint32_t rtmpStreamId) : BaseStream(protocol, ST_NEUTRAL_RTMP, "") {
    _rtmpStreamId = rtmpStreamId;
}
