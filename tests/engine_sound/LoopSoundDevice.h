#pragma once
// A test double of a sound card whose microphone hears its speaker: the left channel played
// returns in the captured input `hidden` frames plus one buffer later. It reports only the one
// buffer (as input latency), or nothing at all; the rest is a latency it hides, as a sound
// server's bridge may. With `silent` the way back is cut (a microphone that hears nothing), with
// `refuse` open() fails as on a machine without a sound server. A thread of its own calls back
// one buffer at a time, four times faster than real time.

#include "SoundDevice.h"

#include <atomic>
#include <thread>
#include <vector>

class LoopSoundDevice : public media::SoundDevice {
public:
    struct Setup {
        int hidden = 0;          // frames of latency it does not report
        bool reports = true;     // whether it reports its one buffer
        bool silent = false;
        bool refuse = false;
    };
    explicit LoopSoundDevice(Setup setup) : setup_(setup) {}
    ~LoopSoundDevice() override;

    int open(const media::SoundDeviceConfig &config, media::SoundDeviceCallback callback, void *ref) override;
    int start() override;
    int stop() override;
    void close() override {}
    bool isRunning() const override { return running_.load(); }
    std::string name() const override { return "Loop"; }
    media::SoundDeviceConfig config() const override { return config_; }
    std::string lastError() const override { return setup_.refuse ? "no sound server" : ""; }
    media::SoundDeviceLatency latency() const override;

private:
    void run();

    Setup setup_;
    media::SoundDeviceConfig config_;
    media::SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
};
