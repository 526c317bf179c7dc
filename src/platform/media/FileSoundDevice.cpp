/*
 * Plays the part of a sound card with files. open() checks the configuration and loads the whole
 * input into memory, start() launches a thread in run(), and that thread feeds input to the
 * callback and writes what the callback returns. The owner's side and the thread share atomics,
 * and mutex_ guards the changes that the two condition variables wait for. stop() must come before
 * close(), since the thread uses the output file until it is joined.
 */
#include "FileSoundDevice.h"

#include "AudioTypes.h"
#include "WavFile.h"

#include <chrono>
#include <cmath>

namespace media {

FileSoundDevice::FileSoundDevice(std::string inputWav, std::string outputWav, double speed)
    : inputPath_(std::move(inputWav)), outputPath_(std::move(outputWav)), speed_(speed < 0 ? 0 : speed) {}

// The thread must be joined before the output file goes away, as run() still appends to it.
FileSoundDevice::~FileSoundDevice() {
    stop();
    close();
}

// Counts frames, not samples: 2000 stored values at two channels are 1000 frames. The test avoids
// a division by zero when there is no input channel.
std::uint64_t FileSoundDevice::inputFrames() const {
    return config_.inputChannels > 0 ? input_.size() / std::size_t(config_.inputChannels) : 0;
}

SoundDeviceLatency FileSoundDevice::latency() const {
    SoundDeviceLatency l;
    l.input = config_.inputChannels > 0 ? double(config_.framesPerBuffer) / config_.sampleRate : 0;
    l.known = true;
    return l;
}

int FileSoundDevice::open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) {
    // A second open() would replace the configuration and input_ under a thread that may be
    // reading them.
    if (opened_) return kAudioUnitCannotDoNow;
    if (!callback || config.sampleRate <= 0 || config.framesPerBuffer == 0 || config.inputChannels < 0 ||
        config.outputChannels < 0 || config.inputChannels > 8 || config.outputChannels > 8) {
        error_ = "bad device configuration";
        return kAudioParamErr;
    }
    config_ = config;
    callback_ = callback;
    ref_ = ref;
    input_.clear();
    if (!inputPath_.empty() && config.inputChannels > 0) {
        std::vector<std::int16_t> samples;
        int channels = 0, rate = 0;
        if (!WavFile::read(inputPath_, &samples, &channels, &rate)) {
            error_ = "cannot read input file " + inputPath_;
            return kAudioFileNotFound;
        }
        // Nothing here resamples, so the file must already have the device's rate, compared as
        // whole hertz.
        if (rate != int(std::lround(config.sampleRate))) {
            error_ = "input file rate " + std::to_string(rate) + " differs from the device rate";
            return kAudioFormatUnsupported;
        }
        // Whole frames only: an incomplete last frame is cut off by the integer division.
        std::size_t frames = samples.size() / std::size_t(channels);
        input_.resize(frames * std::size_t(config.inputChannels));
        // A channel the file lacks repeats its last one, so a mono file fills both sides of a
        // stereo device, while surplus file channels are ignored. Dividing by 32768 maps -32768 to
        // -1.0 and 32767 to just under 1.0.
        for (std::size_t f = 0; f < frames; ++f)
            for (int c = 0; c < config.inputChannels; ++c)
                input_[f * config.inputChannels + c] = samples[f * channels + (c < channels ? c : channels - 1)] / 32768.0f;
    }
    if (!outputPath_.empty() && config.outputChannels > 0) {
        output_ = std::make_unique<WavFile>();
        if (!output_->create(outputPath_, config.outputChannels, int(std::lround(config.sampleRate)))) {
            error_ = "cannot create output file " + outputPath_;
            output_.reset();
            return kAudioIoError;
        }
    }
    opened_ = true;
    return kAudioNoErr;
}

int FileSoundDevice::start() {
    if (!opened_) return kAudioUnitUninitialized;
    if (running_.load()) return kAudioNoErr;
    // A run that ended by itself leaves a joinable thread, and assigning over one would terminate
    // the program.
    if (thread_.joinable()) thread_.join();
    stopRequested_ = false;
    finished_ = false;
    // Set before the thread exists, so that it cannot overwrite the false a very short run stores
    // at its end.
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return kAudioNoErr;
}

