/*
 * Builds the stream formats the engine uses and moves samples between interleaved 16-bit stereo
 * and the engine's separate 8.24 channels. Both converters clip the request to the list's capacity
 * and return the count actually done, so a caller can advance by the result.
 */
#include "SampleFormat.h"

namespace engine {

using media::AudioStreamFormat;

AudioStreamFormat clientFormat(double rate) { return AudioStreamFormat::fixed824(rate, 2); }
AudioStreamFormat clientFormatMono(double rate) { return AudioStreamFormat::fixed824(rate, 1); }
AudioStreamFormat equalizerFormat(double rate) { return AudioStreamFormat::floatNonInterleaved(rate, 2); }
AudioStreamFormat voiceFileFormat() { return AudioStreamFormat::encoded(44100, media::kFormatIMA4, 2); }
AudioStreamFormat mixFileFormat() { return AudioStreamFormat::encoded(24000, media::kFormatAAC, 2); }

std::uint32_t convert16ToEngine(const std::int16_t *interleaved, std::uint32_t frames, media::AudioBufferList *list,
                                std::uint32_t frameIndex) {
    if (!list || list->numberBuffers < 2) return 0;
    // Four bytes per sample. Only the left buffer is measured, so the right one must be at least
    // as long.
    std::uint32_t capacity = list->buffers[0].dataByteSize / 4;
    if (frameIndex >= capacity) return 0;
    // Subtracting cannot wrap, as frameIndex is already below capacity; frameIndex + frames could.
    if (frames > capacity - frameIndex) frames = capacity - frameIndex;
    auto *l = static_cast<std::int32_t *>(list->buffers[0].data) + frameIndex;
    auto *r = static_cast<std::int32_t *>(list->buffers[1].data) + frameIndex;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // 32767 becomes 8388352, just under 2^23 (0.5), and -32768 becomes exactly -0.5.
        l[i] = std::int32_t(interleaved[2 * i]) * 256;
        r[i] = std::int32_t(interleaved[2 * i + 1]) * 256;
    }
    return frames;
}

std::uint32_t convertEngineTo16(const media::AudioBufferList *list, std::uint32_t frameIndex, std::uint32_t frames,
                                std::int16_t *interleaved) {
    if (!list || list->numberBuffers < 2) return 0;
    std::uint32_t capacity = list->buffers[0].dataByteSize / 4;
    if (frameIndex >= capacity) return 0;
    if (frames > capacity - frameIndex) frames = capacity - frameIndex;
    const auto *l = static_cast<const std::int32_t *>(list->buffers[0].data) + frameIndex;
    const auto *r = static_cast<const std::int32_t *>(list->buffers[1].data) + frameIndex;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // A sample from convert16ToEngine comes back at half its level: 1000 becomes 256000, and
        // 256000 >> 9 is 500.
        interleaved[2 * i] = engineSampleTo16(l[i]);
        interleaved[2 * i + 1] = engineSampleTo16(r[i]);
    }
    return frames;
}

}  // namespace engine
