#include "Chorus.h"

#include "EffectOutput.h"
#include "EffectParamName.h"
#include "WaveTable.h"

#include <algorithm>
#include <cmath>

const char *const Chorus::kName = "chorus";

namespace {
double boundedMs(float ms, double most) {
    const double v = double(ms);
    return v >= 0 ? std::min(v, most) : 0.0;   // NaN fails the test too
}
const char *const kChorusNames[] = {"count", "in_gain", "out_gain", "delay", "decay", "speed", "depth", "-s", "-t"};
}

Chorus::Chorus() = default;

void Chorus::update() {
    outGain_ = std::clamp(outGain_, 0.0f, 1.0f);
    inGain_ = std::clamp(inGain_, 0.0f, 1.0f);
    for (int j = 0; j < count_; ++j) {
        // From the settings as set (a default of 200 ms counts once at its full length), but a
        // negative, huge or NaN setting is first brought into 0..1000 ms (delay) and 0..100 ms
        // (depth): no undefined conversion, no giant delay line.
        const double delayMs = boundedMs(delay_[j], 1000.0), depthMs = boundedMs(depth_[j], 100.0);
        samples_[j] = std::int32_t((delayMs + depthMs) * sampleRate / 1000.0);
        depthSamples_[j] = std::int32_t(depthMs * sampleRate / 1000.0);
        delay_[j] = delay_[j] >= 20.0f ? std::min(delay_[j], 100.0f) : 20.0f;
        if (!(double(speed_[j]) >= 0.1)) speed_[j] = 0.1f;
        if (double(speed_[j]) > 5.0) speed_[j] = 5.0f;
        depth_[j] = depth_[j] >= 0.0f ? std::min(depth_[j], 10.0f) : 0.0f;
        decay_[j] = decay_[j] >= 0.0f ? std::min(decay_[j], 1.0f) : 0.0f;
        lfoLength_[j] = std::int32_t(sampleRate / speed_[j]);
        lfo_[j].changeCapacity(lfoLength_[j]);
        if (modulation_[j] == 0)
            engine::fillWaveTable(engine::kWaveSine, lfo_[j], lfoLength_[j], 0, depthSamples_[j], 0);
        else
            engine::fillWaveTable(engine::kWaveTriangle, lfo_[j], lfoLength_[j],
                                  samples_[j] - 1 - 2 * depthSamples_[j], samples_[j] - 1, 3 * M_PI / 2);
        lfoPos_[j] = 0;
        longest_ = std::max(longest_, samples_[j]);
    }
    float sum = 1.0f;
    for (int j = 0; j < count_; ++j) sum += decay_[j];
    if (outGain_ > 0 && sum * inGain_ > 1.0f / outGain_) inGain_ = (1.0f / outGain_) / sum;
    lineL_.changeCapacity(longest_);
    lineR_.changeCapacity(longest_);
    if (longest_ > 0 && counter_ >= longest_) counter_ = 0;
}

EffectParamValue Chorus::getParam(const char *name) const {
    EffectParamValue v = effectParamZero();
    int k = -1;
    const int which = engine::matchEffectParamName(name, kChorusNames, 9, &k);
    const bool voice = k >= 0 && k < kMaxVoices;
    switch (which) {
    case 0: v.i32param = count_; break;
    case 1: v.fparam = inGain_; break;
    case 2: v.fparam = outGain_; break;
    case 3: if (voice) v.fparam = delay_[k]; break;
    case 4: if (voice) v.fparam = decay_[k]; break;
    case 5: if (voice) v.fparam = speed_[k]; break;
    case 6: if (voice) v.fparam = depth_[k]; break;
    case 7: if (voice) v.i32param = modulation_[k]; break;
    default: break;   // "-t" answers zero
    }
    return v;
}

void Chorus::setParam(const char *name, EffectParamValue value) {
    int k = -1;
    const int which = engine::matchEffectParamName(name, kChorusNames, 9, &k);
    if (which < 0) return;
    const bool voiceOk = k >= 0 && k < count_;
    switch (which) {
    case 0: count_ = std::clamp<std::int32_t>(value.i32param, 0, kMaxVoices); break;
    case 1: inGain_ = value.fparam; break;
    case 2: outGain_ = value.fparam; break;
    case 3: if (voiceOk) delay_[k] = value.fparam; break;
    case 4: if (voiceOk) decay_[k] = value.fparam; break;
    case 5: if (voiceOk) speed_[k] = value.fparam; break;
    case 6: if (voiceOk) depth_[k] = value.fparam; break;
    case 7: if (voiceOk) modulation_[k] = value.i32param; break;
    default: break;   // "-t": recognised, stores nothing
    }
    update();
}

void Chorus::processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                           std::uint32_t frames, int stride) {
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float x[2] = {float(*inL) * (1.0f / 16777216.0f), float(*inR) * (1.0f / 16777216.0f)};
        float out[2] = {x[0] * inGain_, x[1] * inGain_};
        if (longest_ > 0) {   // no voices: the input passes with the gains
            for (int j = 0; j < count_; ++j) {
                const std::int64_t at = (std::int64_t(longest_) + counter_ - lfo_[j][lfoPos_[j]]) % longest_;
                out[0] += lineL_[at] * decay_[j];
                out[1] += lineR_[at] * decay_[j];
            }
            lineL_[counter_] = x[0];
            lineR_[counter_] = x[1];
            counter_ = (counter_ + 1) % longest_;
            for (int j = 0; j < count_; ++j)
                if (lfoLength_[j] > 0) lfoPos_[j] = (lfoPos_[j] + 1) % lfoLength_[j];
        }
        *outL = engine::effectOutputSample(out[0] * outGain_);
        *outR = engine::effectOutputSample(out[1] * outGain_);
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}

void Chorus::processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                         int inStride, int outStride) {
    for (std::uint32_t f = 0; f < frames; ++f) {
        const float x = float(*in) * (1.0f / 16777216.0f);
        float out = x * inGain_;
        if (longest_ > 0) {
            for (int j = 0; j < count_; ++j)
                out += lineL_[(std::int64_t(longest_) + counter_ - lfo_[j][lfoPos_[j]]) % longest_] * decay_[j];
            lineL_[counter_] = x;
            counter_ = (counter_ + 1) % longest_;
            for (int j = 0; j < count_; ++j)
                if (lfoLength_[j] > 0) lfoPos_[j] = (lfoPos_[j] + 1) % lfoLength_[j];
        }
        *outL = *outR = engine::effectOutputSample(out * outGain_);
        in += inStride;
        outL += outStride;
        outR += outStride;
    }
}
