#include "PulseSoundDevice.h"

#include "AudioTypes.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace media {

namespace {
constexpr double kMaxTrustedRoundTrip = 0.5;   // seconds


constexpr const char *kClientName = "Sonvela";

std::string pulseError(const char *what, int code) { return std::string(what) + ": " + pa_strerror(code); }

}  // namespace

PulseSoundDevice::PulseSoundDevice() = default;

PulseSoundDevice::~PulseSoundDevice() { close(); }

bool PulseSoundDevice::serverAvailable(double timeoutSeconds) {
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), kClientName);
    bool ready = false;
    // Never starts a server of its own: a machine without one plays through PortAudio.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (std::chrono::steady_clock::now() < until) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            // Bounded steps: a server that accepts and then says nothing cannot hold the caller.
            if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_disconnect(context);
    }
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

int PulseSoundDevice::open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) {
    if (play_ || record_) return kAudioUnitCannotDoNow;
    if (!callback || config.framesPerBuffer == 0 || config.sampleRate <= 0 ||
        (config.inputChannels <= 0 && config.outputChannels <= 0))
        return kAudioParamErr;
    config_ = config;
    config_.inputChannels = std::max(config.inputChannels, 0);
    config_.outputChannels = std::max(config.outputChannels, 0);
    callback_ = callback;
    ref_ = ref;
    error_.clear();
    const std::uint32_t n = config_.framesPerBuffer;
    int err = 0;
    if (config_.outputChannels > 0) {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, std::uint32_t(config_.sampleRate), std::uint8_t(config_.outputChannels)};
        const std::uint32_t frameBytes = std::uint32_t(pa_frame_size(&format));
        // Two buffers in flight: the one playing and the one the callback just made. Playback
        // never waits to refill (no pre-buffering): a buffer that comes late loses its late
        // frames instead of pushing every later frame back, so the speaker stays on the
        // microphone's clock and the round trip holds for the whole take.
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = 2 * n * frameBytes;
        attr.prebuf = 0;
        attr.minreq = n * frameBytes;
        attr.fragsize = std::uint32_t(-1);
        play_ = pa_simple_new(nullptr, kClientName, PA_STREAM_PLAYBACK, nullptr, "speaker", &format, nullptr, &attr, &err);
        if (!play_) {
            error_ = pulseError("no playback stream", err);
            return kAudioDeviceUnavailable;
        }
    }
    if (config_.inputChannels > 0) {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, std::uint32_t(config_.sampleRate), std::uint8_t(config_.inputChannels)};
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        attr.fragsize = n * std::uint32_t(pa_frame_size(&format));
        record_ = pa_simple_new(nullptr, kClientName, PA_STREAM_RECORD, nullptr, "microphone", &format, nullptr, &attr, &err);
        if (!record_) {
            // A server without a source still plays.
            config_.inputChannels = 0;
        }
    }
    std::string why;
    if (!prime(&why)) {
        error_ = why;
        close();
        return kAudioDeviceUnavailable;
    }
    return kAudioNoErr;
}

