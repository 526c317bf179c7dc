// The format of one side of a hub pair: codec type code, rates, sizes and the x264 preset index.
#pragma once

#include <cstdint>

namespace app_rtmpclient {

class StreamAVPacket;

// Type codes of packets and formats: the low twelve bits select the content, the two bits above
// are flags of a consumer's format that pass its packets on unconverted.
enum StreamType : int32_t {
    kTypeAAC = 1,
    kTypeMP3 = 2,
    kTypePCM = 3,   // signed 16-bit little-endian
    kTypeH263 = 0x10,
    kTypeH264 = 0x20,
    kTypeYUV420P = 0x30,
    kTypeNV21 = 0x40,
    kTypeNV12 = 0x50,
    kTypeData = 0x200,
    kTypeNoConvert = 0x1000,
    kTypeNoConvert2 = 0x2000,
};

class StreamParam {
public:
    int32_t type = 0;
    int32_t bitRate = 0;
    int32_t frameRate = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    int32_t sampleFormat = 0;   // FFmpeg's sample format number
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelFormat = 0;    // FFmpeg's pixel format number
    uint8_t quality = 0;        // x264 preset index, 0 ultrafast .. 9 placebo

    bool isAudio() const;
    bool isVideo() const;
    bool operator==(const StreamParam &other) const;
    bool operator!=(const StreamParam &other) const { return !(*this == other); }

    // How many raw units (NV12 pictures, PCM sample frames) the packet's first buffer holds; 1 for
    // coded types, 0 when this format's unit size is zero.
    int32_t unitCount(const StreamAVPacket &packet) const;
};

}  // namespace app_rtmpclient
