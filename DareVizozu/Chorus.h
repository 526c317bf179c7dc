#pragma once
// Multi-voice chorus (up to 7 voices), each voice's delay modulated by a sine or triangle table.

#include "CPP_Effect.h"
#include "DBuffer.h"

#include <cstdint>

class Chorus : public CPP_Effect {
public:
    static constexpr int kMaxVoices = 7;
    static const char *const kName;   // "chorus"

    Chorus();
    void processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                       std::uint32_t frames, int stride) override;
    void processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                     int inStride, int outStride) override;
    void update() override;
    EffectParamValue getParam(const char *name) const override;
    void setParam(const char *name, EffectParamValue value) override;
    const char *className() const override { return kName; }
    std::unique_ptr<CPP_Effect> clone() const override { return std::make_unique<Chorus>(*this); }

    std::int32_t delaySamples(int voice) const { return samples_[voice]; }
    std::int32_t longestDelay() const { return longest_; }
    std::int32_t lfoValue(int voice, int index) { return lfo_[voice][index]; }

private:
    std::int32_t count_ = 2;
    std::int32_t modulation_[kMaxVoices] = {};
    std::int32_t counter_ = 0;
    std::int32_t lfoPos_[kMaxVoices] = {};
    DBuffer<float> lineL_, lineR_;
    float inGain_ = 0.8f, outGain_ = 0.8f;
    float delay_[kMaxVoices] = {100, 200};
    float decay_[kMaxVoices] = {0.4f, 0.2f};
    float speed_[kMaxVoices] = {0.5f, 2.0f};
    float depth_[kMaxVoices] = {0.2f, 0.3f};
    std::int32_t lfoLength_[kMaxVoices] = {};
    DBuffer<std::int32_t> lfo_[kMaxVoices];
    std::int32_t depthSamples_[kMaxVoices] = {};
    std::int32_t samples_[kMaxVoices] = {};
    std::int32_t longest_ = 0;
};
