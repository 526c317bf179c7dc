/*
 * Computes a reverb in 8.24 fixed point: each channel's input feeds a bank of parallel combs,
 * whose sum then passes through allpasses in series. Settings are stored already scaled, and
 * update() turns them into the gains and comb coefficients the audio loops read, so a changed
 * setting has no effect until it runs. All filters keep their delay lines in the one array
 * memory_, which wire() divides up and clone() must point them at again. The process calls advance
 * that shared state, so blocks have to arrive in order.
 */
#include "Reverb.h"

#include <cstring>

const char *const Reverb::kName = "reverb";

namespace {

constexpr int kCombLength[Reverb::kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllpassLength[Reverb::kAllpasses] = {556, 441, 341, 225};
// Each right line is this many samples longer than its left partner, so equal input still gives
// different echoes on the two sides: the first comb has 1116 samples left and 1139 right.
constexpr int kStereoSpread = 23;
constexpr std::int32_t kOne = 0x1000000;
constexpr std::int32_t kInputGain = 251658;   // 0.015

// A setting scaled in single precision, then to 8.24 with rounding half up, truncated.
std::int32_t toFixed(float scaled) { return std::int32_t(double(scaled) * 16777216.0 + 0.5); }
double fromFixed(std::int32_t v) { return double(v) / 16777216.0; }

}  // namespace

Reverb::Reverb() {
    wire();
    // Set only here, to 0.5; update() changes the combs alone.
    for (auto *bank : {allpassL_, allpassR_})
        for (int i = 0; i < kAllpasses; ++i) bank[i].feedback = 0x800000;
    wet_ = kOne;
    // The same scaling as setParam("roomsize") with 0.5, about 0.84. The full wet_ above reads
    // back through getParam() as one third.
    roomSize_ = toFixed(0.5f * 0.28f + 0.7f);
    dry_ = 0;
    damp_ = toFixed(0.5f * 0.4f);
    width_ = kOne;
    mode_ = 0;
    update();
    reset();
}

// Delay memory in the order left comb 1, right comb 1, ..., left allpass 1, right allpass 1, ...
void Reverb::wire() {
    // The lines lie end to end without gaps, so memory_ must hold the sum of all lengths, 25450
    // samples with the tables above. A longer line in a table needs a larger array.
    std::int32_t *p = memory_;
    for (int i = 0; i < kCombs; ++i) {
        combL_[i].line = p;
        combL_[i].length = kCombLength[i];
        p += kCombLength[i];
        combR_[i].line = p;
        combR_[i].length = kCombLength[i] + kStereoSpread;
        p += kCombLength[i] + kStereoSpread;
    }
    for (int i = 0; i < kAllpasses; ++i) {
        allpassL_[i].line = p;
        allpassL_[i].length = kAllpassLength[i];
        p += kAllpassLength[i];
        allpassR_[i].line = p;
        allpassR_[i].length = kAllpassLength[i] + kStereoSpread;
        p += kAllpassLength[i] + kStereoSpread;
    }
}

// Replaces the plain copy of NamedEffect, after which both objects would write into the original's
// delay memory. The samples are copied too, so the clone carries on with the same tail.
std::unique_ptr<CPP_Effect> Reverb::clone() const {
    auto copy = std::make_unique<Reverb>(*this);
    // The filters point into this object's memory: move them to the copy's.
    Reverb *r = copy.get();
    for (int i = 0; i < kCombs; ++i) {
        // Keeps each line's offset and changes only its base: the first right comb starts 1116
        // samples into either array.
        r->combL_[i].line = r->memory_ + (combL_[i].line - memory_);
        r->combR_[i].line = r->memory_ + (combR_[i].line - memory_);
    }
    for (int i = 0; i < kAllpasses; ++i) {
        r->allpassL_[i].line = r->memory_ + (allpassL_[i].line - memory_);
        r->allpassR_[i].line = r->memory_ + (allpassR_[i].line - memory_);
    }
    return copy;
}

// Takes over the settings but not the delay memory, so this object's own tail goes on. Another
// kind of effect answers false and changes nothing.
bool Reverb::adoptSettings(const CPP_Effect &other) {
    const auto *o = dynamic_cast<const Reverb *>(&other);
    if (!o) return false;
    roomSize_ = o->roomSize_;
    damp_ = o->damp_;
    wet_ = o->wet_;
    dry_ = o->dry_;
    width_ = o->width_;
    mode_ = o->mode_;
    sampleRate = o->sampleRate;
    update();
    return true;
}

void Reverb::update() {
    // Splits the wet level between a channel's own reverb and the opposite one. Width 1 gives all
    // and nothing, width 0.5 gives 0.75 and 0.25, and width 0 gives half each, which is mono.
    wet1_ = mul(wet_, (width_ >> 1) + 0x800000);
    wet2_ = mul(wet_, (kOne - width_) >> 1);
    if (mode_ >= 0.5f) {
        // Freeze: with full feedback, no damping and no input, each comb writes back what it read
        // and the tail is held. roomSize_ and damp_ stay untouched, so leaving this mode restores
        // them.
        roomSizeEffective_ = kOne;
        dampEffective_ = 0;
        gain_ = 0;
    } else {
        roomSizeEffective_ = roomSize_;
        dampEffective_ = damp_;
        gain_ = kInputGain;
    }
    for (auto *bank : {combL_, combR_})
        for (int i = 0; i < kCombs; ++i) {
            bank[i].feedback = roomSizeEffective_;
            bank[i].damp1 = dampEffective_;
            bank[i].damp2 = kOne - dampEffective_;
        }
}

void Reverb::reset() {
    // A frozen tail has no input to rebuild it, so it is kept.
    if (mode_ >= 0.5f) return;
    std::memset(memory_, 0, sizeof memory_);
}

EffectParamValue Reverb::getParam(const char *name) const {
    // Undoes the scaling of setParam(). A null or unknown name answers the zero value, and mode
    // reads as 0 or 1 whatever number was set.
    EffectParamValue v = effectParamZero();
    if (!name) return v;
    if (!std::strcmp(name, "wet")) v.fparam = float(fromFixed(wet_) / 3.0);
    else if (!std::strcmp(name, "dry")) v.fparam = float(fromFixed(dry_) * 0.5);
    else if (!std::strcmp(name, "roomsize")) v.fparam = float((fromFixed(roomSize_) - double(0.7f)) / double(0.28f));
    else if (!std::strcmp(name, "damp")) v.fparam = float(fromFixed(damp_) / double(0.4f));
    else if (!std::strcmp(name, "width")) v.fparam = float(fromFixed(width_));
    else if (!std::strcmp(name, "mode")) v.fparam = mode_ >= 0.5f ? 1.0f : 0.0f;
    return v;
}

// Stores the scaled setting, then recomputes what depends on it. A damp of 0.5, for example, is
// kept as 0.2.
void Reverb::setParam(const char *name, EffectParamValue value) {
    if (!name) return;
    const float x = value.fparam;
    if (!std::strcmp(name, "wet")) wet_ = toFixed(x * 3.0f);
    else if (!std::strcmp(name, "dry")) dry_ = toFixed(x + x);
    else if (!std::strcmp(name, "roomsize")) roomSize_ = toFixed(x * 0.28f + 0.7f);
    else if (!std::strcmp(name, "damp")) damp_ = toFixed(x * 0.4f);
    else if (!std::strcmp(name, "width")) width_ = toFixed(x);
    else if (!std::strcmp(name, "mode")) mode_ = x;
    else return;   // unknown: nothing changes, no update
    update();
}

inline std::int32_t Reverb::runChannel(Comb *combs, Allpass *allpasses, std::int32_t input) {
    std::int32_t acc = 0;
    for (int i = 0; i < kCombs; ++i) {
        Comb &c = combs[i];
        // The slot holds the value written one full line length ago; it must be read before the
        // new one replaces it.
        std::int32_t y = c.line[c.index];
        acc += y;
        // A one-pole low-pass inside the loop, so highs fade faster than lows: with damp_ at 0.2,
        // the store becomes 0.8 of the new value plus 0.2 of the old one.
        c.store = mul(y, c.damp2) + mul(c.store, c.damp1);
        c.line[c.index] = mul(c.store, c.feedback) + input;
        if (++c.index >= c.length) c.index = 0;
    }
    for (int i = 0; i < kAllpasses; ++i) {
        Allpass &a = allpasses[i];
        std::int32_t b = a.line[a.index];
        // Uses acc before the next line changes it. With an empty line, an input of 100 comes out
        // as -100 at once; one length later it returns as 100 and leaves 50 in the line for the
        // next round.
        a.line[a.index] = mul(b, a.feedback) + acc;
        acc = b - acc;
        if (++a.index >= a.length) a.index = 0;
    }
    return acc;
}

void Reverb::processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                           std::uint32_t frames, int stride) {
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::int32_t xL = *inL, xR = *inR;   // read both before writing (in place)
        const std::int32_t gL = mul(xL, gain_), gR = mul(xR, gain_);
        // The comb pairs run left then right per pair; the channels do not share state, so the
        // order across channels does not change the result.
        const std::int32_t accL = runChannel(combL_, allpassL_, gL);
        // Both channels finish before either output is written, because each output mixes the two.
        const std::int32_t accR = runChannel(combR_, allpassR_, gR);
        *outL = mul(accL, wet1_) + mul(accR, wet2_) + mul(xL, dry_);
        *outR = mul(accR, wet1_) + mul(accL, wet2_) + mul(xR, dry_);
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}

void Reverb::processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                         int inStride, int outStride) {
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::int32_t x = *in;
        const std::int32_t g = mul(x, gain_);
        // Both sides get the same input, so only the unequal line lengths set them apart. Strides
        // count samples: an interleaved stereo output takes an outStride of 2.
        const std::int32_t accL = runChannel(combL_, allpassL_, g);
        const std::int32_t accR = runChannel(combR_, allpassR_, g);
        *outL = mul(accL, wet1_) + mul(accR, wet2_) + mul(x, dry_);
        *outR = mul(accR, wet1_) + mul(accL, wet2_) + mul(x, dry_);
        in += inStride;
        outL += outStride;
        outR += outStride;
    }
}
