// A stream that produces media: what it is fed goes to every out stream linked to it.
#pragma once

#include "BaseStream.h"

#include <vector>

class BaseOutStream;

class BaseInStream : public BaseStream {
public:
    BaseInStream(BaseProtocol *protocol, uint64_t type, const std::string &name);
    ~BaseInStream() override;

    // reverseLink also links the out stream back to this one.
    bool Link(BaseOutStream *outStream, bool reverseLink = true);
    bool UnLink(BaseOutStream *outStream, bool reverseLink = true);
    const std::vector<BaseOutStream *> &GetOutStreams() const { return _outStreams; }
    // Hands one message body to every linked out stream (pts and dts in milliseconds).
    virtual bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                          uint32_t totalLength, double pts, double dts, bool isAudio);
    void ReleaseLinks() override;

private:
    std::vector<BaseOutStream *> _outStreams;
};
