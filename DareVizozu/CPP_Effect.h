#pragma once
// A voice-effect processor on the engine's 8.24 samples. processStereo/processMono run on the
// render thread: they allocate nothing, lock nothing and never wait. Settings change through
// setParam (which runs update) on a copy owned by the control side; the wrapper (Effect)
// publishes copies to the render side, so update may allocate.

#include "EffectParamValue.h"

#include <cstdint>
#include <memory>

class CPP_Effect {
public:
    virtual ~CPP_Effect() = default;

    virtual void processStereo(const std::int32_t *inL, const std::int32_t *inR, std::int32_t *outL,
                               std::int32_t *outR, std::uint32_t frames, int stride) = 0;
    virtual void processMono(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames,
                             int inStride, int outStride) = 0;
    virtual void update() = 0;
    virtual void reset() {}
    virtual EffectParamValue getParam(const char *name) const = 0;
    virtual void setParam(const char *name, EffectParamValue value) = 0;
    virtual const char *className() const = 0;

    // A full copy (settings and memory), made off the render thread.
    virtual std::unique_ptr<CPP_Effect> clone() const = 0;
    // Takes over the settings of another processor of the same kind without allocating (so it
    // may run on the render thread) and keeps its own memory; false when that is not possible.
    virtual bool adoptSettings(const CPP_Effect &) { return false; }

    double sampleRate = 44100;
};
