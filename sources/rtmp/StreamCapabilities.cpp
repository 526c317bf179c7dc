/*
 * Checks and stores a stream's AAC config and H.264 parameter sets, and derives sample rate,
 * channel count and picture size from them. A received AVC configuration record is cut up by
 * InitVideoAVCConfig, which passes the first SPS and PPS to InitVideoH264; that copies them and
 * has ReadSPSPictureSize parse the SPS. GetAVCDecoderConfigurationRecord goes the other way and
 * builds a record from the stored sets. An Init method that returns false has left the earlier
 * state untouched.
 */
#include "StreamCapabilities.h"

#include "IOBuffer.h"
#include "ProtocolTypes.h"

bool StreamCapabilities::InitAudioAAC(const uint8_t *config, uint32_t length) {
    if (!config || length < 2 || length > 64)
        return false;
    static const uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
    // The config starts with 5 bits of object type, 4 of rate index and 4 of channel
    // configuration, so the index straddles two bytes. For 0x12 0x10 the index is (2 << 1) | 0 =
    // 4, which is 44100 Hz, and the channel value is 2.
    uint32_t rateIndex = ((config[0] & 0x07) << 1) | (config[1] >> 7);
    // Indices 13 to 15 have no table entry; the config is still accepted, with a sample rate of 0.
    _sampleRate = rateIndex < 13 ? rates[rateIndex] : 0;
    _channels = (config[1] >> 3) & 0x0f;
    _aacConfig.assign(config, config + length);
    _audioCodec = CODEC_AUDIO_AAC;
    return true;
}

bool StreamCapabilities::InitVideoH264(const uint8_t *sps, uint32_t spsLength, const uint8_t *pps, uint32_t ppsLength) {
    // The record builder reads SPS bytes 1 to 3 and writes both lengths in 16 bits, hence the
    // minimum of 4 and the maximum of 0xFFFF.
    if (!sps || !pps || spsLength < 4 || ppsLength < 1 || spsLength > 0xFFFF || ppsLength > 0xFFFF)
        return false;
    _sps.assign(sps, sps + spsLength);
    _pps.assign(pps, pps + ppsLength);
    _videoCodec = CODEC_VIDEO_AVC;
    // An unreadable size does not reject the parameter sets; the stream is kept with a size of 0 x
    // 0.
    if (!ReadSPSPictureSize(sps, spsLength, _width, _height))
        _width = _height = 0;
    return true;
}

