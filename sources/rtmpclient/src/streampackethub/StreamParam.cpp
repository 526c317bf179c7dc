/*
 * Classifies a format by its type code, compares two formats by the fields that matter to their
 * kind, and counts raw units in a packet. The kind tests mask the type, so the pass-through flags
 * do not disturb them.
 */
#include "StreamParam.h"

#include "StreamAVPacket.h"

namespace app_rtmpclient {

bool StreamParam::isAudio() const {
    const int32_t low = type & 0xF;
    return low >= 1 && low <= 3;
}

bool StreamParam::isVideo() const {
    const int32_t kind = type & 0xF0;
    return kind >= 0x10 && kind <= 0x50;
}

// Compares the whole type, flags included. A type that is neither audio nor video is unequal even
// to itself.
bool StreamParam::operator==(const StreamParam &o) const {
    if (isAudio())
        return type == o.type && bitRate == o.bitRate && channels == o.channels && bitsPerSample == o.bitsPerSample &&
               sampleRate == o.sampleRate && ((type & 0xFFF) == kTypeAAC || sampleFormat == o.sampleFormat);
    if (isVideo())
        return type == o.type && bitRate == o.bitRate && frameRate == o.frameRate && width == o.width &&
               height == o.height && pixelFormat == o.pixelFormat && quality == o.quality;
    return false;
}

int32_t StreamParam::unitCount(const StreamAVPacket &packet) const {
    const int32_t size = packet.data() ? packet.data()->size(0) : 0;
    int64_t unit = 0;
    switch (packet.type() & 0xFFF) {
    case kTypeNV12:
        // A 640x480 picture takes 460800 bytes.
        unit = int64_t(width) * height * 3 / 2;
        break;
    case kTypePCM:
        // 16-bit stereo gives 4 bytes a frame, so 4096 bytes hold 1024.
        unit = int64_t(bitsPerSample / 8) * channels;
        break;
    default:
        return 1;
    }
    return unit > 0 && size > 0 ? int32_t(size / unit) : 0;
}

}  // namespace app_rtmpclient
