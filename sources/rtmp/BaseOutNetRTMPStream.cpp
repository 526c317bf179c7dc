/*
 * Turns FLV tag bodies into RTMP audio and video messages and keeps the receiver's codec setup
 * current. The known setups are copied from the source's capabilities on attach, on change and on
 * each message fed; the sent setups record what was last passed on. When the two differ at a
 * frame, a sequence header built from the known one goes out just before that frame.
 */
#include "BaseOutNetRTMPStream.h"

#include "BaseInStream.h"
#include "BaseRTMPProtocol.h"
#include "Logger.h"
#include "OutNetRTMP4RTMPStream.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "StreamCapabilities.h"

#include <algorithm>
#include <cmath>

BaseOutNetRTMPStream::BaseOutNetRTMPStream(BaseRTMPProtocol *protocol, uint64_t type, const std::string &name,
                                           uint32_t rtmpStreamId)
    : BaseOutStream(protocol, type, name), _pRTMPProtocol(protocol) {
    _rtmpStreamId = rtmpStreamId;
}

BaseOutNetRTMPStream *BaseOutNetRTMPStream::GetInstance(BaseRTMPProtocol *protocol, const std::string &name,
                                                        uint32_t rtmpStreamId, uint64_t inStreamType) {
    if (TagKindOf(inStreamType, ST_IN_NET_RTMP) || TagKindOf(inStreamType, ST_IN_FILE_RTMP))
        return new OutNetRTMP4RTMPStream(protocol, name, rtmpStreamId);
    FATAL("No publishing stream for sources of type %s", TagToString(inStreamType).c_str());
    return nullptr;
}

void BaseOutNetRTMPStream::TakeCapabilities(StreamCapabilities *c) {
    if (!c)
        return;
    // The bytes are copied, so they outlive the source. A source with another codec, or none yet,
    // leaves the earlier copy untouched.
    if (c->GetAudioCodecType() == CODEC_AUDIO_AAC)
        _knownAudioConfig = c->GetAACConfig();
    if (c->GetVideoCodecType() == CODEC_VIDEO_AVC)
        _knownVideoConfig = c->GetAVCDecoderConfigurationRecord();
}

// BaseOutStream::Link sets the source before it raises this signal, so GetInStream() is not null
// here.
void BaseOutNetRTMPStream::SignalAttachedToInStream() { TakeCapabilities(GetInStream()->GetCapabilities()); }
void BaseOutNetRTMPStream::SignalAudioStreamCapabilitiesChanged(StreamCapabilities *c) { TakeCapabilities(c); }
void BaseOutNetRTMPStream::SignalVideoStreamCapabilitiesChanged(StreamCapabilities *c) { TakeCapabilities(c); }

namespace {
uint32_t wireTime(double ms) {
    // Written as a negation so that NaN gives 0 too, as negative times do.
    if (!(ms > 0))
        return 0;
    // Keeps the low 32 bits, so the time wraps instead of overflowing: 4294967300 ms becomes 4.
    return uint32_t(uint64_t(std::llround(ms)) & 0xFFFFFFFFu);
}
} // namespace

bool BaseOutNetRTMPStream::FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                                    uint32_t totalLength, double pts, double dts, bool isAudio) {
    if (!pData || dataLength == 0)
        return true;
    // Only whole bodies pass, because the checks below read the tag's first bytes and a header may
    // be sent ahead of it.
    if (processedLength != 0 || totalLength != dataLength) {
        FATAL("Partial media messages are not supported");
        return false;
    }
    if (GetInStream())
        TakeCapabilities(GetInStream()->GetCapabilities());
    // Messages are stamped with the decoding time; pts is not used.
    uint32_t ts = wireTime(dts);
    uint32_t streamId = GetRTMPStreamId();
    if (isAudio) {
        _lastAudioTime = dts;
        // The high four bits of the first byte give the sound format, 10 for AAC, and a second
        // byte of 0 marks a sequence header. So AF 00 starts a header and AF 01 a frame.
        bool isHeader = dataLength >= 2 && (pData[0] >> 4) == 10 && pData[1] == 0;
        if (isHeader) {
            _sentAudioConfig.assign(pData + 2, pData + dataLength);
        } else if (!_knownAudioConfig.empty() && _knownAudioConfig != _sentAudioConfig && (pData[0] >> 4) == 10) {
            // The frame's own first byte is reused so that the header announces the same sound
            // format and flags as the frame after it.
            std::vector<uint8_t> header = {pData[0], 0};
            header.insert(header.end(), _knownAudioConfig.begin(), _knownAudioConfig.end());
            if (!_pRTMPProtocol->SendRawMessage(kAudioChannel, RM_HEADER_MESSAGETYPE_AUDIODATA, streamId, ts,
                                                header.data(), uint32_t(header.size())))
                return false;
            // Recorded only after a successful send; after a failure the setups still differ and
            // the next AAC frame tries again.
            _sentAudioConfig = _knownAudioConfig;
        }
        return _pRTMPProtocol->SendRawMessage(kAudioChannel, RM_HEADER_MESSAGETYPE_AUDIODATA, streamId, ts, pData,
                                              dataLength);
    }
    _lastVideoTime = dts;
    // The low four bits of the first byte give the codec, 7 for AVC: both 0x17 (key frame) and
    // 0x27 (inter frame) match.
    bool isAVC = (pData[0] & 0x0f) == 7;
    bool isHeader = isAVC && dataLength >= 2 && pData[1] == 0;
    if (isHeader) {
        // The decoder configuration starts after five bytes: frame type and codec, packet type,
        // and a three-byte composition time. A shorter header leaves the record as it was.
        if (dataLength > 5)
            _sentVideoConfig.assign(pData + 5, pData + dataLength);
    } else if (isAVC && !_knownVideoConfig.empty() && _knownVideoConfig != _sentVideoConfig) {
        // 0x17 is a key frame in AVC, followed by packet type 0 (sequence header) and a zero
        // composition time.
        std::vector<uint8_t> header = {0x17, 0, 0, 0, 0};
        header.insert(header.end(), _knownVideoConfig.begin(), _knownVideoConfig.end());
        if (!_pRTMPProtocol->SendRawMessage(kVideoChannel, RM_HEADER_MESSAGETYPE_VIDEODATA, streamId, ts,
                                            header.data(), uint32_t(header.size())))
            return false;
        _sentVideoConfig = _knownVideoConfig;
    }
    return _pRTMPProtocol->SendRawMessage(kVideoChannel, RM_HEADER_MESSAGETYPE_VIDEODATA, streamId, ts, pData,
                                          dataLength);
}

bool BaseOutNetRTMPStream::SendStreamMessage(Variant &message) {
    message[RM_HEADER][RM_HEADER_CHANNELID] = kDataChannel;
    message[RM_HEADER][RM_HEADER_STREAMID] = GetRTMPStreamId();
    // With audio at 1000 and video at 1040 the stamp is 1040; before any media it is 0.
    message[RM_HEADER][RM_HEADER_TIMESTAMP] = wireTime(std::max(_lastAudioTime, _lastVideoTime));
    message[RM_HEADER][RM_HEADER_ISABSOLUTE] = true;
    return _pRTMPProtocol->SendMessage(message);
}
