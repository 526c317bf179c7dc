/*
 * Only fixes the stream's type tag; all other behaviour comes from BaseOutNetRTMPStream.
 */
#include "OutNetRTMP4RTMPStream.h"

#include "ProtocolTypes.h"

OutNetRTMP4RTMPStream::OutNetRTMP4RTMPStream(BaseRTMPProtocol *protocol, const std::string &name,
                                             uint32_t rtmpStreamId)
    : BaseOutNetRTMPStream(protocol, ST_OUT_NET_RTMP_4_RTMP, name, rtmpStreamId) {}
