/*
 * Declares the modulation part that the chorus adds to DelayVoices: setParam stores a setting and
 * calls update, update fills lfo_, and both process methods read it at lfoPos_.
 */
#pragma once
// Multi-voice chorus (up to 7 voices), each voice's delay modulated by a sine or triangle table.

#include "DBuffer.h"
#include "DelayVoices.h"

#include <cstdint>

class Chorus : public DelayVoices<float, Chorus> {
public:
    static const char *const kName;   // "chorus"

    Chorus();
    void processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                       std::uint32_t frames, int stride) override;
    void processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                     int inStride, int outStride) override;
    void update() override;
    EffectParamValue getParam(const char *name) const override;
    void setParam(const char *name, EffectParamValue value) override;

    // An index outside the table yields its first entry, as DBuffer defines.
    std::int32_t lfoValue(int voice, int index) { return lfo_[voice][index]; }

private:
    void advanceLfos();

    std::int32_t modulation_[kMaxVoices] = {};
    std::int32_t lfoPos_[kMaxVoices] = {};
    float speed_[kMaxVoices] = {0.5f, 2.0f};
    float depth_[kMaxVoices] = {0.2f, 0.3f};
    // Table entries per cycle; 0 until update has run.
    std::int32_t lfoLength_[kMaxVoices] = {};
    DBuffer<std::int32_t> lfo_[kMaxVoices];
    // Depth truncated to whole samples: 0.2 ms at 44100 Hz gives 8.
    std::int32_t depthSamples_[kMaxVoices] = {};
};
