#pragma once
// Plain types of the audio layer: stream descriptions, buffer lists, time stamps, render
// callbacks and the status codes every audio call answers with. No behaviour here.

#include <cstdint>
#include <cstring>

namespace media {

// Status codes (0 = no error). Callers log them and go on; nothing throws.
enum : int {
    kAudioNoErr = 0,
    kAudioParamErr = -50,
    kAudioEndOfStream = -55,          // a render source has nothing more to give
    kAudioRenderDone = -96,           // a thread-driven render loop is asked to end
    kAudioCannotDo = -19,
    kAudioFileNotFound = -43,
    kAudioFileInvalid = 0x64747921,   // 'dta?'
    kAudioFormatUnsupported = 0x666d743f,  // 'fmt?'
    kAudioUnitInvalidProperty = -10879,
    kAudioUnitInvalidParameter = -10878,
    kAudioUnitInvalidElement = -10877,
    kAudioUnitNoConnection = -10876,
    kAudioUnitUninitialized = -10867,
    kAudioUnitCannotDoNow = -10863,
    kAudioUnitPropertyNotWritable = -10865,
    kAudioDeviceUnavailable = -9985,  // the sound device could not be opened
    kAudioIoError = -36,
};

// Format codes (four characters, most significant first).
constexpr std::uint32_t fourCC(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}
constexpr std::uint32_t kFormatLinearPCM = fourCC("lpcm");
constexpr std::uint32_t kFormatIMA4 = fourCC("ima4");
constexpr std::uint32_t kFormatAAC = fourCC("aac ");
constexpr std::uint32_t kFormatMP3 = fourCC(".mp3");

// Linear PCM flags.
enum : std::uint32_t {
    kFormatFlagIsFloat = 1u << 0,
    kFormatFlagIsBigEndian = 1u << 1,
    kFormatFlagIsSignedInteger = 1u << 2,
    kFormatFlagIsPacked = 1u << 3,
    kFormatFlagIsNonInterleaved = 1u << 5,
    kFormatFlagsFractionShift = 7,
    kFormatFlagsFractionMask = 0x3Fu << 7,
    // Signed 32-bit with 24 fraction bits (8.24), packed, non-interleaved: 0xC2C.
    kFormatFlagsFixed824 = kFormatFlagIsSignedInteger | kFormatFlagIsPacked | kFormatFlagIsNonInterleaved |
                           (24u << kFormatFlagsFractionShift),
    // 32-bit float, packed, non-interleaved: 0x29.
    kFormatFlagsFloatNonInterleaved = kFormatFlagIsFloat | kFormatFlagIsPacked | kFormatFlagIsNonInterleaved,
    // Signed 16-bit, packed, interleaved.
    kFormatFlagsInt16Interleaved = kFormatFlagIsSignedInteger | kFormatFlagIsPacked,
};

struct AudioStreamFormat {
    double sampleRate = 0;
    std::uint32_t formatId = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t reserved = 0;

    bool isNonInterleaved() const { return (formatFlags & kFormatFlagIsNonInterleaved) != 0; }
    bool isFloat() const { return (formatFlags & kFormatFlagIsFloat) != 0; }
    unsigned fractionBits() const { return (formatFlags & kFormatFlagsFractionMask) >> kFormatFlagsFractionShift; }
    bool operator==(const AudioStreamFormat &) const = default;

    // The engine's client format: 8.24 fixed point, non-interleaved, `channels` channels.
    static AudioStreamFormat fixed824(double rate, std::uint32_t channels = 2) {
        return {rate, kFormatLinearPCM, kFormatFlagsFixed824, 4, 1, 4, channels, 32, 0};
    }
    static AudioStreamFormat floatNonInterleaved(double rate, std::uint32_t channels = 2) {
        return {rate, kFormatLinearPCM, kFormatFlagsFloatNonInterleaved, 4, 1, 4, channels, 32, 0};
    }
    static AudioStreamFormat int16Interleaved(double rate, std::uint32_t channels = 2) {
        return {rate, kFormatLinearPCM, kFormatFlagsInt16Interleaved, 2 * channels, 1, 2 * channels, channels, 16, 0};
    }
    static AudioStreamFormat encoded(double rate, std::uint32_t formatId, std::uint32_t channels = 2) {
        return {rate, formatId, 0, 0, 0, 0, channels, 0, 0};
    }
};

struct AudioBuffer {
    std::uint32_t numberChannels = 1;
    std::uint32_t dataByteSize = 0;
    void *data = nullptr;
};

// Up to two buffers: the engine moves stereo as two mono buffers (left, right).
struct AudioBufferList {
    std::uint32_t numberBuffers = 0;
    AudioBuffer buffers[2];
};

// Silence in every buffer of a list of 32-bit samples (safe on the render thread).
inline void zeroBufferList(AudioBufferList *list, std::uint32_t frames) {
    for (std::uint32_t c = 0; c < list->numberBuffers && c < 2; ++c)
        std::memset(list->buffers[c].data, 0, std::size_t(frames) * 4);
}

enum : std::uint32_t {
    kTimeStampSampleTimeValid = 1u << 0,
    kTimeStampHostTimeValid = 1u << 1,
    kTimeStampRoundTripValid = 1u << 2,
    // The device has no deadline (a file, not a sound card): a source may wait for its data
    // instead of rendering a gap.
    kTimeStampNoDeadline = 1u << 3,
};
struct AudioTimeStamp {
    double sampleTime = 0;
    std::uint64_t hostTime = 0;
    std::uint32_t flags = 0;
    // Frames from a frame played on the output to its return in the captured input (the
    // device's output and input latency); valid with kTimeStampRoundTripValid.
    double roundTrip = 0;
};

// Render action flags.
enum : std::uint32_t { kRenderOutputIsSilence = 1u << 4 };

using RenderProc = int (*)(void *ref, std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp,
                           std::uint32_t busNumber, std::uint32_t numberFrames, AudioBufferList *data);
struct RenderCallbackStruct {
    RenderProc proc = nullptr;
    void *ref = nullptr;
};

}  // namespace media
