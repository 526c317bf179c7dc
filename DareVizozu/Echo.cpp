#include "Echo.h"

#include "EffectOutput.h"
#include "EffectParamName.h"

#include <algorithm>

const char *const Echo::kName = "echo";

namespace {
const char *const kEchoNames[] = {"count", "in_gain", "out_gain", "delay", "decay"};
}

Echo::Echo() = default;

void Echo::update() {
    const std::int32_t before = longest_;
    std::int32_t longest = 0;
    inGain_ = std::clamp(inGain_, 0.0f, 1.0f);
    outGain_ = std::clamp(outGain_, 0.0f, 1.0f);
    for (int j = 0; j < count_; ++j) {
        // Limited before the conversion: a negative, huge or NaN setting is 1 or 2560000 samples,
        // never an undefined conversion or a giant delay line.
        double s = double(delay_[j]) * sampleRate / 1000.0;
        if (!(s >= 1)) s = 1;
        if (s > 2560000) s = 2560000;
        samples_[j] = std::int32_t(s);
        decay_[j] = std::clamp(decay_[j], 0.0f, 1.0f);
        longest = std::max(longest, samples_[j]);
    }
    longest_ = longest;
    if (longest_ != before) {
        lineL_.changeCapacity(longest_);
        lineR_.changeCapacity(longest_);
        if (counter_ >= longest_) counter_ = 0;
    }
    float sum = 1.0f;
    for (int j = 0; j < count_; ++j) sum += decay_[j];
    if (outGain_ > 0 && sum * inGain_ > 1.0f / outGain_) inGain_ = (1.0f / outGain_) / sum;
}

EffectParamValue Echo::getParam(const char *name) const {
    EffectParamValue v = effectParamZero();
    int k = -1;
    switch (engine::matchEffectParamName(name, kEchoNames, 5, &k)) {
    case 0: v.i32param = count_; break;
    case 1: v.fparam = inGain_; break;
    case 2: v.fparam = outGain_; break;
    case 3: if (k >= 0 && k < kMaxVoices) v.fparam = delay_[k]; break;
    case 4: if (k >= 0 && k < kMaxVoices) v.fparam = decay_[k]; break;
    default: break;
    }
    return v;
}

void Echo::setParam(const char *name, EffectParamValue value) {
    int k = -1;
    const int which = engine::matchEffectParamName(name, kEchoNames, 5, &k);
    if (which < 0) return;
    const bool voiceOk = k >= 0 && k < count_;
    switch (which) {
    case 0: count_ = std::clamp<std::int32_t>(value.i32param, 0, kMaxVoices); break;
    case 1: inGain_ = value.fparam; break;
    case 2: outGain_ = value.fparam; break;
    case 3: if (voiceOk) delay_[k] = value.fparam; break;
    case 4: if (voiceOk) decay_[k] = value.fparam; break;
    }
    update();
}

void Echo::processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                         std::uint32_t frames, int stride) {
    for (std::uint32_t f = 0; f < frames; ++f) {
        const double x[2] = {engine::effectInputSample(*inL), engine::effectInputSample(*inR)};
        double out[2] = {x[0] * inGain_, x[1] * inGain_};
        if (longest_ > 0) {   // no voices: the input passes with the gains
            for (int j = 0; j < count_; ++j) {
                const std::int64_t at = (std::int64_t(counter_) + longest_ - samples_[j]) % longest_;
                out[0] += lineL_[at] * decay_[j];
                out[1] += lineR_[at] * decay_[j];
            }
            lineL_[counter_] = x[0];
            lineR_[counter_] = x[1];
            counter_ = (counter_ + 1) % longest_;
        }
        *outL = engine::effectOutputSample(out[0] * outGain_);
        *outR = engine::effectOutputSample(out[1] * outGain_);
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}

void Echo::processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                       int inStride, int outStride) {
    for (std::uint32_t f = 0; f < frames; ++f) {
        const double x = engine::effectInputSample(*in);
        double out = x * inGain_;
        if (longest_ > 0) {
            for (int j = 0; j < count_; ++j)
                out += lineL_[(std::int64_t(counter_) + longest_ - samples_[j]) % longest_] * decay_[j];
            lineL_[counter_] = x;
            counter_ = (counter_ + 1) % longest_;
        }
        *outL = *outR = engine::effectOutputSample(out * outGain_);
        in += inStride;
        outL += outStride;
        outR += outStride;
    }
}