int FileSoundDevice::stop() {
    {
        // The flag changes under the lock so that run() cannot miss the wake-up between testing it
        // and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    pace_.notify_all();
    // A thread cannot join itself, so a stop() made from inside the callback only leaves the
    // request, and the loop ends after that buffer.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    running_ = false;
    return kAudioNoErr;
}

void FileSoundDevice::close() {
    if (output_) output_->close();
    output_.reset();
    opened_ = false;
}

bool FileSoundDevice::waitForFrames(std::uint64_t frames, double timeoutSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait also ends when the device finishes, so the count is tested again: finishing short
    // of the target answers false.
    return progress_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                              [&] { return frames_.load() >= frames || finished_.load(); }) &&
           frames_.load() >= frames;
}

void FileSoundDevice::run() {
    const std::uint32_t n = config_.framesPerBuffer;
    const int inCh = config_.inputChannels, outCh = config_.outputChannels;
    std::vector<float> in(std::size_t(n) * (inCh > 0 ? inCh : 1), 0.0f), out(std::size_t(n) * (outCh > 0 ? outCh : 1));
    std::vector<std::int16_t> pcm(std::size_t(n) * (outCh > 0 ? outCh : 1));
    const std::uint64_t available = inputFrames();
    const std::uint64_t delay = inCh > 0 ? n : 0;   // the input lies one buffer behind
    const auto begin = std::chrono::steady_clock::now();
    std::uint64_t done = 0;
    while (!stopRequested_.load()) {
        std::uint32_t count = n;
        // Shortens the last buffer: with a limit of 1000 and buffers of 256, the fourth has 232
        // frames and the next count is 0, which ends the loop.
        if (frameLimit_ && done + count > frameLimit_) count = std::uint32_t(frameLimit_ - done);
        // The delay is added so that the last input frames still get through: 1000 frames with
        // buffers of 256 end at device frame 1256. The inner test keeps the unsigned subtraction
        // from wrapping.
        if (stopAtInputEnd_ && done + count > available + delay)
            count = std::uint32_t(available + delay > done ? available + delay - done : 0);
        if (count == 0) break;
        if (inCh > 0) {
            for (std::uint32_t f = 0; f < count; ++f)
                for (int c = 0; c < inCh; ++c) {
                    const std::uint64_t at = done + f;
                    // The test for at >= delay comes first because the subtraction is unsigned and
                    // would wrap during the first buffer.
                    in[std::size_t(f) * inCh + c] =
                        at >= delay && at - delay < available ? input_[(at - delay) * inCh + c] : 0.0f;
                }
        }
        // A callback that writes nothing, or only part of the buffer, thus yields silence and not
        // the previous buffer again.
        std::fill(out.begin(), out.end(), 0.0f);
        callback_(ref_, inCh > 0 ? in.data() : nullptr, out.data(), count);
        if (output_) {
            for (std::size_t i = 0; i < std::size_t(count) * outCh; ++i) {
                // Full scale 1.0 becomes 32768, one more than 16 bits hold, so it is limited to
                // 32767.
                float v = std::nearbyint(out[i] * 32768.0f);
                pcm[i] = std::int16_t(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : v);
            }
            output_->append(pcm.data(), count);
        }
        done += count;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_ = done;
        }
        progress_.notify_all();
        if (speed_ > 0) {
            // The due time is counted from the start and not from the last wake-up, so small
            // delays do not add up. At speed 2, frame 48000 of a 48000 Hz device is due 0.5 s
            // after the start.
            auto due = begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(double(done) / config_.sampleRate / speed_));
            // One wake-up a buffer, at its time; stop() ends the wait.
            std::unique_lock<std::mutex> lock(mutex_);
            pace_.wait_until(lock, due, [&] { return stopRequested_.load(); });
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    running_ = false;
    progress_.notify_all();
}

}  // namespace media
