#pragma once
// Multichannel mixer in the engine's 8.24 format: any number of inputs, each with a volume and
// an enable switch, summed into one output with an output volume. An input whose source fails
// (for example a bus that has ended) counts as silence, so one finished input never stops the
// others. Volumes may change from any thread while rendering.

#include "AudioUnit.h"

#include <memory>

namespace media {

class MixerUnit : public AudioUnit {
public:
    enum Parameter : std::uint32_t { kVolume = 0, kEnable = 1 };
    static constexpr std::uint32_t kMaxInputs = 64;

    MixerUnit();
    AudioUnitKind kind() const override { return kUnitMixer; }
    int getParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float *value) const override;
    int setParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float value) override;

protected:
    bool elementCountWritable(AudioScope scope) const override { return scope == kScopeInput; }
    bool acceptsFormat(AudioScope, std::uint32_t, const AudioStreamFormat &f) const override;
    int doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t outputElement,
                 std::uint32_t frames, AudioBufferList *io) override;
    int onInitialize() override;

private:
    std::unique_ptr<std::atomic<float>[]> volume_;
    std::unique_ptr<std::atomic<bool>[]> enabled_;
    std::atomic<float> outputVolume_{1.0f};
    std::vector<std::int64_t> accumulator_;   // 2 x maxFrames
};

}  // namespace media
