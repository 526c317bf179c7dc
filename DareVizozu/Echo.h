#pragma once
// Multi-voice echo (up to 7 voices) in floating point on 8.24 samples.

#include "CPP_Effect.h"
#include "DBuffer.h"

#include <cstdint>

class Echo : public CPP_Effect {
public:
    static constexpr int kMaxVoices = 7;
    static const char *const kName;   // "echo"

    Echo();
    void processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                       std::uint32_t frames, int stride) override;
    void processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                     int inStride, int outStride) override;
    void update() override;
    EffectParamValue getParam(const char *name) const override;
    void setParam(const char *name, EffectParamValue value) override;
    const char *className() const override { return kName; }
    std::unique_ptr<CPP_Effect> clone() const override { return std::make_unique<Echo>(*this); }

    std::int32_t delaySamples(int voice) const { return samples_[voice]; }
    std::int32_t longestDelay() const { return longest_; }
    float inputGain() const { return inGain_; }

private:
    std::int32_t counter_ = 0;
    std::int32_t count_ = 1;
    DBuffer<double> lineL_, lineR_;
    float inGain_ = 0.8f, outGain_ = 0.8f;
    float delay_[kMaxVoices] = {};
    float decay_[kMaxVoices] = {};
    std::int32_t samples_[kMaxVoices] = {};
    std::int32_t longest_ = 0;
};
