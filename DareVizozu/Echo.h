/*
 * Gives the shared delay-voice base its echo form, with lines of doubles: the overrides supply
 * setting names, limits and fixed sample distances, while the settings and the sample loops stay
 * in the base.
 */
#pragma once
// Multi-voice echo (up to 7 voices) in floating point on 8.24 samples.

#include "DelayVoices.h"

#include <cstdint>

class Echo : public DelayVoices<double, Echo> {
public:
    static const char *const kName;   // "echo"

    Echo();
    void processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                       std::uint32_t frames, int stride) override;
    void processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                     int inStride, int outStride) override;
    void update() override;
    EffectParamValue getParam(const char *name) const override;
    void setParam(const char *name, EffectParamValue value) override;

    // The gain as update() left it, which can be lower than the value that was set.
    float inputGain() const { return inGain_; }
};
