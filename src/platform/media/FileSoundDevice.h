#pragma once
// The sound device of headless runs and tests: the microphone is read from a 16-bit WAV file
// (silence when none is given or after its end), the speaker is written to a 16-bit WAV file
// (or dropped). A thread of its own calls the callback one buffer at a time, paced by its own
// clock: in real time (speed 1), N times faster (speed N) or as fast as it can (speed 0).
// Like a sound card's duplex stream, a callback gets the frames captured during the buffer
// before it (the first gets silence): the input lies one buffer behind the output, and that is
// the latency the device reports. Frame i of the input file reaches the callback at device frame
// i + framesPerBuffer.

#include "SoundDevice.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

class WavFile;

class FileSoundDevice : public SoundDevice {
public:
    FileSoundDevice(std::string inputWav = {}, std::string outputWav = {}, double speed = 1.0);
    ~FileSoundDevice() override;

    int open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) override;
    int start() override;
    int stop() override;
    void close() override;
    bool isRunning() const override { return running_.load(); }
    std::string name() const override { return "File"; }
    SoundDeviceConfig config() const override { return config_; }
    std::string lastError() const override { return error_; }
    SoundDeviceLatency latency() const override;
    bool hasDeadline() const override { return false; }

    // The device stops calling back after this many frames (0: no limit).
    void setFrameLimit(std::uint64_t frames) { frameLimit_ = frames; }
    // The device stops calling back when the input file is used up.
    void setStopAtInputEnd(bool stop) { stopAtInputEnd_ = stop; }
    std::uint64_t framesProcessed() const { return frames_.load(); }
    std::uint64_t inputFrames() const;
    // Waits (real time) until at least `frames` frames were processed or the device finished.
    bool waitForFrames(std::uint64_t frames, double timeoutSeconds);
    bool finished() const { return finished_.load(); }

private:
    void run();

    std::string inputPath_, outputPath_;
    double speed_;
    SoundDeviceConfig config_;
    SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
    std::string error_;
    std::vector<float> input_;          // whole input, interleaved at config_.inputChannels
    std::unique_ptr<WavFile> output_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    std::atomic<std::uint64_t> frames_{0};
    std::uint64_t frameLimit_ = 0;
    bool stopAtInputEnd_ = false;
    bool opened_ = false;
    std::mutex mutex_;
    std::condition_variable progress_;
    std::condition_variable pace_;   // the clock's wait for a buffer's time, ended by stop()
};

}  // namespace media
