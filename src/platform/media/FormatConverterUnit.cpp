/*
 * Converts 32-bit samples between 8.24 fixed point and float as they pass from input 0 to the
 * output. acceptsFormat() limits each side to one or two separate channels, onInitialize()
 * compares the two sides, and doRender() pulls the input before converting it channel by channel.
 */
#include "FormatConverterUnit.h"

#include <cmath>
#include <cstring>

namespace media {

FormatConverterUnit::FormatConverterUnit() : AudioUnit(1, 1) {}

bool FormatConverterUnit::acceptsFormat(AudioScope, std::uint32_t, const AudioStreamFormat &f) const {
    return f.formatId == kFormatLinearPCM && f.bitsPerChannel == 32 && f.isNonInterleaved() &&
           f.channelsPerFrame >= 1 && f.channelsPerFrame <= 2 && (f.isFloat() || f.fractionBits() == 24);
}

int FormatConverterUnit::onInitialize() {
    const AudioStreamFormat &in = inputs_[0].format, &out = outputs_[0].format;
    // Frames map one to one in doRender(), so differing rates cannot be served.
    if (in.sampleRate != out.sampleRate) return kAudioFormatUnsupported;
    return kAudioNoErr;
}

void FormatConverterUnit::fixedToFloat(const std::int32_t *in, float *out, std::uint32_t frames) {
    // The factor is 2^-24: 8388608 becomes 0.5.
    constexpr float k = 1.0f / 16777216.0f;
    for (std::uint32_t i = 0; i < frames; ++i) out[i] = float(in[i]) * k;
}

void FormatConverterUnit::floatToFixed(const float *in, std::int32_t *out, std::uint32_t frames) {
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Computed in double because float cannot hold 2147483647 and would round it up past the
        // integer range. An input of 200.0 exceeds the limit and saturates.
        double v = std::nearbyint(double(in[i]) * 16777216.0);
        if (v > 2147483647.0) v = 2147483647.0;
        if (v < -2147483648.0) v = -2147483648.0;
        out[i] = std::int32_t(v);
    }
}

int FormatConverterUnit::doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t,
                                  std::uint32_t frames, AudioBufferList *io) {
    int err = pullInput(0, actionFlags, timeStamp, frames);
    if (err) return err;
    const AudioStreamFormat &inF = inputs_[0].format, &outF = outputs_[0].format;
    const AudioBufferList &src = inputs_[0].scratchList;
    for (std::uint32_t c = 0; c < io->numberBuffers && c < 2; ++c) {
        // An output channel without a source of its own takes channel 0, so mono feeds both sides.
        const void *s = src.buffers[c < src.numberBuffers ? c : 0].data;
        void *d = io->buffers[c].data;
        // Both formats use 4 bytes a sample, so equal formats need only a copy.
        if (inF.isFloat() == outF.isFloat()) std::memcpy(d, s, std::size_t(frames) * 4);
        else if (inF.isFloat()) floatToFixed(static_cast<const float *>(s), static_cast<std::int32_t *>(d), frames);
        else fixedToFloat(static_cast<const std::int32_t *>(s), static_cast<float *>(d), frames);
        io->buffers[c].dataByteSize = frames * 4;
    }
    return kAudioNoErr;
}

}  // namespace media
