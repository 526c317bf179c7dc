// The local source of a publishing stream: holds the codec setup of the published audio or video,
// made from the encoder's codec header, which the layer's publishing stream turns into its
// sequence headers. It never carries media: frames are fed to the publishing stream directly.
// Also the H.264 helpers that turn start-code NAL units into length-prefixed ones and build the
// AVC decoder configuration record.
#pragma once

#include "InFileRTMPStream.h"

#include <cstdint>
#include <vector>

namespace app_rtmpclient {

class InLocalRTMPStream : public InFileRTMPStream {
public:
    // The shortest SPS a configuration record can be made from (header, profile,
    // compatibility, level).
    static constexpr uint32_t kMinSpsBytes = 4;

    InLocalRTMPStream(BaseProtocol *protocol, uint32_t streamId);
    ~InLocalRTMPStream() override;

    // An AAC AudioSpecificConfig (type 1) or H.264 parameter sets in start-code form (type 0x20).
    void setCodecData(const uint8_t *data, uint32_t length, int32_t type);
    StreamCapabilities *GetCapabilities() override;
    bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength, uint32_t totalLength,
                  double pts, double dts, bool isAudio) override;
    uint32_t streamId() const { return _streamId; }
    const std::vector<uint8_t> &avcConfig() const { return _avcConfig; }

    // Start-code NAL units to NAL units each behind its 32-bit big-endian length; bytes before the
    // first start code are dropped.
    static std::vector<uint8_t> avcToLengthPrefixed(const uint8_t *data, uint32_t length);
    // Appends the converted units to `out`; the number of bytes appended.
    static uint32_t writeLengthPrefixedNalUnits(std::vector<uint8_t> &out, const uint8_t *data, uint32_t length);
    static const uint8_t *findStartCode(const uint8_t *start, const uint8_t *end);
    // The configuration record from the last SPS and PPS found; empty when either is missing or
    // the SPS is shorter than kMinSpsBytes. `sps`/`pps` give offsets and lengths inside it.
    struct AvcConfig {
        std::vector<uint8_t> record;
        uint32_t spsOffset = 0, spsLength = 0, ppsOffset = 0, ppsLength = 0;
    };
    static AvcConfig makeAvcConfig(const uint8_t *data, uint32_t length);

private:
    uint32_t _streamId;
    std::vector<uint8_t> _avcConfig;
};

}  // namespace app_rtmpclient
