#pragma once
// A voice effect by name ("reverb", "echo", "chorus", "flanger") around one processor.
//
// Two copies of the processor exist: the control side's, which takes every setting (and may
// allocate when it recomputes), and the render side's, which alone runs process(). A change
// is published as a fresh copy through an atomic pointer; the render thread picks it up at the
// start of its next block, either adopting the settings into its own processor (the reverb:
// its memory and tail survive) or installing the copy whole (the others). The render side
// never locks, allocates or frees: what it replaces goes to a retire list that the control side
// empties. Processors are freed with the wrapper, which its owners drop only when no render
// pass can be inside it.

#include "EffectParam.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CPP_Effect;

class Effect {
public:
    Effect();
    ~Effect();
    Effect(const Effect &) = delete;
    Effect &operator=(const Effect &) = delete;

    static std::vector<std::string> getAllEffectNames();
    // Exact, case-sensitive match; an unknown name gives a wrapper without a processor.
    static std::shared_ptr<Effect> createWithEffectName(const std::string &name, double frameRate);

    // Render thread. In place is allowed (inputs and outputs the same arrays).
    void process(std::int32_t *inL, std::int32_t *inR, std::int32_t *outL, std::int32_t *outR,
                 std::uint32_t frames);
    void process(const std::int32_t *in, std::int32_t *outL, std::int32_t *outR, std::uint32_t frames);

    // Control side (any thread but the render thread).
    void update();
    void reset();
    EffectParam getParam(const std::string &name) const;
    void setParam(const std::string &name, const EffectParam *param);   // null sends eight zero bytes
    // A dictionary of settings, applied in the given order, then one more update.
    void setParam(const std::vector<std::pair<std::string, EffectParam>> &params);
    std::string getClassName() const;
    bool hasProcessor() const;
    void setEffect(std::unique_ptr<CPP_Effect> processor);
    // The control side's processor (settings), for inspection.
    const CPP_Effect *effect() const { return settings_.get(); }

private:
    void publishSettingsLocked();
    void collectLocked();
    void retire(CPP_Effect *old);
    void pickUp();

    mutable std::mutex controlLock_;   // control callers only; the render side never takes it
    std::unique_ptr<CPP_Effect> settings_;
    CPP_Effect *active_ = nullptr;                    // owned by the render side
    std::atomic<CPP_Effect *> pendingProcessor_{nullptr};
    std::atomic<CPP_Effect *> pendingSettings_{nullptr};
    std::atomic<bool> resetRequested_{false};
    static constexpr int kRetireSlots = 8;
    std::atomic<CPP_Effect *> retired_[kRetireSlots] = {};
};
