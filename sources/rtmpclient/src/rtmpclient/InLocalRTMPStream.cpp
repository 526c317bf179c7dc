/*
 * Turns an encoder's codec header into the capabilities that GetCapabilities hands out. AAC setup
 * goes in as it comes, while H.264 parameter sets are first split at their start codes, rewritten
 * behind 32-bit lengths and packed into a configuration record. The static helpers build on each
 * other in that order and touch no object state. Media fed through FeedData is refused.
 */
#include "InLocalRTMPStream.h"

#include "IOBuffer.h"
#include "Logger.h"
#include "StreamParam.h"

#include <cstring>

namespace app_rtmpclient {

InLocalRTMPStream::InLocalRTMPStream(BaseProtocol *protocol, uint32_t streamId)
    : InFileRTMPStream(protocol, ""), _streamId(streamId) {
    _rtmpStreamId = streamId;
}

InLocalRTMPStream::~InLocalRTMPStream() { DEBUG("%s <%p>\n", "~InLocalRTMPStream", static_cast<void *>(this)); }

void InLocalRTMPStream::setCodecData(const uint8_t *data, uint32_t length, int32_t type) {
    if (!data)
        return;
    int32_t content = type & 0xfff; // without the consumer-side flags
    if (content == kTypeAAC) {
        // An AudioSpecificConfig is a few bytes; its length travels as one byte.
        if (length > 0xff || !_capabilities.InitAudioAAC(data, length))
            WARN("AAC codec header of %u bytes refused", length);
    } else if (content == kTypeH264) {
        // Cleared before parsing, so a refused header leaves an empty record and not the one from
        // an earlier call.
        _avcConfig.clear();
        AvcConfig config = makeAvcConfig(data, length);
        if (config.record.empty()) {
            WARN("H.264 codec header without a usable SPS and PPS");
            return;
        }
        _avcConfig = config.record;
        // The offsets were taken in config.record and hold here because _avcConfig is a
        // byte-for-byte copy of it.
        if (!_capabilities.InitVideoH264(_avcConfig.data() + config.spsOffset, config.spsLength,
                                         _avcConfig.data() + config.ppsOffset, config.ppsLength))
            WARN("H.264 codec header refused");
    }
}

StreamCapabilities *InLocalRTMPStream::GetCapabilities() { return &_capabilities; }

bool InLocalRTMPStream::FeedData(const uint8_t *, uint32_t, uint32_t, uint32_t, double, double, bool) {
    FATAL("Operation not supported");
    return false;
}

const uint8_t *InLocalRTMPStream::findStartCode(const uint8_t *start, const uint8_t *end) {
    if (!start || end - start < 3)
        return end;
    for (const uint8_t *p = start; p + 3 <= end; ++p) {
        // Skip ahead quickly over bytes that cannot begin 00 00 01.
        if (p[2] > 1) {
            // A byte above 1 cannot be part of 00 00 01, so no match can start at p, p+1 or p+2;
            // with the loop's own step this moves on by three.
            p += 2;
            continue;
        }
        // For 00 00 00 01 the match is at the second zero, and stepping back one keeps the extra
        // zero out of the preceding NAL unit. The test against start prevents a read before the
        // range.
        if (p[0] == 0 && p[1] == 0 && p[2] == 1)
            return (p > start && p[-1] == 0) ? p - 1 : p;
    }
    return end;
}

uint32_t InLocalRTMPStream::writeLengthPrefixedNalUnits(std::vector<uint8_t> &out, const uint8_t *data,
                                                       uint32_t length) {
    if (!data || length == 0)
        return 0;
    const uint8_t *end = data + length;
    const uint8_t *p = findStartCode(data, end);
    uint32_t written = 0;
    while (p < end) {
        // Passes over the two or three zeros of the start code, so both lengths of code are
        // handled alike.
        while (p < end && *p == 0)
            ++p;
        if (p == end)
            break;
        ++p; // the 01 of the start code
        if (p >= end)
            break;
        const uint8_t *nalEnd = findStartCode(p, end);
        uint32_t n = uint32_t(nalEnd - p);
        uint8_t be[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        out.insert(out.end(), be, be + 4);
        out.insert(out.end(), p, nalEnd);
        written += 4 + n;
        p = nalEnd;
    }
    return written;
}

std::vector<uint8_t> InLocalRTMPStream::avcToLengthPrefixed(const uint8_t *data, uint32_t length) {
    std::vector<uint8_t> out;
    // A three-byte start code grows by one byte when it becomes a length, so the spare 16 bytes
    // cover sixteen such units before the vector has to reallocate.
    out.reserve(length + 16);
    writeLengthPrefixedNalUnits(out, data, length);
    return out;
}

InLocalRTMPStream::AvcConfig InLocalRTMPStream::makeAvcConfig(const uint8_t *data, uint32_t length) {
    AvcConfig config;
    std::vector<uint8_t> units = avcToLengthPrefixed(data, length);
    if (units.size() <= 4)
        return config;
    const uint8_t *sps = nullptr, *pps = nullptr;
    uint32_t spsLength = 0, ppsLength = 0;
    size_t pos = 0;
    // Five bytes are the four of the length and at least the NAL header byte read below.
    while (pos + 5 <= units.size()) {
        uint32_t n = ReadU32BE(units.data() + pos);
        if (n == 0 || n > units.size() - pos - 4)
            break;
        const uint8_t *nal = units.data() + pos + 4;
        // The low five bits of the header byte are the unit type: 0x67 gives 7, an SPS, and 0x68
        // gives 8, a PPS.
        uint8_t type = nal[0] & 0x1f;
        if (type == 7) {
            sps = nal;
            spsLength = n;
        } else if (type == 8) {
            pps = nal;
            ppsLength = n;
        }
        pos += 4 + size_t(n);
    }
    // The record stores each length in two bytes, hence the upper bound.
    if (!sps || !pps || spsLength < kMinSpsBytes || spsLength > 0xffff || ppsLength > 0xffff)
        return config;
    std::vector<uint8_t> &r = config.record;
    r.reserve(spsLength + ppsLength + 11);
    // 0xFF announces four-byte NAL lengths, matching what avcToLengthPrefixed writes, and 0xE1
    // announces one SPS. These 8 bytes and the 3 before the PPS are the 11 reserved above: a
    // 10-byte SPS starts at offset 8 and its PPS at 21.
    r.insert(r.end(), {0x01, sps[1], sps[2], sps[3], 0xFF, 0xE1, uint8_t(spsLength >> 8), uint8_t(spsLength)});
    config.spsOffset = uint32_t(r.size());
    config.spsLength = spsLength;
    r.insert(r.end(), sps, sps + spsLength);
    r.insert(r.end(), {0x01, uint8_t(ppsLength >> 8), uint8_t(ppsLength)});
    config.ppsOffset = uint32_t(r.size());
    config.ppsLength = ppsLength;
    r.insert(r.end(), pps, pps + ppsLength);
    return config;
}

}  // namespace app_rtmpclient
