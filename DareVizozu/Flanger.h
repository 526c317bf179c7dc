/*
 * Declares a delay effect for two channels that keeps settings, derived values and running state
 * in one object. Settings go in and out by name, audio through the two process calls. NamedEffect
 * supplies clone(), which runs the copy constructor on the whole object, so each member has to
 * copy correctly by itself: a pointer into the object would still aim at the original.
 */
#pragma once
// Flanger: a short delay swept by a sine or triangle table, with feedback and linear or
// quadratic interpolation, computed in double precision on 8.24 samples.

#include "DBuffer.h"
#include "NamedEffect.h"

#include <cstdint>

class Flanger : public NamedEffect<Flanger> {
public:
    static const char *const kName;   // "flanger"

    Flanger();
    void processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                       std::uint32_t frames, int stride) override;
    void processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                     int inStride, int outStride) override;
    void update() override;
    EffectParamValue getParam(const char *name) const override;
    void setParam(const char *name, EffectParamValue value) override;

    double inputGain() const { return inputGain_; }
    double delayGain() const { return delayGain_; }
    std::int32_t lineLength() const { return lineLength_; }

private:
    // The line position comes in by value, so a call cannot move it for the caller.
    double channel(int c, double in, std::int32_t position);

    double delay_ = 10, depth_ = 2, regen_ = 0, width_ = 71, speed_ = 0.5;
    std::int32_t shape_ = 0;
    double phase_ = 20;
    std::int32_t interp_ = 0;
    DBuffer<double> lines_[2];
    std::int32_t lineLength_ = 0;
    std::int32_t position_ = 0;
    double last_[2] = {0, 0};
    DBuffer<float> lfo_;
    std::int32_t lfoLength_ = 0;
    std::int32_t lfoPos_ = 0;
    double delaySeconds_ = 0, depthSeconds_ = 0, feedback_ = 0, delayGain_ = 0, inputGain_ = 0, channelPhase_ = 0;
};
