#pragma once
// A full-duplex sound device: one callback per buffer on the device's own thread (the render
// thread), with the captured frames and room for the frames to play, both interleaved float in
// -1..1. The callback must not lock, allocate or wait.

#include <cstdint>
#include <string>

namespace media {

struct SoundDeviceConfig {
    double sampleRate = 44100;
    std::uint32_t framesPerBuffer = 256;
    int inputChannels = 2;    // 0: output only
    int outputChannels = 2;   // 0: input only
};

// How far the device's streams lie from the moment a frame is heard or captured, in seconds:
// a frame written for the speaker is heard `output` later, a frame handed to the callback was
// captured `input` earlier. `known` is false when the device has no figure of its own.
struct SoundDeviceLatency {
    double input = 0;
    double output = 0;
    bool known = false;
    double roundTrip() const { return input + output; }
};

// input: frames x inputChannels (null when there is no input); output: frames x outputChannels.
using SoundDeviceCallback = void (*)(void *ref, const float *input, float *output, std::uint32_t frames);

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Opens the device; answers 0 or an error code (kAudioDeviceUnavailable and the like), with
    // a readable reason in lastError().
    virtual int open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) = 0;
    virtual int start() = 0;
    virtual int stop() = 0;     // returns once no callback runs any more
    virtual void close() = 0;
    virtual bool isRunning() const = 0;
    virtual std::string name() const = 0;
    virtual SoundDeviceConfig config() const = 0;   // what was actually opened
    virtual std::string lastError() const = 0;
    // Valid once open() succeeded; a device without figures of its own answers unknown.
    virtual SoundDeviceLatency latency() const { return {}; }
    // A sound card plays a gap when a buffer comes late; a device without a deadline (a file)
    // waits for the callback as long as it takes, so the render may wait for its sources.
    virtual bool hasDeadline() const { return true; }
    // Buffers the device's speaker found empty since it opened (the playback ran dry: a gap was
    // heard); 0 for a device that cannot tell.
    virtual std::uint64_t underruns() const { return 0; }
};

}  // namespace media
