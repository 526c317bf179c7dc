// A stream that consumes media from at most one in stream (its source).
#pragma once

#include "BaseStream.h"

class BaseInStream;

class BaseOutStream : public BaseStream {
public:
    BaseOutStream(BaseProtocol *protocol, uint64_t type, const std::string &name);
    ~BaseOutStream() override;

    // Links to a source (leaving any earlier one); reverseLink also links the source to this.
    bool Link(BaseInStream *inStream, bool reverseLink = true);
    bool UnLink(bool reverseLink = true);
    BaseInStream *GetInStream() const { return _pInStream; }
    bool IsLinked() const { return _pInStream != nullptr; }

    virtual bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                          uint32_t totalLength, double pts, double dts, bool isAudio) = 0;
    virtual void SignalAttachedToInStream() {}
    virtual void SignalDetachedFromInStream() {}
    // The source learnt a new codec setup (a sequence header arrived).
    virtual void SignalAudioStreamCapabilitiesChanged(StreamCapabilities *capabilities) {}
    virtual void SignalVideoStreamCapabilitiesChanged(StreamCapabilities *capabilities) {}
    void ReleaseLinks() override;

private:
    BaseInStream *_pInStream = nullptr;
};
