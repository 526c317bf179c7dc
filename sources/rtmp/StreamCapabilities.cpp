#include "StreamCapabilities.h"

#include "IOBuffer.h"
#include "ProtocolTypes.h"

bool StreamCapabilities::InitAudioAAC(const uint8_t *config, uint32_t length) {
    if (!config || length < 2 || length > 64)
        return false;
    static const uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
    uint32_t rateIndex = ((config[0] & 0x07) << 1) | (config[1] >> 7);
    _sampleRate = rateIndex < 13 ? rates[rateIndex] : 0;
    _channels = (config[1] >> 3) & 0x0f;
    _aacConfig.assign(config, config + length);
    _audioCodec = CODEC_AUDIO_AAC;
    return true;
}

bool StreamCapabilities::InitVideoH264(const uint8_t *sps, uint32_t spsLength, const uint8_t *pps, uint32_t ppsLength) {
    if (!sps || !pps || spsLength < 4 || ppsLength < 1 || spsLength > 0xFFFF || ppsLength > 0xFFFF)
        return false;
    _sps.assign(sps, sps + spsLength);
    _pps.assign(pps, pps + ppsLength);
    _videoCodec = CODEC_VIDEO_AVC;
    return true;
}

bool StreamCapabilities::InitVideoAVCConfig(const uint8_t *record, uint32_t length) {
    if (!record || length < 7 || record[0] != 1)
        return false;
    uint32_t pos = 5;
    uint32_t spsCount = record[pos++] & 0x1f;
    if (spsCount < 1 || length - pos < 2)
        return false;
    uint32_t spsLength = ReadU16BE(record + pos);
    pos += 2;
    if (length - pos < spsLength)
        return false;
    const uint8_t *sps = record + pos;
    pos += spsLength;
    // Skip any further SPS; the first one and the first PPS describe the stream.
    for (uint32_t i = 1; i < spsCount; ++i) {
        if (length - pos < 2)
            return false;
        uint32_t n = ReadU16BE(record + pos);
        pos += 2;
        if (length - pos < n)
            return false;
        pos += n;
    }
    if (length - pos < 3 || (record[pos] & 0x1f) < 1)
        return false;
    ++pos;
    uint32_t ppsLength = ReadU16BE(record + pos);
    pos += 2;
    if (length - pos < ppsLength)
        return false;
    return InitVideoH264(sps, spsLength, record + pos, ppsLength);
}

void StreamCapabilities::ClearAudio() {
    _audioCodec = 0;
    _aacConfig.clear();
    _sampleRate = 0;
    _channels = 0;
}

void StreamCapabilities::ClearVideo() {
    _videoCodec = 0;
    _sps.clear();
    _pps.clear();
}

std::vector<uint8_t> StreamCapabilities::GetAVCDecoderConfigurationRecord() const {
    if (_videoCodec != CODEC_VIDEO_AVC)
        return {};
    std::vector<uint8_t> r = {1, _sps[1], _sps[2], _sps[3], 0xFF, 0xE1,
                              uint8_t(_sps.size() >> 8), uint8_t(_sps.size())};
    r.insert(r.end(), _sps.begin(), _sps.end());
    r.push_back(1);
    r.push_back(uint8_t(_pps.size() >> 8));
    r.push_back(uint8_t(_pps.size()));
    r.insert(r.end(), _pps.begin(), _pps.end());
    return r;
}
