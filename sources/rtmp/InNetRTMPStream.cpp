/*
 * Inspects media messages on their way through: AAC and AVC sequence headers update the
 * capabilities and are signalled to the out streams. Every message, header or not, then goes on to
 * BaseInStream::FeedData; an invalid header only adds a warning.
 */
#include "InNetRTMPStream.h"

#include "BaseOutStream.h"
#include "Logger.h"
#include "ProtocolTypes.h"

InNetRTMPStream::InNetRTMPStream(BaseProtocol *protocol, const std::string &name, uint32_t rtmpStreamId,
                                 uint32_t channelId)
    : BaseInStream(protocol, ST_IN_NET_RTMP, name), _channelId(channelId) {
    _rtmpStreamId = rtmpStreamId;
}

bool InNetRTMPStream::FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                               uint32_t totalLength, double pts, double dts, bool isAudio) {
    // The high four bits of the first byte are the sound format, 10 for AAC, and a second byte of
    // 0 marks the sequence header. The configuration starts after these two bytes.
    if (isAudio && dataLength >= 2 && (pData[0] >> 4) == 10 && pData[1] == 0) {
        if (_capabilities.InitAudioAAC(pData + 2, dataLength - 2)) {
            // Walks a copy, so the loop stays valid if a signal changes the stream's own list.
            for (BaseOutStream *out : std::vector<BaseOutStream *>(GetOutStreams()))
                out->SignalAudioStreamCapabilitiesChanged(&_capabilities);
        } else {
            WARN("Invalid AAC sequence header on stream %s", GetName().c_str());
        }
    } else if (!isAudio && dataLength >= 5 && (pData[0] & 0x0f) == 7) {
        if (pData[1] == 0) {
            if (_capabilities.InitVideoAVCConfig(pData + 5, dataLength - 5)) {
                for (BaseOutStream *out : std::vector<BaseOutStream *>(GetOutStreams()))
                    out->SignalVideoStreamCapabilitiesChanged(&_capabilities);
            } else {
                WARN("Invalid AVC sequence header on stream %s", GetName().c_str());
            }
        }
        // Composition time: a signed 24-bit offset in milliseconds.
        int32_t cts = int32_t((uint32_t(pData[2]) << 16) | (uint32_t(pData[3]) << 8) | pData[4]);
        // Extends the sign from 24 to 32 bits: bytes FF FF D8 read as 16777176 and become -40,
        // which puts pts 40 below dts.
        if (cts & 0x800000)
            cts -= 0x1000000;
        pts = dts + cts;
    }
    return BaseInStream::FeedData(pData, dataLength, processedLength, totalLength, pts, dts, isAudio);
}
