#pragma once
// N-band peaking equaliser on 32-bit float non-interleaved audio (up to 16 bands; 10 by
// default at 32 Hz .. 16 kHz, one octave wide). Each band has a frequency, a gain in dB, a
// bandwidth in octaves and a bypass switch; a global gain in dB follows. A band at 0 dB is
// skipped, so a flat equaliser passes its input unchanged. Parameters may be set from any
// thread while rendering: the render thread picks the change up at the start of its next slice.

#include "AudioUnit.h"

namespace media {

class EqualizerUnit : public AudioUnit {
public:
    static constexpr std::uint32_t kMaxBands = 16;
    // Parameter ids: global gain; per band: id + band index.
    enum Parameter : std::uint32_t {
        kGlobalGain = 0,
        kBypassBand = 1000,
        kFrequency = 3000,
        kGain = 4000,
        kBandwidth = 5000,
    };

    EqualizerUnit();
    AudioUnitKind kind() const override { return kUnitEqualizer; }
    int getPropertyInfo(std::uint32_t id, AudioScope scope, std::uint32_t element, std::uint32_t *size,
                        bool *writable) const override;
    int getProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, void *data,
                    std::uint32_t *size) const override;
    int setProperty(std::uint32_t id, AudioScope scope, std::uint32_t element, const void *data,
                    std::uint32_t size) override;
    int getParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float *value) const override;
    int setParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float value) override;

protected:
    bool acceptsFormat(AudioScope, std::uint32_t, const AudioStreamFormat &f) const override;
    int doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
                 std::uint32_t frames, AudioBufferList *io) override;

private:
    struct BandParams {
        std::atomic<float> frequency{1000};
        std::atomic<float> gain{0};
        std::atomic<float> bandwidth{1};
        std::atomic<bool> bypass{false};
    };
    struct BandState {
        bool active = false;
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1[2] = {0, 0}, z2[2] = {0, 0};
    };
    void updateCoefficients();

    BandParams params_[kMaxBands];
    std::atomic<std::uint32_t> numBands_{10};
    std::atomic<bool> bypass_{false};
    std::atomic<float> globalGain_{0};
    std::atomic<std::uint32_t> version_{1};
    std::uint32_t seenVersion_ = 0;       // render thread only
    BandState state_[kMaxBands];          // render thread only
    double globalLinear_ = 1.0;           // render thread only
};

}  // namespace media
