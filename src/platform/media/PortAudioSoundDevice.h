#pragma once
// The sound card through PortAudio: one full-duplex stream on the default input and output
// devices (output only when there is no input device). With no sound card open() fails with
// kAudioDeviceUnavailable and says why in lastError(); ALSA's own complaints are silenced.

#include "SoundDevice.h"

#include <atomic>

namespace media {

class PortAudioSoundDevice : public SoundDevice {
public:
    PortAudioSoundDevice();
    ~PortAudioSoundDevice() override;

    int open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) override;
    int start() override;
    int stop() override;
    void close() override;
    bool isRunning() const override;
    std::string name() const override { return name_; }
    SoundDeviceConfig config() const override { return config_; }
    std::string lastError() const override { return error_; }
    // PortAudio's own figures for the opened stream (Pa_GetStreamInfo). Through ALSA's bridge to
    // a sound server they count the bridge's buffers, not the server's: a calibration measures
    // the real round trip where they prove wrong.
    SoundDeviceLatency latency() const override { return latency_; }

    // Number of devices PortAudio sees (0 on a machine without a sound card); -1 on failure.
    static int deviceCount();

    // PortAudio's stream callback (public for the C trampoline only).
    static int streamCallback(const void *input, void *output, unsigned long frames, const void *timeInfo,
                              unsigned long statusFlags, void *userData);

private:

    void *stream_ = nullptr;
    bool initialized_ = false;
    SoundDeviceConfig config_;
    SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
    std::string name_ = "PortAudio";
    std::string error_;
    SoundDeviceLatency latency_;
    std::atomic<bool> realtimeAsked_{false};   // this start's callback thread asked for real time
};

}  // namespace media
