/*
 * Turns settings given by name into delay lengths and modulation tables, which the sample loops of
 * DelayVoices then read. Each recognised setParam ends in update, which bounds the settings,
 * refills the tables and sizes both delay lines. Processing only looks up lfo_ at lfoPos_ and
 * steps that position. Update allocates, so it belongs on the control side and has to run before
 * the tables hold anything useful.
 */
#include "Chorus.h"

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
// The position in this list is the case number in getParam and setParam (5 is speed, 7 is "-s"),
// and the 9 passed to the matcher is its length; change them together.
const char *const kChorusNames[] = {"count", "in_gain", "out_gain", "delay", "decay", "speed", "depth", "-s", "-t"};
}

Chorus::Chorus() {
    count_ = 2;
    delay_[0] = 100;
    delay_[1] = 200;
    decay_[0] = 0.4f;
    decay_[1] = 0.2f;
}

void Chorus::update() {
    outGain_ = std::clamp(outGain_, 0.0f, 1.0f);
    inGain_ = std::clamp(inGain_, 0.0f, 1.0f);
    for (int j = 0; j < count_; ++j) {
        // From the settings as set (a default of 200 ms counts once at its full length), but a
        // negative, huge or NaN setting is first brought into 0..1000 ms (delay) and 0..100 ms
        // (depth): no undefined conversion, no giant delay line.
        const double delayMs = boundedMs(delay_[j], 1000.0), depthMs = boundedMs(depth_[j], 100.0);
        // Taken before delay_ is clamped below, so the order matters: at 44100 Hz the default
        // voice 1 first gets 200.3 ms, 8833 samples; delay_ then drops to 100 and the next update
        // gives 4423.
        samples_[j] = std::int32_t((delayMs + depthMs) * sampleRate / 1000.0);
        depthSamples_[j] = std::int32_t(depthMs * sampleRate / 1000.0);
        delay_[j] = delay_[j] >= 20.0f ? std::min(delay_[j], 100.0f) : 20.0f;
        // The negated test also catches NaN, so the division for lfoLength_ never sees a speed
        // below 0.1.
        if (!(double(speed_[j]) >= 0.1)) speed_[j] = 0.1f;
        if (double(speed_[j]) > 5.0) speed_[j] = 5.0f;
        depth_[j] = depth_[j] >= 0.0f ? std::min(depth_[j], 10.0f) : 0.0f;
        decay_[j] = decay_[j] >= 0.0f ? std::min(decay_[j], 1.0f) : 0.0f;
        // One entry per frame of a cycle: 44100 / 0.5 Hz gives 88200.
        lfoLength_[j] = std::int32_t(sampleRate / speed_[j]);
        lfo_[j].changeCapacity(lfoLength_[j]);
        if (modulation_[j] == 0)
            engine::fillWaveTable(engine::kWaveSine, lfo_[j], lfoLength_[j], 0, depthSamples_[j], 0);
        else
            engine::fillWaveTable(engine::kWaveTriangle, lfo_[j], lfoLength_[j],
                                  samples_[j] - 1 - 2 * depthSamples_[j], samples_[j] - 1, 3 * M_PI / 2);
        lfoPos_[j] = 0;
        // This maximum only grows, so shortening a delay does not shrink the lines.
        longest_ = std::max(longest_, samples_[j]);
    }
    limitInputGain();
    lineL_.changeCapacity(longest_);
    lineR_.changeCapacity(longest_);
    if (longest_ > 0 && counter_ >= longest_) counter_ = 0;
}

EffectParamValue Chorus::getParam(const char *name) const {
    EffectParamValue v = effectParamZero();
    int k = -1;
    const int which = engine::matchEffectParamName(name, kChorusNames, 9, &k);
    if (getVoiceParam(which, k, &v)) return v;
    const bool voice = k >= 0 && k < kMaxVoices;
    switch (which) {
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
    // Writing needs a voice below count_, so raise the count first; getParam reads any slot below
    // kMaxVoices.
    const bool voiceOk = k >= 0 && k < count_;
    if (!setVoiceParam(which, k, value)) {
        switch (which) {
        case 5: if (voiceOk) speed_[k] = value.fparam; break;
        case 6: if (voiceOk) depth_[k] = value.fparam; break;
        case 7: if (voiceOk) modulation_[k] = value.i32param; break;
        default: break;   // "-t": recognised, stores nothing
        }
    }
    update();
}

void Chorus::advanceLfos() {
    // The length test prevents a modulo by zero before the first update.
    for (int j = 0; j < count_; ++j)
        if (lfoLength_[j] > 0) lfoPos_[j] = (lfoPos_[j] + 1) % lfoLength_[j];
}

void Chorus::processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                           std::uint32_t frames, int stride) {
    runStereo(inL, inR, outL, outR, frames, stride, [this](int j) { return lfo_[j][lfoPos_[j]]; },
              [this] { advanceLfos(); });
}

void Chorus::processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                         int inStride, int outStride) {
    runMono(in, outL, outR, frames, inStride, outStride, [this](int j) { return lfo_[j][lfoPos_[j]]; },
            [this] { advanceLfos(); });
}
