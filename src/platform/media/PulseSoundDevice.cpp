#include "PulseSoundDevice.h"

#include "AudioTypes.h"
#include "RealtimeScheduling.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/mainloop.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace media {

namespace {

constexpr const char *kClientName = "Sonvela";
constexpr double kConnectSeconds = 5.0;   // a server that accepts and says nothing
constexpr double kSettleSeconds = 0.45;   // streams running before the figures are read
constexpr double kSampleFrom = 0.15;      // the first buffers after the start are still uneven
constexpr double kSettleBound = 10.0;     // no input at all: the server is stuck
constexpr int kTimingSamples = 5;
constexpr int kRecounts = 4;   // counts of the microphone's backlog after a gap
constexpr double kProbeSeconds = 0.1;   // between probes of what the speaker holds
constexpr std::size_t kSteadyProbes = 5;
// A backlog past this after a gap (frames, 23 ms at 44.1 kHz) is a stall the stream does not
// come back from by itself.
constexpr std::uint32_t kStallFrames = 1024;

std::string pulseError(const char *what, pa_context *context) {
    return std::string(what) + ": " + pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN);
}

// A bounded wait on the loop (lock held): the loop's condition is signalled by every callback
// that may end the wait and by a timer of its own.
struct Deadline {
    pa_threaded_mainloop *loop;
    bool passed = false;
    static void fire(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self) {
        auto *d = static_cast<Deadline *>(self);
        d->passed = true;
        pa_threaded_mainloop_signal(d->loop, 0);
    }
};

template <typename Done>
bool waitOnLoop(pa_threaded_mainloop *loop, pa_context *context, double seconds, Done done) {
    Deadline deadline{loop};
    pa_time_event *timer = pa_context_rttime_new(context, pa_rtclock_now() + pa_usec_t(seconds * 1e6),
                                                 &Deadline::fire, &deadline);
    while (!done() && !deadline.passed && timer) pa_threaded_mainloop_wait(loop);
    if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return done();
}

class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *loop_;
};

}  // namespace

PulseSoundDevice::PulseSoundDevice() = default;

std::uint32_t PulseSoundDevice::marginFrames(std::uint32_t framesPerBuffer, int sampleRate) {
    const double budget = kRoundTripBudget * std::max(sampleRate, 0);
    const double left = budget - 2.0 * double(framesPerBuffer);
    return left > double(kMarginFrames) ? std::uint32_t(left) : kMarginFrames;
}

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

std::string PulseSoundDevice::lastError() const {
    if (!loop_) return error_;
    LoopLock lock(loop_);
    return error_;
}

int PulseSoundDevice::open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) {
    if (loop_) return kAudioUnitCannotDoNow;
    if (!callback || config.framesPerBuffer == 0 || config.sampleRate <= 0 ||
        (config.inputChannels <= 0 && config.outputChannels <= 0))
        return kAudioParamErr;
    config_ = config;
    config_.inputChannels = std::max(config.inputChannels, 0);
    config_.outputChannels = std::max(config.outputChannels, 0);
    callback_ = callback;
    ref_ = ref;
    error_.clear();
    latency_ = {};
    const std::uint32_t n = config_.framesPerBuffer;
    in_.assign(std::size_t(n) * std::size_t(std::max(config_.inputChannels, 1)), 0.0f);
    out_.assign(std::size_t(n) * std::size_t(std::max(config_.outputChannels, 1)), 0.0f);
    inFill_ = 0;
    written_ = delivered_ = 0;
    passes_ = 0;
    lags_.clear();
    margin_.clear();
    recovering_ = false;
    probe_ = nullptr;
    nextProbe_ = 0;
    steadyHolds_.clear();
    steadyHold_ = -1;
    gapSinceProbe_ = false;
    overFrames_ = trimBy_ = 0;
    active_ = false;
    underruns_ = 0;
    trims_ = 0;
    reanchors_ = 0;
    failures_ = 0;

    std::string why;
    if (!connectServer(&why)) {
        teardown();
        error_ = why;
        return kAudioDeviceUnavailable;
    }
    bool ok = true;
    {
        LoopLock lock(loop_);
        if (config_.outputChannels > 0) play_ = makeStream(true, &why);
        ok = config_.outputChannels == 0 || play_;
        if (ok && config_.inputChannels > 0) {
            record_ = makeStream(false, &why);
            // A server without a source still plays.
            if (!record_) config_.inputChannels = 0;
            ok = record_ || play_;
        }
        ok = ok && waitReady(&why) && settle(&why);
    }
    if (!ok) {
        teardown();
        error_ = why;
        return kAudioDeviceUnavailable;
    }
    return kAudioNoErr;
}

