#pragma once
// A sound device driven by the test: pump() runs one device buffer on the caller's thread.

#include "SoundDevice.h"

#include <vector>

class ManualSoundDevice : public media::SoundDevice {
public:
    int open(const media::SoundDeviceConfig &config, media::SoundDeviceCallback callback, void *ref) override;
    int start() override { running_ = true; return 0; }
    int stop() override { running_ = false; return 0; }
    void close() override {}
    bool isRunning() const override { return running_; }
    std::string name() const override { return "Manual"; }
    media::SoundDeviceConfig config() const override { return config_; }
    std::string lastError() const override { return {}; }

    // input: frames x inputChannels interleaved (null: silence); output: frames x outputChannels.
    void pump(const float *input, float *output, std::uint32_t frames);

    // The device the last factory call made (the session's factory installed by install()).
    static ManualSoundDevice *last;
    static void install();

private:
    media::SoundDeviceConfig config_;
    media::SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
    bool running_ = false;
    std::vector<float> silence_;
};
