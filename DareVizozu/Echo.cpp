/*
 * Runs an echo whose voices each stay a fixed distance behind the input. setParam() stores one
 * setting and calls update(), which limits the settings, turns delays into sample counts and sizes
 * the two lines. The process methods only run the base class loops, so they depend on update()
 * having run after a change of settings or sampleRate.
 */
#include "Echo.h"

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
    // The ring is as long as the longest delay, so that voice reads the slot at counter_ just
    // before the new input overwrites it; 100 ms at 44100 Hz makes 4410 slots.
    longest_ = longest;
    if (longest_ != before) {
        lineL_.changeCapacity(longest_);
        lineR_.changeCapacity(longest_);
        // A shorter ring could leave the write index past its end.
        if (counter_ >= longest_) counter_ = 0;
    }
    // Runs last because it sums the clamped decays. With one voice of decay 0.5, output gain 0.8
    // and input gain 0.9, 1.5 x 0.9 exceeds 1.25, so inGain_ becomes about 0.833.
    limitInputGain();
}

EffectParamValue Echo::getParam(const char *name) const {
    EffectParamValue v = effectParamZero();
    int k = -1;
    const int which = engine::matchEffectParamName(name, kEchoNames, 5, &k);
    getVoiceParam(which, k, &v);
    return v;
}

void Echo::setParam(const char *name, EffectParamValue value) {
    int k = -1;
    const int which = engine::matchEffectParamName(name, kEchoNames, 5, &k);
    if (which < 0) return;
    // A voice's delay or decay is stored only if its index is below count_, so "count" must be
    // raised before the new voices are set.
    setVoiceParam(which, k, value);
    update();
}

void Echo::processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                         std::uint32_t frames, int stride) {
    runStereo(inL, inR, outL, outR, frames, stride, [this](int j) { return samples_[j]; }, [] {});
}

void Echo::processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                       int inStride, int outStride) {
    runMono(in, outL, outR, frames, inStride, outStride, [this](int j) { return samples_[j]; }, [] {});
}
