/*
 * Mixes the input with a copy of itself whose delay sweeps up and down under a low-frequency
 * table. setParam() stores a value and update() derives the gains, line length and table from it.
 * Each frame the process methods step position_ back by one, run channel() for one or two
 * channels, then advance lfoPos_. Both channels share these two positions but keep their own line
 * and feedback value.
 */
#include "Flanger.h"

#include "EffectOutput.h"
#include "EffectParamName.h"
#include "WaveTable.h"

#include <algorithm>
#include <cmath>

const char *const Flanger::kName = "flanger";

namespace {
// The position of a name here is the case number in getParam() and setParam(), so the three must
// change together.
const char *const kFlangerNames[] = {"delay", "depth", "regen", "width", "speed", "shape", "phase", "interp"};
}

Flanger::Flanger() = default;

void Flanger::update() {
    delay_ = std::clamp(delay_, 0.0, 30.0);
    depth_ = std::clamp(depth_, 0.0, 10.0);
    // Keeps the feedback factor within 0.95 either way, so that repeats die away instead of
    // growing.
    regen_ = std::clamp(regen_, -95.0, 95.0);
    width_ = std::clamp(width_, 0.0, 100.0);
    speed_ = std::clamp(speed_, 0.1, 10.0);
    shape_ = std::clamp<std::int32_t>(shape_, 0, 1);
    phase_ = std::clamp(phase_, 0.0, 100.0);
    interp_ = std::clamp<std::int32_t>(interp_, 0, 1);

    feedback_ = regen_ / 100.0;
    channelPhase_ = phase_ / 100.0;
    delaySeconds_ = delay_ / 1000.0;
    depthSeconds_ = depth_ / 1000.0;
    const double g = width_ / 100.0;
    inputGain_ = 1.0 / (1.0 + g);
    // Feedback can build the delayed signal up by as much as 1 / (1 - |feedback|) with linear
    // interpolation, and this factor takes that back. Width 100 and regen 50 give gains of 0.5 for
    // the input and 0.25 for the delayed signal.
    delayGain_ = g / (1.0 + g) * (1.0 - std::fabs(feedback_));

    // The two extra slots leave room for the neighbours that interpolation reads past the longest
    // delay. No delay and 2 ms depth at 44100 Hz give 88 + 2 = 90.
    lineLength_ = std::int32_t(unsigned((delaySeconds_ + depthSeconds_) * sampleRate + 0.5) + 2);
    for (auto &l : lines_) l.changeCapacity(lineLength_);
    if (position_ >= lineLength_) position_ = 0;

    // One entry per frame of a full sweep: 44100 Hz at speed 0.5 needs 88200.
    lfoLength_ = std::int32_t(unsigned(sampleRate / speed_));
    lfo_.changeCapacity(lfoLength_);
    // The two sample counts passed are the base delay and the base delay plus depth, 0 and 88 in
    // the 90-slot case.
    engine::fillWaveTable(shape_ == 0 ? engine::kWaveSine : engine::kWaveTriangle, lfo_, lfoLength_,
                          std::floor(sampleRate * delaySeconds_ + 0.5), double(lineLength_ - 2), 3 * M_PI / 2);
    if (lfoPos_ >= lfoLength_) lfoPos_ = 0;
}

EffectParamValue Flanger::getParam(const char *name) const {
    EffectParamValue v = effectParamZero();
    switch (engine::matchEffectParamName(name, kFlangerNames, 8, nullptr)) {
    case 0: v.dparam = delay_; break;
    case 1: v.dparam = depth_; break;
    case 2: v.dparam = regen_; break;
    case 3: v.dparam = width_; break;
    case 4: v.dparam = speed_; break;
    case 5: v.i32param = shape_; break;
    case 6: v.dparam = phase_; break;
    case 7: v.i32param = interp_; break;
    default: break;
    }
    return v;
}

void Flanger::setParam(const char *name, EffectParamValue value) {
    // "shape" and "interp" travel as 32-bit integers and the other settings as doubles, so callers
    // must fill the matching union member.
    switch (engine::matchEffectParamName(name, kFlangerNames, 8, nullptr)) {
    case 0: delay_ = value.dparam; break;
    case 1: depth_ = value.dparam; break;
    case 2: regen_ = value.dparam; break;
    case 3: width_ = value.dparam; break;
    case 4: speed_ = value.dparam; break;
    case 5: shape_ = value.i32param; break;
    case 6: phase_ = value.dparam; break;
    case 7: interp_ = value.i32param; break;
    default: return;
    }
    update();
}

inline double Flanger::channel(int c, double in, std::int32_t position) {
    const std::int32_t len = lineLength_;
    // Channel 0 gets no offset. At phase 25, channel 1 reads a quarter of a sweep ahead, 22050
    // entries in a table of 88200.
    const unsigned offset = unsigned(channelPhase_ * double(c * lfoLength_) + 0.5);
    const double delay = lfoLength_ > 0 ? lfo_[(std::int64_t(lfoPos_) + offset) % lfoLength_] : 0.0;
    const std::int64_t n = std::int64_t(delay);
    const double f = delay - double(n);
    DBuffer<double> &line = lines_[c];
    // Written before the reads below, so a delay of zero returns the current input. The feedback
    // is the delayed value of the previous frame.
    line[position] = in + last_[c] * feedback_;
    // position_ moves backwards, so n slots further on lies the sample from n frames ago.
    const double d0 = line[(position + n) % len];
    const double d1 = line[(position + n + 1) % len];
    double delayed;
    if (interp_ == 0) {
        delayed = d0 + (d1 - d0) * f;
    } else {
        const double d2 = line[(position + n + 2) % len];
        // Fits a parabola through the three samples. For 0, 1 and 4, a is 1 and b is 0, so halfway
        // to the second sample (f = 0.5) the result is 0.25.
        const double a = (d2 - d0) * 0.5 - (d1 - d0);
        const double b = (d1 - d0) * 2.0 - (d2 - d0) * 0.5;
        delayed = d0 + (a * f + b) * f;
    }
    last_[c] = delayed;
    return in * inputGain_ + delayed * delayGain_;
}

void Flanger::processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                            std::uint32_t frames, int stride) {
    // Without a line the wraparound below would divide by zero; the outputs stay as they were.
    if (lineLength_ <= 0) return;
    for (std::uint32_t f = 0; f < frames; ++f) {
        // Both inputs are read before either output is written, which in-place processing needs.
        const double xL = engine::effectInputSample(*inL), xR = engine::effectInputSample(*inR);
        // Adding the length first keeps the index from going negative: in a line of 90 slots, 0 is
        // followed by 89.
        position_ = (position_ + lineLength_ - 1) % lineLength_;
        *outL = engine::effectOutputSample(channel(0, xL, position_));
        *outR = engine::effectOutputSample(channel(1, xR, position_));
        if (lfoLength_ > 0) lfoPos_ = (lfoPos_ + 1) % lfoLength_;
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}

void Flanger::processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                          int inStride, int outStride) {
    // Mono input uses only channel 0, so the second channel's line and feedback value stay as the
    // last stereo pass left them.
    if (lineLength_ <= 0) return;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const double x = engine::effectInputSample(*in);
        position_ = (position_ + lineLength_ - 1) % lineLength_;
        *outL = *outR = engine::effectOutputSample(channel(0, x, position_));
        if (lfoLength_ > 0) lfoPos_ = (lfoPos_ + 1) % lfoLength_;
        in += inStride;
        outL += outStride;
        outR += outStride;
    }
}
