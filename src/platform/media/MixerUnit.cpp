/*
 * Mixes 32-bit integer PCM by adding the audible inputs into 64-bit accumulators, then scaling and
 * clamping the totals into the output buffers. onInitialize() sizes the accumulators from
 * maxFrames_, so it must run before doRender(). Volumes and switches are atomics, so
 * setParameter() can change them without a lock while doRender() reads each one once per call.
 */
#include "MixerUnit.h"

#include <cmath>
#include <cstring>

namespace media {

// Slots for all kMaxInputs inputs exist from the start, so the arrays are not reallocated when the
// input count changes, and an untouched input plays enabled at volume 1.
MixerUnit::MixerUnit()
    : AudioUnit(1, 1), volume_(new std::atomic<float>[kMaxInputs]), enabled_(new std::atomic<bool>[kMaxInputs]) {
    for (std::uint32_t i = 0; i < kMaxInputs; ++i) {
        volume_[i].store(1.0f);
        enabled_[i].store(true);
    }
}

// doRender() casts buffers straight to int32 and keeps two accumulator planes, so float,
// interleaved or more than two-channel formats must be refused here.
bool MixerUnit::acceptsFormat(AudioScope, std::uint32_t, const AudioStreamFormat &f) const {
    return f.formatId == kFormatLinearPCM && !f.isFloat() && f.bitsPerChannel == 32 && f.isNonInterleaved() &&
           f.channelsPerFrame >= 1 && f.channelsPerFrame <= 2;
}

int MixerUnit::onInitialize() {
    if (inputs_.size() > kMaxInputs) return kAudioParamErr;
    accumulator_.assign(std::size_t(maxFrames_) * 2, 0);
    return kAudioNoErr;
}

int MixerUnit::getParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float *value) const {
    if (!value) return kAudioParamErr;
    if (scope == kScopeInput) {
        if (element >= inputs_.size()) return kAudioUnitInvalidElement;
        if (id == kVolume) *value = volume_[element].load();
        else if (id == kEnable) *value = enabled_[element].load() ? 1.0f : 0.0f;
        else return kAudioUnitInvalidParameter;
        return kAudioNoErr;
    }
    if (scope == kScopeOutput && id == kVolume) {
        if (element != 0) return kAudioUnitInvalidElement;
        *value = outputVolume_.load();
        return kAudioNoErr;
    }
    return kAudioUnitInvalidParameter;
}

int MixerUnit::setParameter(std::uint32_t id, AudioScope scope, std::uint32_t element, float value) {
    if (scope == kScopeInput) {
        // The element must be an existing input and also lie inside the fixed 64-slot arrays.
        if (element >= inputs_.size() || element >= kMaxInputs) return kAudioUnitInvalidElement;
        if (id == kVolume) volume_[element].store(value);
        else if (id == kEnable) enabled_[element].store(value != 0.0f);
        else return kAudioUnitInvalidParameter;
        return kAudioNoErr;
    }
    if (scope == kScopeOutput && id == kVolume) {
        if (element != 0) return kAudioUnitInvalidElement;
        outputVolume_.store(value);
        return kAudioNoErr;
    }
    return kAudioUnitInvalidParameter;
}

int MixerUnit::doRender(std::uint32_t *actionFlags, const AudioTimeStamp *timeStamp, std::uint32_t,
                        std::uint32_t frames, AudioBufferList *io) {
    const std::uint32_t outChannels = io->numberBuffers;
    // One block holds both planes: channel 0 at the start, channel 1 maxFrames_ entries further
    // on.
    std::int64_t *acc[2] = {accumulator_.data(), accumulator_.data() + maxFrames_};
    std::memset(accumulator_.data(), 0, sizeof(std::int64_t) * maxFrames_ * 2);
    bool anySound = false;
    for (std::uint32_t i = 0; i < inputs_.size(); ++i) {
        // A disabled input is skipped before the pull, so its source is not asked for data in this
        // call.
        if (!enabled_[i].load(std::memory_order_relaxed)) continue;
        std::uint32_t flags = 0;
        int err = pullInput(i, &flags, timeStamp, frames);
        if (err != kAudioNoErr) continue;   // a failed input is silence
        if (flags & kRenderOutputIsSilence) continue;
        anySound = true;
        const AudioBufferList &l = inputs_[i].scratchList;
        float v = volume_[i].load(std::memory_order_relaxed);
        for (std::uint32_t c = 0; c < outChannels && c < 2; ++c) {
            // A mono input has no second buffer, so its only one feeds both output channels.
            const auto *src = static_cast<const std::int32_t *>(l.buffers[c < l.numberBuffers ? c : 0].data);
            std::int64_t *dst = acc[c];
            if (v == 1.0f) {
                for (std::uint32_t f = 0; f < frames; ++f) dst[f] += src[f];
            } else {
                for (std::uint32_t f = 0; f < frames; ++f) dst[f] += std::llrint(double(src[f]) * v);
            }
        }
    }
    float ov = outputVolume_.load(std::memory_order_relaxed);
    for (std::uint32_t c = 0; c < outChannels && c < 2; ++c) {
        auto *dst = static_cast<std::int32_t *>(io->buffers[c].data);
        for (std::uint32_t f = 0; f < frames; ++f) {
            std::int64_t s = acc[c][f];
            // The output volume is applied to the 64-bit sum before clamping, so a loud mix can be
            // turned down without clipping: two samples of 2,000,000,000 sum to 4,000,000,000, and
            // at volume 0.5 give 2,000,000,000, which fits; at volume 1 the result is held at
            // 2,147,483,647.
            if (ov != 1.0f) s = std::llrint(double(s) * ov);
            if (s > INT32_MAX) s = INT32_MAX;
            if (s < INT32_MIN) s = INT32_MIN;
            dst[f] = std::int32_t(s);
        }
        io->buffers[c].dataByteSize = frames * 4;
    }
    // The flag is set or cleared explicitly, so a value left by the caller does not survive.
    if (!anySound) *actionFlags |= kRenderOutputIsSilence;
    else *actionFlags &= ~kRenderOutputIsSilence;
    return kAudioNoErr;
}

}  // namespace media
