// The publishing stream for sources that already carry RTMP-framed media.
#pragma once

#include "BaseOutNetRTMPStream.h"

class OutNetRTMP4RTMPStream : public BaseOutNetRTMPStream {
public:
    OutNetRTMP4RTMPStream(BaseRTMPProtocol *protocol, const std::string &name, uint32_t rtmpStreamId);
};