bool PulseSoundDevice::connectServer(std::string *error) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        *error = "no main loop";
        return false;
    }
    LoopLock lock(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
    if (!context_) {
        *error = "no sound server context";
        return false;
    }
    pa_context_set_state_callback(context_, &PulseSoundDevice::onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *error = pulseError("no sound server", context_);
        return false;
    }
    if (pa_threaded_mainloop_start(loop_) < 0) {
        *error = "the main loop did not start";
        return false;
    }
    // The loop's thread hands every buffer from the microphone to the speaker: it asks for
    // real-time scheduling first thing (nothing of the device is needed for it).
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_),
                         [](pa_mainloop_api *, void *) { RealtimeScheduling::requestForThisThread(); }, nullptr);
    const bool ready = waitOnLoop(loop_, context_, kConnectSeconds, [this] {
        const pa_context_state_t s = pa_context_get_state(context_);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!ready || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        *error = ready ? pulseError("no sound server", context_) : "the sound server did not answer";
        return false;
    }
    return true;
}

// Both streams at the buffer size the engine asked for, with a floor on the playback target the
// server honours: the sink takes about half the target per step, and a target below its step
// leaves the stream empty at every step. The playback stream never waits to refill (no
// pre-buffering): a late buffer loses its late frames, so the speaker stays on the microphone's
// clock. Both start corked and run together once the playback target is filled with silence.
pa_stream *PulseSoundDevice::makeStream(bool playback, std::string *error) {
    const int channels = playback ? config_.outputChannels : config_.inputChannels;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, std::uint32_t(config_.sampleRate), std::uint8_t(channels)};
    pa_stream *s = pa_stream_new(context_, playback ? "speaker" : "microphone", &format, nullptr);
    if (!s) {
        *error = pulseError(playback ? "no playback stream" : "no record stream", context_);
        return nullptr;
    }
    const std::uint32_t frameBytes = std::uint32_t(pa_frame_size(&format));
    const std::uint32_t n = config_.framesPerBuffer;
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = attr.prebuf = attr.minreq = attr.fragsize = std::uint32_t(-1);
    if (playback) {
        attr.tlength = std::max(2 * n, kMinTargetFrames) * frameBytes;
        attr.prebuf = 0;
        attr.minreq = n * frameBytes;
    } else {
        attr.fragsize = n * frameBytes;
    }
    pa_stream_set_state_callback(s, &PulseSoundDevice::onStreamState, this);
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                         PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_NOT_MONOTONIC);
    int rc = 0;
    if (playback) {
        pa_stream_set_underflow_callback(s, &PulseSoundDevice::onUnderflow, this);
        if (config_.inputChannels <= 0) pa_stream_set_write_callback(s, &PulseSoundDevice::onWritable, this);
        rc = pa_stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr);
    } else {
        pa_stream_set_read_callback(s, &PulseSoundDevice::onReadable, this);
        rc = pa_stream_connect_record(s, nullptr, &attr, flags);
    }
    if (rc < 0) {
        *error = pulseError(playback ? "cannot play" : "cannot record", context_);
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_unref(s);
        return nullptr;
    }
    return s;
}

bool PulseSoundDevice::waitReady(std::string *error) {
    auto settled = [](pa_stream *s) { return !s || pa_stream_get_state(s) != PA_STREAM_CREATING; };
    waitOnLoop(loop_, context_, kConnectSeconds, [&] { return settled(play_) && settled(record_); });
    for (pa_stream *s : {play_, record_}) {
        if (s && pa_stream_get_state(s) != PA_STREAM_READY) {
            *error = pulseError(s == play_ ? "no playback stream" : "no record stream", context_);
            return false;
        }
    }
    return true;
}