// The streams run a while as the device will run them (the server's timing figures come a
// few times a second), then the server's figures for both: the playback stream's is how long
// the frame just written waits before it is heard, the record stream's how long ago the newest
// frame just read was captured, to which the buffer it ends adds its length.
bool PulseSoundDevice::prime(std::string *error) {
    const std::uint32_t n = config_.framesPerBuffer;
    std::vector<float> in(std::size_t(n) * std::max(config_.inputChannels, 1)),
        out(std::size_t(n) * std::max(config_.outputChannels, 1), 0.0f);
    int err = 0;
    const std::size_t outBytes = std::size_t(n) * config_.outputChannels * sizeof(float);
    const std::size_t inBytes = std::size_t(n) * config_.inputChannels * sizeof(float);
    if (play_ && pa_simple_write(play_, out.data(), outBytes, &err) < 0) {
        *error = pulseError("cannot play", err);
        return false;
    }
    // What the microphone captured while the streams were being made waits unread in the record
    // stream: left there, it would count as input delay.
    if (record_) pa_simple_flush(record_, &err);
    const std::uint32_t passes = std::max<std::uint32_t>(1, std::uint32_t(0.3 * config_.sampleRate / n));
    pa_usec_t inputUs = 0, outputUs = 0;
    for (std::uint32_t i = 0; i < passes; ++i) {
        if (record_ && pa_simple_read(record_, in.data(), inBytes, &err) < 0) {
            *error = pulseError("cannot record", err);
            return false;
        }
        if (record_) inputUs = pa_simple_get_latency(record_, &err);
        if (play_ && pa_simple_write(play_, out.data(), outBytes, &err) < 0) {
            *error = pulseError("cannot play", err);
            return false;
        }
        if (play_) outputUs = pa_simple_get_latency(play_, &err);
    }
    latency_ = {};
    latency_.output = play_ && outputUs != pa_usec_t(-1) ? double(outputUs) / 1e6 : 0;
    latency_.input = record_ && inputUs != pa_usec_t(-1) ? double(inputUs) / 1e6 + double(n) / config_.sampleRate : 0;
    // A figure of zero is no figure: every running stream holds at least its buffer.
    latency_.known = (!play_ || latency_.output > 0) && (!record_ || latency_.input > 0);
    // Half a second is no sound path's delay but a backlog the record stream counts (a monitor
    // source reports hundreds of milliseconds where a click comes back in a few): a figure that
    // large would cut that much of the voice from every take, so it is no figure at all and
    // takes follow the calibration or shift nothing.
    if (latency_.known && latency_.roundTrip() >= kMaxTrustedRoundTrip) latency_.known = false;
    if (!latency_.known) latency_ = {};
    return true;
}

int PulseSoundDevice::start() {
    if (!play_ && !record_) return kAudioUnitUninitialized;
    if (running_.load()) return kAudioNoErr;
    if (thread_.joinable()) thread_.join();
    int err = 0;
    // What the streams held since they were primed is gone: the first pass starts as the
    // primed one did, so the figures reported hold.
    if (play_) pa_simple_flush(play_, &err);
    if (record_) pa_simple_flush(record_, &err);
    if (play_) {
        std::vector<float> silence(std::size_t(config_.framesPerBuffer) * config_.outputChannels, 0.0f);
        if (pa_simple_write(play_, silence.data(), silence.size() * sizeof(float), &err) < 0) {
            error_ = pulseError("cannot play", err);
            return kAudioDeviceUnavailable;
        }
    }
    stopRequested_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return kAudioNoErr;
}

void PulseSoundDevice::run() {
    const std::uint32_t n = config_.framesPerBuffer;
    const int inCh = config_.inputChannels, outCh = config_.outputChannels;
    std::vector<float> in(std::size_t(n) * std::max(inCh, 1), 0.0f), out(std::size_t(n) * std::max(outCh, 1));
    int err = 0;
    while (!stopRequested_.load()) {
        // The read waits for the microphone's next buffer: the server's clock paces the loop.
        if (record_ && pa_simple_read(record_, in.data(), std::size_t(n) * inCh * sizeof(float), &err) < 0) {
            ++failures_;
            break;
        }
        std::fill(out.begin(), out.end(), 0.0f);
        callback_(ref_, record_ ? in.data() : nullptr, out.data(), n);
        if (play_ && pa_simple_write(play_, out.data(), std::size_t(n) * outCh * sizeof(float), &err) < 0) {
            ++failures_;
            break;
        }
    }
    running_ = false;
}

int PulseSoundDevice::stop() {
    stopRequested_ = true;
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    running_ = false;
    return kAudioNoErr;
}

void PulseSoundDevice::close() {
    stop();
    if (play_) pa_simple_free(play_);
    if (record_) pa_simple_free(record_);
    play_ = nullptr;
    record_ = nullptr;
}

}  // namespace media