namespace {
// Exp-Golomb reader over an SPS with its emulation-prevention bytes removed. Every read past the
// end sets `bad` and yields 0, so a truncated SPS ends the parse instead of reading beyond it.
class BitReader {
public:
    BitReader(const uint8_t *data, uint32_t length) {
        _bytes.reserve(length);
        int zeros = 0;
        for (uint32_t i = 0; i < length; ++i) {
            // 00 00 03: the 03 only keeps start codes out of the payload.
            if (zeros >= 2 && data[i] == 3) {
                // The count restarts after a dropped byte, so 00 00 03 00 00 03 becomes four zero
                // bytes.
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            _bytes.push_back(data[i]);
        }
    }
    uint32_t Bit() {
        if (_pos >= _bytes.size() * 8) {
            bad = true;
            return 0;
        }
        // Bits are taken from the most significant end: position 10 is byte 1, shifted right by 5.
        uint32_t b = (_bytes[_pos / 8] >> (7 - _pos % 8)) & 1;
        ++_pos;
        return b;
    }
    uint32_t Bits(int n) {
        uint32_t v = 0;
        while (n-- > 0)
            v = (v << 1) | Bit();
        return v;
    }
    // Counts leading zeros, then reads as many bits after the 1. For 00101 there are two zeros, so
    // the result is 3 + 01 = 4.
    uint32_t UE() {
        int zeros = 0;
        while (Bit() == 0) {
            // Past the end Bit gives only zeros, so bad has to stop the loop; the limit of 31
            // keeps the shift below within 32 bits.
            if (bad || ++zeros > 31) {
                bad = true;
                return 0;
            }
        }
        return zeros == 0 ? 0 : ((1u << zeros) - 1) + Bits(zeros);
    }
    int32_t SE() {
        uint32_t k = UE();
        // Maps 1, 2, 3, 4 to 1, -1, 2, -2.
        return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
    }
    bool bad = false;

private:
    std::vector<uint8_t> _bytes;
    size_t _pos = 0;
};

void SkipScalingList(BitReader &r, int size) {
    int32_t last = 8, next = 8;
    for (int j = 0; j < size && !r.bad; ++j) {
        // Once next becomes 0 the list has no more deltas in the stream. Reading on would swallow
        // bits of the fields that follow.
        if (next != 0)
            next = (last + r.SE() + 256) % 256;
        last = next == 0 ? last : next;
    }
}
} // namespace

bool StreamCapabilities::ReadSPSPictureSize(const uint8_t *sps, uint32_t length, uint32_t &width,
                                            uint32_t &height) {
    width = height = 0;
    if (!sps || length < 4 || (sps[0] & 0x1f) != 7)
        return false;
    BitReader r(sps + 1, length - 1);
    uint32_t profile = r.Bits(8);
    r.Bits(16); // constraint flags, level
    r.UE();     // seq_parameter_set_id
    // Profiles outside the list below do not carry this field, and 1 (4:2:0) is then implied.
    uint32_t chromaFormat = 1;
    // These profiles insert extra fields here. They must be consumed even though only the chroma
    // format is used, or each later field would be read from the wrong position.
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 || profile == 83 ||
        profile == 86 || profile == 118 || profile == 128 || profile == 138 || profile == 139 || profile == 134 ||
        profile == 135) {
        chromaFormat = r.UE();
        if (chromaFormat > 3)
            return false;
        if (chromaFormat == 3)
            r.Bit(); // separate colour planes
        r.UE();      // bit depth luma
        r.UE();      // bit depth chroma
        r.Bit();     // transform bypass
        if (r.Bit()) {
            // The first six lists are 4x4 with 16 entries, the rest 8x8 with 64; only 4:4:4 has
            // twelve lists.
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12) && !r.bad; ++i)
                if (r.Bit())
                    SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    r.UE(); // log2_max_frame_num
    uint32_t pocType = r.UE();
    if (pocType == 0) {
        r.UE();
    } else if (pocType == 1) {
        r.Bit();
        r.SE();
        r.SE();
        uint32_t cycle = r.UE();
        if (cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle && !r.bad; ++i)
            r.SE();
    } else if (pocType != 2) {
        return false;
    }
    r.UE(); // max_num_ref_frames
    r.Bit();
    // 64-bit arithmetic keeps the multiplications below from wrapping on huge declared values.
    uint64_t mbWidth = uint64_t(r.UE()) + 1;
    uint64_t mapUnits = uint64_t(r.UE()) + 1;
    uint32_t frameMbsOnly = r.Bit();
    if (!frameMbsOnly)
        r.Bit();
    r.Bit(); // direct_8x8_inference
    uint64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (r.Bit()) {
        cropLeft = r.UE();
        cropRight = r.UE();
        cropTop = r.UE();
        cropBottom = r.UE();
    }
    // One check covers the reads above, before their values are used.
    if (r.bad)
        return false;
    uint64_t cropUnitX = chromaFormat == 1 || chromaFormat == 2 ? 2 : 1;
    // Crop offsets count chroma samples, and double rows when frameMbsOnly is 0. With 4:2:0, 68
    // map units and frameMbsOnly 1, the height is 1088; a bottom crop of 4 removes 4 * 2 = 8 and
    // leaves 1080.
    uint64_t cropUnitY = (chromaFormat == 1 ? 2 : 1) * (2 - frameMbsOnly);
    uint64_t w = mbWidth * 16, h = mapUnits * 16 * (2 - frameMbsOnly);
    uint64_t cropW = (cropLeft + cropRight) * cropUnitX, cropH = (cropTop + cropBottom) * cropUnitY;
    // Must come before the subtractions, which are unsigned and would wrap.
    if (cropW >= w || cropH >= h)
        return false;
    w -= cropW;
    h -= cropH;
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide)
        return false;
    width = uint32_t(w);
    height = uint32_t(h);
    return true;
}

bool StreamCapabilities::InitVideoAVCConfig(const uint8_t *record, uint32_t length) {
    if (!record || length < 7 || record[0] != 1)
        return false;
    uint32_t pos = 5;
    uint32_t spsCount = record[pos++] & 0x1f;
    // pos never exceeds length, so the bounds checks compare what is left, length - pos, and
    // cannot wrap.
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
    // Three bytes are needed: the PPS count and a 16-bit length.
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
    // The codec is reset together with the parameter sets, because the record builder indexes _sps
    // whenever the codec is AVC.
    _videoCodec = 0;
    _sps.clear();
    _pps.clear();
    _width = _height = 0;
}

std::vector<uint8_t> StreamCapabilities::GetAVCDecoderConfigurationRecord() const {
    if (_videoCodec != CODEC_VIDEO_AVC)
        return {};
    // Version 1, then profile, compatibility and level copied from the SPS. 0xFF announces 4-byte
    // NAL lengths and 0xE1 one SPS, each with its reserved bits set. Lengths are big-endian: 300
    // is written as 1, 44.
    std::vector<uint8_t> r = {1, _sps[1], _sps[2], _sps[3], 0xFF, 0xE1,
                              uint8_t(_sps.size() >> 8), uint8_t(_sps.size())};
    r.insert(r.end(), _sps.begin(), _sps.end());
    r.push_back(1);
    r.push_back(uint8_t(_pps.size() >> 8));
    r.push_back(uint8_t(_pps.size()));
    r.insert(r.end(), _pps.begin(), _pps.end());
    return r;
}