// The streams run a while as they will run for the engine (silence out, input dropped), then
// the round trip is read from the server's timing as the median of the samples taken.
bool PulseSoundDevice::settle(std::string *error) {
    if (play_) {
        // The playback target filled before anything runs: the buffer the speaker has in hand.
        const std::size_t bytes = pa_stream_writable_size(play_);
        const std::size_t frameBytes = std::size_t(config_.outputChannels) * sizeof(float);
        if (bytes != std::size_t(-1) && bytes >= frameBytes) {
            std::vector<float> silence(bytes / sizeof(float), 0.0f);
            const std::size_t whole = bytes / frameBytes * frameBytes;
            if (pa_stream_write(play_, silence.data(), whole, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                *error = pulseError("cannot play", context_);
                return false;
            }
            written_ += std::int64_t(whole / frameBytes);
        }
    }
    settling_ = true;
    for (pa_stream *s : {play_, record_})
        if (s) pa_operation_unref(pa_stream_cork(s, 0, nullptr, nullptr));
    const auto passesIn = [&](double seconds) {
        return passes_ + std::max<std::uint64_t>(2, std::uint64_t(seconds * config_.sampleRate / config_.framesPerBuffer));
    };
    std::uint64_t until = passesIn(kSampleFrom);
    bool done = waitOnLoop(loop_, context_, kSettleBound, [&] { return passes_ >= until || !error_.empty(); });
    // Fresh figures from the server for both streams at once, a few times: between the server's
    // own updates the figures are guesses from the last one, and the first ones are from a stream
    // not yet running.
    for (int i = 0; i < kTimingSamples && done && play_ && record_; ++i) {
        int pending = 2;
        const auto counted = [](pa_stream *, int, void *count) { --*static_cast<int *>(count); };
        for (pa_stream *s : {play_, record_}) {
            pa_operation *op = pa_stream_update_timing_info(s, counted, &pending);
            if (op) pa_operation_unref(op);
            else --pending;
        }
        done = waitOnLoop(loop_, context_, kSettleBound, [&] { return pending <= 0 || !error_.empty(); }) && error_.empty();
        if (done) sampleRoundTrip();
        until = passesIn(kSettleSeconds / kTimingSamples);
        done = done && waitOnLoop(loop_, context_, kSettleBound, [&] { return passes_ >= until || !error_.empty(); });
    }
    settling_ = false;
    if (!done) {
        *error = error_.empty() ? "the sound server sent no buffers" : error_;
        return false;
    }
    // Going round, the speaker's stream holds only what came back from the microphone since the
    // server's last step: any step a little longer than usual finds it empty, the frames missed
    // are lost, and it is as short again. A margin of silence on top keeps it from running dry
    // (the round trip grows by as much, the same at every open).
    const std::uint32_t margin = play_ && record_ ? marginFrames(config_.framesPerBuffer, config_.sampleRate) : 0;
    if (margin > 0) {
        // Kept for the whole run: it is written again after every gap (see reanchor()).
        margin_.assign(std::size_t(margin) * std::size_t(config_.outputChannels), 0.0f);
        if (pa_stream_write(play_, margin_.data(), margin_.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            *error = pulseError("cannot play", context_);
            return false;
        }
        written_ += margin;
    }
    latency_ = {};
    if (lags_.size() == std::size_t(kTimingSamples)) {
        std::vector<std::pair<double, double>> lags = lags_;
        std::sort(lags.begin(), lags.end());
        const auto [lag, ahead] = lags[lags.size() / 2];
        // The figures are the server's guesses between its updates, and the speaker's stream loses
        // frames when it runs dry: samples that disagree by more than a millisecond give no figure
        // (takes then follow the calibration, or shift nothing).
        const bool steady = lags.back().first - lags.front().first <= config_.sampleRate / 1000;
        if (steady && lag > 0) {
            // Output: what the speaker holds ahead of the frame just written; input: the rest.
            const double speaker = std::clamp(ahead, 0.0, lag);
            latency_.output = (speaker + margin) / config_.sampleRate;
            latency_.input = (lag - speaker) / config_.sampleRate;
            latency_.known = true;
        }
    }
    return true;
}

int PulseSoundDevice::start() {
    if (!loop_) return kAudioUnitUninitialized;
    LoopLock lock(loop_);
    if (!error_.empty() && failures_.load() > 0) return kAudioDeviceUnavailable;
    active_ = true;
    running_ = true;
    return kAudioNoErr;
}

int PulseSoundDevice::stop() {
    if (!loop_) return kAudioNoErr;
    // Called from the engine's callback itself: the loop's lock is already held there.
    if (pa_threaded_mainloop_in_thread(loop_)) {
        active_ = false;
    } else {
        // Callbacks run under the loop's lock: once it is taken none runs, and none calls the
        // engine again.
        LoopLock lock(loop_);
        active_ = false;
    }
    running_ = false;
    return kAudioNoErr;
}

void PulseSoundDevice::close() {
    stop();
    teardown();
}

void PulseSoundDevice::teardown() {
    if (!loop_) return;
    {
        LoopLock lock(loop_);
        if (probe_) {
            pa_operation_cancel(probe_);
            pa_operation_unref(probe_);
            probe_ = nullptr;
        }
        for (pa_stream **s : {&play_, &record_}) {
            if (!*s) continue;
            pa_stream_set_state_callback(*s, nullptr, nullptr);
            pa_stream_set_read_callback(*s, nullptr, nullptr);
            pa_stream_set_write_callback(*s, nullptr, nullptr);
            pa_stream_set_underflow_callback(*s, nullptr, nullptr);
            pa_stream_disconnect(*s);
            pa_stream_unref(*s);
            *s = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    running_ = false;
}

// ---- on the loop's thread -----------------------------------------------------------------------

void PulseSoundDevice::onContextState(pa_context *context, void *self) {
    auto *d = static_cast<PulseSoundDevice *>(self);
    const pa_context_state_t s = pa_context_get_state(context);
    if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) d->fail(pulseError("the sound server went away", context));
    pa_threaded_mainloop_signal(d->loop_, 0);
}

void PulseSoundDevice::onStreamState(pa_stream *stream, void *self) {
    auto *d = static_cast<PulseSoundDevice *>(self);
    const pa_stream_state_t s = pa_stream_get_state(stream);
    if (s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED) d->fail(pulseError("the stream ended", d->context_));
    pa_threaded_mainloop_signal(d->loop_, 0);
}

void PulseSoundDevice::onUnderflow(pa_stream *, void *self) {
    auto *d = static_cast<PulseSoundDevice *>(self);
    ++d->underruns_;
    d->gapSinceProbe_ = true;
    d->overFrames_ = 0;
    // Going round, the speaker is put back on its margin by the next buffer that is not late.
    if (d->play_ && d->record_ && !d->settling_ && !d->margin_.empty() && !d->recovering_) {
        d->recovering_ = true;
        d->lateLeft_ = 0;
        d->recounts_ = 0;
    }
}

void PulseSoundDevice::onReadable(pa_stream *, std::size_t, void *self) { static_cast<PulseSoundDevice *>(self)->readInput(); }

// Output only: the speaker's requests pace the device.
void PulseSoundDevice::onWritable(pa_stream *stream, std::size_t bytes, void *self) {
    auto *d = static_cast<PulseSoundDevice *>(self);
    const std::size_t buffer = std::size_t(d->config_.framesPerBuffer) * std::size_t(d->config_.outputChannels) * sizeof(float);
    while (bytes >= buffer && pa_stream_get_state(stream) == PA_STREAM_READY) {
        d->pass(nullptr);
        bytes -= buffer;
    }
}

void PulseSoundDevice::fail(const std::string &why) {
    if (error_.empty()) error_ = why;
    ++failures_;
    active_ = false;
    running_ = false;
}

void PulseSoundDevice::readInput() {
    const int channels = config_.inputChannels;
    const std::size_t frameBytes = std::size_t(channels) * sizeof(float);
    const std::uint32_t n = config_.framesPerBuffer;
    while (record_ && pa_stream_readable_size(record_) > 0) {
        const void *data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(record_, &data, &bytes) < 0) {
            fail(pulseError("cannot record", context_));
            return;
        }
        if (bytes == 0) break;
        // A hole in the record stream (data null) is silence of its length: the frame count
        // stays the stream's own, so the round trip holds.
        std::size_t offset = 0;
        const std::size_t frames = bytes / frameBytes;
        while (offset < frames) {
            const std::size_t take = std::min<std::size_t>(n - inFill_, frames - offset);
            float *to = in_.data() + std::size_t(inFill_) * std::size_t(channels);
            if (data) std::memcpy(to, static_cast<const char *>(data) + offset * frameBytes, take * frameBytes);
            else std::fill(to, to + take * std::size_t(channels), 0.0f);
            inFill_ += std::uint32_t(take);
            offset += take;
            if (inFill_ == n) {
                inFill_ = 0;
                pass(in_.data());
            }
        }
        pa_stream_drop(record_);
    }
}

void PulseSoundDevice::pass(const float *input) {
    const std::uint32_t n = config_.framesPerBuffer;
    std::fill(out_.begin(), out_.end(), 0.0f);
    // The engine sees every captured buffer, late or not: the take keeps all of them.
    if (active_) callback_(ref_, input, out_.data(), n);
    bool late = false;
    std::int64_t waiting = 0;
    if (recovering_ && input) {
        // The buffers captured behind this one are the backlog of the gap: their moment has
        // played. They are counted as the first buffer after the gap comes, and again once those
        // are passed (a machine busy enough to cause the gap captures more while they pass), a
        // few times at most: the server's capture position is a guess between its updates.
        waiting = behind();
        // A short gap (the server's step a little late, a busy moment) leaves the stream where
        // it was: the late frames are lost but the ones after them land at their place, and the
        // round trip holds. Only a backlog from a stall is set aside.
        if (recounts_ == 0 && waiting <= std::int64_t(std::max(4 * n, kStallFrames))) {
            recovering_ = false;
            waiting = 0;
        }
        if (recovering_ && lateLeft_ <= 0 && recounts_ < kRecounts) {
            const std::int64_t margin = std::int64_t(margin_.size() / std::size_t(config_.outputChannels));
            lateLeft_ = waiting > margin + std::int64_t(n) ? waiting / std::int64_t(n) : 0;
            recounts_ = lateLeft_ > 0 ? recounts_ + 1 : kRecounts;
        }
        late = recovering_ && lateLeft_-- > 0;
    }
    if (input) delivered_ += n;
    if (play_ && recovering_ && input && !late && !reanchor(waiting)) return;
    if (play_ && !late) {
        // A cut (see onHold()) writes this buffer over the newest frames the speaker holds.
        const std::int64_t cut = recovering_ ? 0 : trimBy_;
        const std::size_t frameBytes = std::size_t(config_.outputChannels) * sizeof(float);
        if (pa_stream_write(play_, out_.data(), std::size_t(n) * frameBytes, nullptr, -cut * std::int64_t(frameBytes),
                            PA_SEEK_RELATIVE) < 0) {
            fail(pulseError("cannot play", context_));
            return;
        }
        written_ += n - cut;
        trimBy_ = 0;
        if (cut > 0) ++trims_;
    }
    ++passes_;
    if (input && play_ && !margin_.empty() && !settling_) probeHold();
    if (settling_) pa_threaded_mainloop_signal(loop_, 0);
}

// After the speaker ran dry the server plays on past the frames it never had, and whatever
// arrives for those moments lands behind its read position and is dropped: the buffers that
// follow are late as well and the stream, fed only as fast as the microphone brings frames
// back, never gets ahead again (not a frame heard until the device is reopened). The buffers
// captured behind the first one handed on after the gap are the microphone's backlog: their
// sound is for moments already played, so it is not written (the engine had them all the same).
// The buffer after them puts the margin of silence afresh at the server's read position (the
// server places it, so no guess of ours is involved) and follows it: the stream holds what it
// held before the gap, the round trip comes back to its figure, and one gap is heard.
//
// The frames captured while this buffer waited to be handed on (`waiting`) have aged it already:
// the margin is cut by as much (down to a quarter), so the round trip does not grow by how late
// the first buffer after a gap comes.
bool PulseSoundDevice::reanchor(std::int64_t waiting) {
    recovering_ = false;
    const std::size_t channels = std::size_t(config_.outputChannels);
    const std::int64_t margin = std::int64_t(margin_.size() / channels);
    const std::int64_t silence = std::max(margin / 4, margin - std::max<std::int64_t>(0, waiting));
    if (pa_stream_write(play_, margin_.data(), std::size_t(silence) * channels * sizeof(float), nullptr, 0,
                        PA_SEEK_RELATIVE_ON_READ) < 0) {
        fail(pulseError("cannot play", context_));
        return false;
    }
    ++reanchors_;
    return true;
}

// Going round, what the server holds for the speaker is probed every tenth of a second; the first
// probes give its steady hold. A stall's backlog can leave the speaker holding more than that
// for good (the first buffer after the gap places it, and a busy machine brings that buffer
// late): the round trip then stays longer by as much. Two probes in a row well over the steady
// hold (two buffers and a quarter margin), with no gap between, cut the smaller excess less one
// buffer from the newest frames the speaker holds: what is left is a buffer over the steady hold
// as the probes saw it, so the cut takes nothing of the margin unless the microphone was late
// between the probe and the cut by more than a buffer.
// A probe is a snapshot (the server's indexes at one moment) and the hold swings by about a
// buffer between the server's steps, hence the headroom.
void PulseSoundDevice::probeHold() {
    if (probe_ || recovering_ || passes_ < nextProbe_) return;
    nextProbe_ = passes_ + std::max<std::uint64_t>(1, std::uint64_t(kProbeSeconds * config_.sampleRate / config_.framesPerBuffer));
    gapSinceProbe_ = false;
    probe_ = pa_stream_update_timing_info(play_, &PulseSoundDevice::onHold, this);
}

void PulseSoundDevice::onHold(pa_stream *, int success, void *self) {
    auto *d = static_cast<PulseSoundDevice *>(self);
    if (d->probe_) pa_operation_unref(d->probe_);
    d->probe_ = nullptr;
    const std::int64_t hold = success ? d->held() : -1;
    if (hold < 0 || d->gapSinceProbe_ || d->recovering_) {
        d->overFrames_ = 0;
        return;
    }
    if (d->steadyHold_ < 0) {
        d->steadyHolds_.push_back(hold);
        if (d->steadyHolds_.size() == kSteadyProbes) {
            std::sort(d->steadyHolds_.begin(), d->steadyHolds_.end());
            d->steadyHold_ = d->steadyHolds_[kSteadyProbes / 2];
        }
        return;
    }
    const std::int64_t n = d->config_.framesPerBuffer;
    const std::int64_t margin = std::int64_t(d->margin_.size() / std::size_t(d->config_.outputChannels));
    const std::int64_t over = hold - d->steadyHold_;
    if (over <= 2 * n + margin / 4) {
        d->overFrames_ = 0;
        return;
    }
    if (d->overFrames_ > 0) d->trimBy_ = std::min(over, d->overFrames_) - n;
    d->overFrames_ = d->trimBy_ > 0 ? 0 : over;
}

// Frames the server holds for the speaker (its write index less its read index at the last
// timing update, with what was written since); -1 while unknown, as after a write placed at the
// read position until the next update.
std::int64_t PulseSoundDevice::held() const {
    const pa_timing_info *t = play_ ? pa_stream_get_timing_info(play_) : nullptr;
    if (!t || t->write_index_corrupt || t->read_index_corrupt) return -1;
    const std::int64_t frameBytes = std::int64_t(config_.outputChannels) * std::int64_t(sizeof(float));
    return (t->write_index - t->read_index) / frameBytes;
}

// Frames the microphone captured after the buffer about to be handed on (the server's timing,
// interpolated to now); 0 when the server has given no timing yet.
std::int64_t PulseSoundDevice::behind() const {
    pa_usec_t captured = 0;
    if (!record_ || pa_stream_get_time(record_, &captured) < 0) return 0;
    const double rate = config_.sampleRate;
    return std::int64_t(double(captured) * rate / 1e6) - delivered_ - std::int64_t(config_.framesPerBuffer);
}

// Where the speaker plays now and where the microphone captures now, both in the streams' own
// frames (the server's timing, interpolated to this moment): a frame written now is heard
// `written_ - played` frames on, and returns `captured - delivered_` frames after the input
// handed on up to now. Their sum is the round trip in the device's frames.
void PulseSoundDevice::sampleRoundTrip() {
    if (!play_ || !record_) return;
    pa_usec_t played = 0, captured = 0;
    if (pa_stream_get_time(play_, &played) < 0 || pa_stream_get_time(record_, &captured) < 0) return;
    const double rate = config_.sampleRate;
    const double ahead = double(written_) - double(played) * rate / 1e6;
    const double lag = ahead + double(captured) * rate / 1e6 - double(delivered_);
    lags_.emplace_back(lag, ahead);
}

}  // namespace media
