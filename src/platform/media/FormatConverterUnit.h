#pragma once
// Format converter between the engine's 8.24 fixed-point and 32-bit float (both
// non-interleaved, same rate and channel count). 8.24 -> float is x / 2^24; float -> 8.24 is
// x * 2^24 rounded to the nearest integer and saturated, so a round trip is exact for every
// value of magnitude up to 1.0.

#include "AudioUnit.h"

namespace media {

class FormatConverterUnit : public AudioUnit {
public:
    FormatConverterUnit();
    AudioUnitKind kind() const override { return kUnitConverter; }

    static void fixedToFloat(const std::int32_t *in, float *out, std::uint32_t frames);
    static void floatToFixed(const float *in, std::int32_t *out, std::uint32_t frames);

protected:
    bool acceptsFormat(AudioScope, std::uint32_t, const AudioStreamFormat &f) const override;
    int onInitialize() override;
    int doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
                 std::uint32_t frames, AudioBufferList *io) override;
};

}  // namespace media
