// The neutral placeholder a stream slot holds between createStream and publish or play.
#pragma once

#include "BaseStream.h"

class RTMPStream : public BaseStream {
public:
    RTMPStream(BaseProtocol *protocol, uint32_t rtmpStreamId);
};
