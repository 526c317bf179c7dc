// A played stream: the server's audio and video messages for one stream id. It learns the codec
// setup from the sequence headers it sees and hands every message body to its out streams, the
// video ones with their presentation time (decoding time plus the composition offset).
#pragma once

#include "BaseInStream.h"
#include "StreamCapabilities.h"

class InNetRTMPStream : public BaseInStream {
public:
    InNetRTMPStream(BaseProtocol *protocol, const std::string &name, uint32_t rtmpStreamId, uint32_t channelId);
    uint32_t GetChannelId() const { return _channelId; }
    StreamCapabilities *GetCapabilities() override { return &_capabilities; }
    bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength, uint32_t totalLength,
                  double pts, double dts, bool isAudio) override;

private:
    uint32_t _channelId;
    StreamCapabilities _capabilities;
};
