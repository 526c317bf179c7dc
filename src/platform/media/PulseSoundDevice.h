#pragma once
// The sound server itself (PulseAudio's native protocol): one playback and one record stream at
// the engine's rate and buffer size, driven by a thread of the device's own that reads a buffer
// of the microphone, hands it to the callback with room for the speaker's buffer, and writes
// that. Unlike the path through ALSA's bridge, nothing between the engine and the server drops
// or pads frames, and the latencies it reports are the server's own figures for both streams
// as they run (measured when the device opens, with the streams primed as they will run).

#include "SoundDevice.h"

#include <atomic>
#include <string>
#include <thread>

struct pa_simple;

namespace media {

class PulseSoundDevice : public SoundDevice {
public:
    PulseSoundDevice();
    ~PulseSoundDevice() override;

    // Whether a sound server answers (never starts one); bounded by `timeoutSeconds`.
    static bool serverAvailable(double timeoutSeconds = 1.0);

    int open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) override;
    int start() override;
    int stop() override;
    void close() override;
    bool isRunning() const override { return running_.load(); }
    std::string name() const override { return name_; }
    SoundDeviceConfig config() const override { return config_; }
    std::string lastError() const override { return error_; }
    SoundDeviceLatency latency() const override { return latency_; }
    // Buffers the server could not take or give in time (a read or write that failed): the
    // stream ends then, and the engine's watch for a silent device ends the take.
    std::uint64_t failures() const { return failures_.load(); }

private:
    void run();
    bool prime(std::string *error);

    pa_simple *play_ = nullptr;
    pa_simple *record_ = nullptr;
    SoundDeviceConfig config_;
    SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
    std::string name_ = "PulseAudio";
    std::string error_;
    SoundDeviceLatency latency_;
    std::thread thread_;
    std::atomic<bool> running_{false}, stopRequested_{false};
    std::atomic<std::uint64_t> failures_{0};
};

}  // namespace media
