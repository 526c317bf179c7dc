#pragma once
// The engine's sample format and its conversions. Everything in the engine moves 44100 Hz
// (the graph rate), signed 32-bit 8.24 fixed point, non-interleaved stereo: two buffers, left
// and right, each frames x 4 bytes. The equaliser alone runs in 32-bit float.

#include "AudioTypes.h"

#include <cstdint>

namespace engine {

media::AudioStreamFormat clientFormat(double rate = 44100);       // 8.24, 2 channels
media::AudioStreamFormat clientFormatMono(double rate = 44100);   // 8.24, 1 channel
media::AudioStreamFormat equalizerFormat(double rate = 44100);    // float, 2 channels
media::AudioStreamFormat voiceFileFormat();                        // IMA4, 44100 Hz, 2 channels
media::AudioStreamFormat mixFileFormat();                          // AAC, 24000 Hz, 2 channels

// Interleaved 16-bit stereo frames -> 8.24 left and right at `frameIndex` of a two-buffer
// list: s becomes s x 256 (full scale lands just under 0.5). Frames beyond the list are
// dropped; answers the frames converted.
std::uint32_t convert16ToEngine(const std::int16_t *interleaved, std::uint32_t frames, media::AudioBufferList *list,
                                std::uint32_t frameIndex);
// 8.24 two-buffer list from `frameIndex` -> interleaved 16-bit stereo, as many frames as the
// list holds and `frames` allows; x in [-1, 1) becomes x / 512 (arithmetic shift by 9),
// anything else saturates. Answers the frames converted (0 past the end).
std::uint32_t convertEngineTo16(const media::AudioBufferList *list, std::uint32_t frameIndex, std::uint32_t frames,
                                std::int16_t *interleaved);

// One 8.24 sample -> 16 bits, as above.
inline std::int16_t engineSampleTo16(std::int32_t x) {
    std::int32_t top = x >> 24;   // the integer part
    if (top == 0 || top == -1) return std::int16_t(x >> 9);
    return x < 0 ? std::int16_t(-32768) : std::int16_t(32767);
}

}  // namespace engine
