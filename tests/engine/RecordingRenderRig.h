#pragma once
// The render path of a recording as the engine wires it, for the real-time test and the render
// benchmark: a graph mic -> mixer -> EQ -> speaker whose accompaniment is read from a pool that
// its writer thread fills (a ramp) and whose voice is written to a pool that its reader thread
// empties (the frames counted). The sound device is whatever the audio session makes.

#include "AudioProcessPool.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AudioGraphEx;

class RecordingRenderRig {
public:
    // Pools of `poolSeconds` each, started, and the graph built (not started).
    explicit RecordingRenderRig(double poolSeconds);
    ~RecordingRenderRig();
    RecordingRenderRig(const RecordingRenderRig &) = delete;
    RecordingRenderRig &operator=(const RecordingRenderRig &) = delete;

    AudioGraphEx &graph() { return *graph_; }
    // Stops the graph, then both pools' threads.
    void stop();
    // Voice frames the reader thread has taken.
    std::uint64_t voiceFrames() const { return voiceFrames_.load(); }

private:
    static int accompaniment(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *, std::uint32_t bus,
                             std::uint32_t frames, media::AudioBufferList *io);
    static int voice(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                     media::AudioBufferList *io);

    AudioProcessPool preview_;
    AudioProcessPool record_;
    std::atomic<std::uint64_t> voiceFrames_{0};
    std::uint64_t next_ = 0;
    std::unique_ptr<AudioGraphEx> graph_;
    bool stopped_ = false;
};
