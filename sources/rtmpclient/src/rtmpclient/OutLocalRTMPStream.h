// The local sink of a played stream: takes every audio and video message the layer's playing
// stream hands it, strips the FLV tag header, and pushes the frame into its NetStream's audio or
// video stub (hub producers, keys 1 and 17 in the live room). Codec changes set the stub's format
// and raise "onCodecData" on the NetStream.
#pragma once

#include "AVPacketBuffer.h"
#include "BaseOutStream.h"

#include <memory>

namespace app_rtmpclient {

class NetStream;

class OutLocalRTMPStream : public BaseOutStream {
public:
    // A message larger than this is refused (the layer caps messages below it already).
    static constexpr uint32_t kMaxMessageBytes = 16u << 20;

    OutLocalRTMPStream(BaseProtocol *protocol, const std::string &name, const std::shared_ptr<NetStream *> &netStream);
    ~OutLocalRTMPStream() override;

    bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength, uint32_t totalLength,
                  double pts, double dts, bool isAudio) override;
    void SignalAudioStreamCapabilitiesChanged(StreamCapabilities *capabilities) override;
    void SignalVideoStreamCapabilitiesChanged(StreamCapabilities *capabilities) override;
    void SignalAttachedToInStream() override;
    void SignalDetachedFromInStream() override;

    double compositionOffset() const { return _compositionOffset; }

private:
    NetStream *netStream() const { return _netStream ? *_netStream : nullptr; }

    std::shared_ptr<NetStream *> _netStream;
    AVPacketBuffer _buffer;
    double _compositionOffset = 0;
    bool _skipMessage = false; // the message being reassembled is dropped
    bool _isHeader = false;    // it is an H.264 sequence header (the decoder's parameter sets)
    uint64_t _audioCodec = 0, _videoCodec = 0;
};

}  // namespace app_rtmpclient
