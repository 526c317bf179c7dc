#pragma once
// The arguments of one render call, handed to a target object's selector. A RenderParam made
// by the thread-driven root owns its time stamp and buffers; one wrapping a render callback's
// arguments owns nothing.

#include "AudioTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class RenderParam {
public:
    // Wraps a call's arguments (owns nothing).
    RenderParam(std::uint32_t *actionFlags, const media::AudioTimeStamp *timeStamp, std::uint32_t busNumber,
                std::uint32_t numberFrames, media::AudioBufferList *data);
    // Owning: `frames` frames in `format` (one zeroed buffer per channel), time stamp zeroed
    // with only the sample time valid, no action flags.
    RenderParam(std::uint32_t frames, const media::AudioStreamFormat &format);
    RenderParam(const RenderParam &) = delete;
    RenderParam &operator=(const RenderParam &) = delete;

    std::uint32_t *actionFlags;
    const media::AudioTimeStamp *timeStamp;
    std::uint32_t busNumber;
    std::uint32_t numberFrames;
    media::AudioBufferList *data;
    bool isAlloc;

    // Owning records only.
    media::AudioTimeStamp &ownTimeStamp() { return ownStamp_; }
    std::string description() const;

private:
    std::uint32_t ownFlags_ = 0;
    media::AudioTimeStamp ownStamp_;
    media::AudioBufferList ownList_;
    std::vector<std::uint8_t> storage_;
};

// A target of selector callbacks: a selector receives the call's RenderParam and answers a
// text; "ERROR" fails the render (-19), "DONE" ends a thread-driven loop (-96).
class RenderTarget {
public:
    virtual ~RenderTarget() = default;
};
using RenderSelector = const char *(RenderTarget::*)(RenderParam *param);
