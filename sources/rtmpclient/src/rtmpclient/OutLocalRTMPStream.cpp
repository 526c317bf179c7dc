#include "OutLocalRTMPStream.h"

#include "Logger.h"
#include "NetStream.h"
#include "ProtocolTypes.h"
#include "StreamAVPacket.h"
#include "StreamCapabilities.h"
#include "StreamParam.h"

#include <algorithm>

namespace app_rtmpclient {

namespace {
constexpr uint64_t kOutFileRTMPTag = MakeTag("OFR");

std::string codecName(uint64_t codec) { return codec == 0 ? "null" : TagToString(codec); }
}  // namespace

OutLocalRTMPStream::OutLocalRTMPStream(BaseProtocol *protocol, const std::string &name,
                                       const std::shared_ptr<NetStream *> &netStream)
    : BaseOutStream(protocol, kOutFileRTMPTag, name), _netStream(netStream) {}

OutLocalRTMPStream::~OutLocalRTMPStream() { DEBUG("%s <%p>\n", "~OutLocalRTMPStream", static_cast<void *>(this)); }

bool OutLocalRTMPStream::FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                                  uint32_t totalLength, double pts, double dts, bool isAudio) {
    NetStream *stream = netStream();
    if (!stream)
        return false;
    if (processedLength == 0) {
        _buffer.IgnoreAll();
        _compositionOffset = 0;
        _skipMessage = false;
        _isHeader = false;
        if (totalLength > kMaxMessageBytes || dataLength > totalLength) {
            WARN("message of %u bytes refused", totalLength);
            _skipMessage = true;
            return false;
        }
        uint32_t skip = 0;
        if (!isAudio && dataLength >= 1 && (pData[0] & 0x0f) == 7) {
            // An H.264 tag header is five bytes; a shorter body carries no frame.
            if (dataLength < 5) {
                WARN("H.264 message of %u bytes dropped", dataLength);
                _skipMessage = true;
                return false;
            }
            // The sequence header goes to the hub as a header: its converter takes the parameter
            // sets from it, where decoding it as a picture would leave every frame undecodable.
            _isHeader = pData[1] == 0;
            if (pData[1] == 1) {
                int32_t cts = int32_t((uint32_t(pData[2]) << 16) | (uint32_t(pData[3]) << 8) | pData[4]);
                if (cts & 0x800000)
                    cts -= 0x1000000;
                _compositionOffset = cts;
            }
            skip = 5;
        } else if (isAudio && dataLength >= 1 && (pData[0] >> 4) == 10) {
            if (dataLength < 2) {
                _skipMessage = true;
                return false;
            }
            if (pData[1] == 0) {
                _skipMessage = true;
                return false;
            }
            if (pData[1] == 1)
                skip = 2;
        }
        _buffer.ReadFromBuffer(pData + skip, dataLength - skip);
    } else {
        if (_skipMessage)
            return false;
        // Only as much as the message still owes: a chunk past the declared total is cut.
        uint64_t owed = totalLength > processedLength ? totalLength - processedLength : 0;
        if (totalLength > kMaxMessageBytes)
            return false;
        _buffer.ReadFromBuffer(pData, uint32_t(std::min<uint64_t>(dataLength, owed)));
    }
    if (uint64_t(processedLength) + dataLength < totalLength)
        return true;
    if (_skipMessage)
        return false;

    NetStream::NetStreamStub *stub = isAudio ? stream->audioStub() : stream->videoStub();
    if (!stub) {
        WARN("Cannot find StreamStub in NetStream\n");
        _buffer.IgnoreAll();
        return false;
    }
    StreamParam param;
    stub->param(param);
    StreamAVPacket packet(param.type);
    packet.setPts(pts);
    packet.setDts(dts);
    packet.setCompositionOffset(_compositionOffset);
    packet.setHeader(_isHeader);
    uint32_t size = _buffer.available();
    if (size > 0) {
        StreamAVPacket::AVData *data = StreamAVPacket::AVData::alloc();
        if (data->init(1, int32_t(size))) {
            uint32_t count = 0;
            _buffer.read(data->data(0), size, count);
            packet.setData(data, false);
        }
        data->release();
    }
    if (!packet.isEmpty())
        stream->pushMedia(&packet, isAudio);
    _buffer.IgnoreAll();
    return true;
}

void OutLocalRTMPStream::SignalAudioStreamCapabilitiesChanged(StreamCapabilities *capabilities) {
    uint64_t codec = capabilities ? capabilities->GetAudioCodecType() : 0;
    INFO("from %s to %s\n", codecName(_audioCodec).c_str(), codecName(codec).c_str());
    _audioCodec = codec;
    NetStream *stream = netStream();
    if (!stream)
        return;
    // A config without a usable rate or channel count (rate index 15, channel configuration 0)
    // would give the hub a decoder it cannot open: the kind is treated as gone.
    if (codec == 0 || capabilities->GetAudioSampleRate() == 0 || capabilities->GetAudioChannels() == 0) {
        if (codec != 0)
            WARN("AAC config without a sample rate or channel count ignored");
        stream->dropStub(true);
        return;
    }
    StreamParam param;
    param.type = codec == CODEC_AUDIO_AAC ? kTypeAAC : 0;
    param.channels = capabilities->GetAudioChannels();
    param.bitsPerSample = 16; // AAC carries no sample size: decoders give 16-bit samples
    param.sampleRate = int32_t(capabilities->GetAudioSampleRate());
    // The codec header carries no bit rate: the stream's metadata tells it, when it came first.
    param.bitRate = stream->metaAudioBitRate();
    stream->setStreamParam(param);
    Variant event;
    event["isaudio"] = true;
    event["isvideo"] = false;
    stream->dispatchEvent("onCodecData", event);
}

void OutLocalRTMPStream::SignalVideoStreamCapabilitiesChanged(StreamCapabilities *capabilities) {
    uint64_t codec = capabilities ? capabilities->GetVideoCodecType() : 0;
    INFO("from %s to %s\n", codecName(_videoCodec).c_str(), codecName(codec).c_str());
    _videoCodec = codec;
    NetStream *stream = netStream();
    if (!stream)
        return;
    if (codec == 0) {
        stream->dropStub(false);
        return;
    }
    StreamParam param;
    param.type = codec == CODEC_VIDEO_AVC ? kTypeH264 : 0;
    param.width = int32_t(capabilities->GetVideoWidth());
    param.height = int32_t(capabilities->GetVideoHeight());
    // The picture rate from the stream's metadata (0 when it sent none: the decoder then takes
    // its times as they come).
    param.frameRate = stream->metaFrameRate();
    stream->setStreamParam(param);
    Variant event;
    event["isaudio"] = false;
    event["isvideo"] = true;
    stream->dispatchEvent("onCodecData", event);
}

void OutLocalRTMPStream::SignalAttachedToInStream() { WARN("%s not yet implemented", "SignalAttachedToInStream"); }

void OutLocalRTMPStream::SignalDetachedFromInStream() {
    WARN("%s not yet implemented", "SignalDetachedFromInStream");
}

}  // namespace app_rtmpclient
