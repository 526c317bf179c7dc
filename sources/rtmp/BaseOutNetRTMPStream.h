// A publishing stream: what it is fed (FLV audio and video tag bodies) goes out as RTMP audio and
// video messages on its stream id. Before the first frame of each kind, and whenever the codec
// setup changes, it sends the AAC or AVC sequence header made from its source's capabilities. It
// remembers the setup of every source it was linked to, so replacing an audio-only source by a
// video-only one keeps the audio header.
#pragma once

#include "BaseOutStream.h"
#include "Variant.h"

#include <vector>

class BaseRTMPProtocol;

class BaseOutNetRTMPStream : public BaseOutStream {
public:
    static constexpr uint32_t kAudioChannel = 4;
    static constexpr uint32_t kVideoChannel = 6;
    static constexpr uint32_t kDataChannel = 3;

    // The kind that forwards RTMP-framed media from the given source type; null when unsupported.
    static BaseOutNetRTMPStream *GetInstance(BaseRTMPProtocol *protocol, const std::string &name,
                                             uint32_t rtmpStreamId, uint64_t inStreamType);

    bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength, uint32_t totalLength,
                  double pts, double dts, bool isAudio) override;
    // Sends a data message on this stream, stamped with the later of the last audio and video times.
    bool SendStreamMessage(Variant &message);
    void SignalAttachedToInStream() override;
    void SignalAudioStreamCapabilitiesChanged(StreamCapabilities *capabilities) override;
    void SignalVideoStreamCapabilitiesChanged(StreamCapabilities *capabilities) override;
    double GetLastAudioTime() const { return _lastAudioTime; }
    double GetLastVideoTime() const { return _lastVideoTime; }

protected:
    BaseOutNetRTMPStream(BaseRTMPProtocol *protocol, uint64_t type, const std::string &name, uint32_t rtmpStreamId);

private:
    void TakeCapabilities(StreamCapabilities *capabilities);
    BaseRTMPProtocol *_pRTMPProtocol;
    std::vector<uint8_t> _knownAudioConfig, _knownVideoConfig; // from the sources
    std::vector<uint8_t> _sentAudioConfig, _sentVideoConfig;   // on the wire
    double _lastAudioTime = 0, _lastVideoTime = 0;
};
