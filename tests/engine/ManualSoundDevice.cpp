/*
 * Lets a test act as the audio clock: install() makes the session build these devices, open()
 * keeps the callback, and each pump() then calls it once.
 */
#include "ManualSoundDevice.h"

#include "AudioSession.h"

ManualSoundDevice *ManualSoundDevice::last = nullptr;

int ManualSoundDevice::open(const media::SoundDeviceConfig &config, media::SoundDeviceCallback callback, void *ref) {
    config_ = config;
    callback_ = callback;
    ref_ = ref;
    // Enough for 8192 stereo frames, the most a pump without input may ask for.
    silence_.assign(std::size_t(8192) * 2, 0.0f);
    return 0;
}

void ManualSoundDevice::pump(const float *input, float *output, std::uint32_t frames) {
    if (!callback_) return;
    if (!input && config_.inputChannels > 0) input = silence_.data();
    callback_(ref_, config_.inputChannels > 0 ? input : nullptr, output, frames);
}

void ManualSoundDevice::install() {
    media::AudioSession::shared().reset();
    media::AudioSession::shared().setDeviceFactory([] {
        auto d = std::make_unique<ManualSoundDevice>();
        // Does not own the device: the pointer is good only while the returned one lives.
        last = d.get();
        return std::unique_ptr<media::SoundDevice>(std::move(d));
    });
}
