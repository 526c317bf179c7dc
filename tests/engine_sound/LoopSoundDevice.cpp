/*
 * Simulates a full-duplex sound card by feeding what the callback plays back to it as later input.
 * Opening stores the format and callback, starting launches a thread that drives the callback
 * block by block, and stopping joins that thread. The played signal passes through a ring buffer
 * that only the thread touches; the two atomics carry state between it and the caller.
 */
#include "LoopSoundDevice.h"

#include "AudioTypes.h"

#include <chrono>

LoopSoundDevice::~LoopSoundDevice() { stop(); }

media::SoundDeviceLatency LoopSoundDevice::latency() const {
    media::SoundDeviceLatency l;
    // The default figure goes back unless reporting is on; at 256 frames and 44100 Hz the reported
    // input latency is about 5.8 ms.
    if (!setup_.reports) return l;
    l.input = double(config_.framesPerBuffer) / config_.sampleRate;
    l.known = true;
    return l;
}

int LoopSoundDevice::open(const media::SoundDeviceConfig &config, media::SoundDeviceCallback callback, void *ref) {
    // A refusal stores no callback, so a later start on a fresh device fails too.
    if (setup_.refuse) return media::kAudioDeviceUnavailable;
    config_ = config;
    callback_ = callback;
    ref_ = ref;
    return media::kAudioNoErr;
}

int LoopSoundDevice::start() {
    if (!callback_) return media::kAudioUnitUninitialized;
    // Joins an earlier thread, since assigning over a joinable std::thread terminates the program.
    // It also raises the stop flag, so the flag is cleared only afterwards.
    stop();
    stopRequested_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return media::kAudioNoErr;
}

int LoopSoundDevice::stop() {
    stopRequested_ = true;
    // After the join no further callback can arrive; the callback itself must not call this, as a
    // thread cannot join itself.
    if (thread_.joinable()) thread_.join();
    running_ = false;
    return media::kAudioNoErr;
}

void LoopSoundDevice::run() {
    const std::uint32_t n = config_.framesPerBuffer;
    const int inCh = config_.inputChannels, outCh = config_.outputChannels;
    // The delay is at least one block, so input is read only from blocks already played. With n =
    // 256 and hidden = 1323 it is 1579: frame 1579 hears frame 0, and earlier frames hear silence.
    const std::size_t delay = n + std::size_t(setup_.hidden);
    // The left channel played, kept long enough to come back.
    std::vector<float> played(delay + n, 0.0f);
    std::vector<float> in(std::size_t(n) * std::size_t(inCh > 0 ? inCh : 1)), out(std::size_t(n) * std::size_t(outCh > 0 ? outCh : 1));
    std::uint64_t done = 0;
    const auto begin = std::chrono::steady_clock::now();
    while (!stopRequested_.load()) {
        for (std::uint32_t f = 0; f < n; ++f) {
            const std::uint64_t at = done + f;
            const float v = !setup_.silent && at >= delay ? played[(at - delay) % played.size()] : 0.0f;
            for (int c = 0; c < inCh; ++c) in[std::size_t(f) * std::size_t(inCh) + std::size_t(c)] = v;
        }
        std::fill(out.begin(), out.end(), 0.0f);
        callback_(ref_, inCh > 0 ? in.data() : nullptr, out.data(), n);
        for (std::uint32_t f = 0; f < n; ++f)
            played[(done + f) % played.size()] = outCh > 0 ? out[std::size_t(f) * std::size_t(outCh)] : 0.0f;
        done += n;
        // Due times count from the start, so a late wake-up does not accumulate; 256 frames at
        // 44100 Hz take about 1.45 ms.
        const auto due = begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(double(done) / config_.sampleRate / 4.0));
        std::this_thread::sleep_until(due);
    }
    running_ = false;
}
