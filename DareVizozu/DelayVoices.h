#pragma once
// What the multi-voice delays (chorus, echo) share: up to 7 voices, each reading one stereo
// delay line some samples back and weighted by its decay, over the dry input scaled by the input
// gain; the settings "count", "in_gain", "out_gain", "delay" and "decay"; and the input gain
// kept low enough that the dry signal and every voice at once stay within full scale.
// `Sample` is the precision the line keeps (the chorus float, the echo double).

#include "DBuffer.h"
#include "EffectOutput.h"
#include "EffectParamValue.h"
#include "NamedEffect.h"

#include <algorithm>
#include <cstdint>

template <typename Sample, typename Derived>
class DelayVoices : public NamedEffect<Derived> {
public:
    static constexpr int kMaxVoices = 7;

    std::int32_t delaySamples(int voice) const { return samples_[voice]; }
    std::int32_t longestDelay() const { return longest_; }

protected:
    // The shared settings by their index in the effect's name table (0..4); false for others.
    bool getVoiceParam(int which, int k, EffectParamValue *v) const {
        const bool voice = k >= 0 && k < kMaxVoices;
        switch (which) {
        case 0: v->i32param = count_; return true;
        case 1: v->fparam = inGain_; return true;
        case 2: v->fparam = outGain_; return true;
        case 3: if (voice) v->fparam = delay_[k]; return true;
        case 4: if (voice) v->fparam = decay_[k]; return true;
        default: return false;
        }
    }
    bool setVoiceParam(int which, int k, EffectParamValue value) {
        const bool voiceOk = k >= 0 && k < count_;
        switch (which) {
        case 0: count_ = std::clamp<std::int32_t>(value.i32param, 0, kMaxVoices); return true;
        case 1: inGain_ = value.fparam; return true;
        case 2: outGain_ = value.fparam; return true;
        case 3: if (voiceOk) delay_[k] = value.fparam; return true;
        case 4: if (voiceOk) decay_[k] = value.fparam; return true;
        default: return false;
        }
    }

    void limitInputGain() {
        float sum = 1.0f;
        for (int j = 0; j < count_; ++j) sum += decay_[j];
        if (outGain_ > 0 && sum * inGain_ > 1.0f / outGain_) inGain_ = (1.0f / outGain_) / sum;
    }

    // The line's slot `back` samples before the write position.
    std::int64_t tapIndex(std::int64_t back) const { return (std::int64_t(longest_) + counter_ - back) % longest_; }

    // One pass over the frames. `back(j)` is how far voice j reads behind; `afterFrame()` runs
    // once a frame after the line has taken the input (only while there is a line).
    template <typename Back, typename AfterFrame>
    void runStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                   std::uint32_t frames, int stride, Back back, AfterFrame afterFrame) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            const Sample x[2] = {Sample(engine::effectInputSample(*inL)), Sample(engine::effectInputSample(*inR))};
            Sample out[2] = {x[0] * inGain_, x[1] * inGain_};
            if (longest_ > 0) {   // no voices: the input passes with the gains
                for (int j = 0; j < count_; ++j) {
                    const std::int64_t at = tapIndex(back(j));
                    out[0] += lineL_[at] * decay_[j];
                    out[1] += lineR_[at] * decay_[j];
                }
                lineL_[counter_] = x[0];
                lineR_[counter_] = x[1];
                counter_ = (counter_ + 1) % longest_;
                afterFrame();
            }
            *outL = engine::effectOutputSample(out[0] * outGain_);
            *outR = engine::effectOutputSample(out[1] * outGain_);
            inL += stride;
            inR += stride;
            outL += stride;
            outR += stride;
        }
    }

    template <typename Back, typename AfterFrame>
    void runMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames, int inStride,
                 int outStride, Back back, AfterFrame afterFrame) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            const Sample x = Sample(engine::effectInputSample(*in));
            Sample out = x * inGain_;
            if (longest_ > 0) {
                for (int j = 0; j < count_; ++j) out += lineL_[tapIndex(back(j))] * decay_[j];
                lineL_[counter_] = x;
                counter_ = (counter_ + 1) % longest_;
                afterFrame();
            }
            *outL = *outR = engine::effectOutputSample(out * outGain_);
            in += inStride;
            outL += outStride;
            outR += outStride;
        }
    }

    std::int32_t count_ = 1;
    std::int32_t counter_ = 0;
    DBuffer<Sample> lineL_, lineR_;
    float inGain_ = 0.8f, outGain_ = 0.8f;
    float delay_[kMaxVoices] = {};
    float decay_[kMaxVoices] = {};
    std::int32_t samples_[kMaxVoices] = {};
    std::int32_t longest_ = 0;
};
