/*
 * A stereo reverb effect whose parameters are reached by name and whose samples pass through the
 * two process calls. Left and right have separate comb and allpass arrays, and each filter keeps
 * its place in its delay line between calls, so a block's output depends on the blocks before it
 * and they must be fed in order.
 */
#pragma once
// Freeverb in 8.24 fixed point: eight lowpass-feedback combs and four allpasses per channel,
// with Freeverb's delay lengths at every sample rate. All delay memory lives in the object.

#include "CPP_Effect.h"

#include <cstdint>

class Reverb : public CPP_Effect {
public:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;
    static const char *const kName;   // "reverb"

    Reverb();

    void processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                       std::uint32_t frames, int stride) override;
    void processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                     int inStride, int outStride) override;
    void update() override;
    void reset() override;
    EffectParamValue getParam(const char *name) const override;
    void setParam(const char *name, EffectParamValue value) override;
    const char *className() const override { return kName; }
    std::unique_ptr<CPP_Effect> clone() const override;
    bool adoptSettings(const CPP_Effect &other) override;

    // Stored (scaled) 8.24 values, for inspection.
    std::int32_t storedRoomSize() const { return roomSize_; }
    std::int32_t storedWet() const { return wet_; }
    std::int32_t storedDry() const { return dry_; }
    std::int32_t storedDamp() const { return damp_; }
    std::int32_t storedWidth() const { return width_; }
    std::int32_t wet1() const { return wet1_; }
    std::int32_t wet2() const { return wet2_; }
    float mode() const { return mode_; }

    // (a * b + 2^23) >> 24 on a 64-bit intermediate.
    static std::int32_t mul(std::int32_t a, std::int32_t b) {
        // Rounds to nearest, with ties going up: 2^23 times 1 gives 1, but 2^23 times -1 gives 0.
        // 0.5 x 0.5 is 2^23 x 2^23 = 2^46, which shifts down to 2^22, or 0.25. Nothing saturates:
        // a product outside the 8.24 range of -128 to just under 128 does not fit the cast.
        return std::int32_t((std::int64_t(a) * std::int64_t(b) + (std::int64_t(1) << 23)) >> 24);
    }

private:
    struct Comb {
        std::int32_t feedback = 0, store = 0, damp1 = 0, damp2 = 0;
        std::int32_t *line = nullptr;
        int length = 0, index = 0;
    };
    struct Allpass {
        std::int32_t feedback = 0;
        std::int32_t *line = nullptr;
        int length = 0, index = 0;
    };
    void wire();
    std::int32_t runChannel(Comb *combs, Allpass *allpasses, std::int32_t input);

    // 0.015 in 8.24: 0.015 x 2^24 = 251658.24, with the fraction dropped.
    std::int32_t gain_ = 251658;
    std::int32_t roomSize_ = 0, roomSizeEffective_ = 0;
    std::int32_t damp_ = 0, dampEffective_ = 0;
    std::int32_t wet_ = 0, wet1_ = 0, wet2_ = 0;
    std::int32_t dry_ = 0;
    std::int32_t width_ = 0;
    float mode_ = 0;
    Comb combL_[kCombs], combR_[kCombs];
    Allpass allpassL_[kAllpasses], allpassR_[kAllpasses];
    // The filters reach their delay memory through raw pointers, so a plain memberwise copy would
    // leave the copy's lines aimed at the source object.
    std::int32_t memory_[25450];
};
