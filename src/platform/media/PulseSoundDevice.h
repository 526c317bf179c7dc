#pragma once
// The sound server itself (PulseAudio's native protocol, asynchronous): one playback and one
// record stream at the engine's rate and buffer size on a threaded main loop of the device's
// own. The microphone paces the device: each time the record stream holds a buffer, the
// callback gets it with room for the speaker's buffer, which is written at once. The streams run
// from open() to close() (silence out, input dropped while not started), so the round trip
// measured while they settle after open() is the one every later buffer sees.
//
// The latency is the server's own timing (the playback stream's play position, the record
// stream's capture position, both interpolated to the same moment): their distance, in the
// device's frames, is exactly how far a frame played lies from its return in the input. Buffers
// the server found empty (underruns) are counted, and the speaker's stream is put back on its
// margin after each, so one late step costs one gap rather than a run of them.
//
// What empties the speaker is a late buffer from the microphone: the speaker is fed only from it,
// and the server hands both streams on from its main thread, which a desktop server does not
// schedule in real time (its sink's thread it does), so under load a buffer can come several
// milliseconds late. The device's own loop thread asks for real-time scheduling where the system
// grants it (RealtimeScheduling), so the wait on our side is short; the server's is not ours to
// set. Only the margin bridges it, hence a margin as large as the round-trip budget allows
// (marginFrames()).

#include "SoundDevice.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;

namespace media {

class PulseSoundDevice : public SoundDevice {
public:
    PulseSoundDevice();
    ~PulseSoundDevice() override;
    PulseSoundDevice(const PulseSoundDevice &) = delete;
    PulseSoundDevice &operator=(const PulseSoundDevice &) = delete;

    // Whether a sound server answers (never starts one); bounded by `timeoutSeconds`.
    static bool serverAvailable(double timeoutSeconds = 1.0);

    int open(const SoundDeviceConfig &config, SoundDeviceCallback callback, void *ref) override;
    int start() override;
    int stop() override;
    void close() override;
    bool isRunning() const override { return running_.load(); }
    std::string name() const override { return name_; }
    SoundDeviceConfig config() const override { return config_; }
    std::string lastError() const override;
    SoundDeviceLatency latency() const override { return latency_; }
    std::uint64_t underruns() const override { return underruns_.load(); }
    // A stream the server ended or a buffer it refused: the device then stops calling back, and
    // the engine's watch for a silent device ends the take.
    std::uint64_t failures() const { return failures_.load(); }
    // Times the speaker's stream was put back on its margin after it ran dry (see reanchor()).
    std::uint64_t reanchors() const { return reanchors_.load(); }
    // Times the speaker's stream was cut back after it held well over its steady hold (see
    // onHold()); a steady stream, short gaps and all, is never cut.
    std::uint64_t trims() const { return trims_.load(); }

    // The smallest playback target the device asks of the server, in frames: below it the
    // server's own step outruns the stream and every buffer underruns.
    static constexpr std::uint32_t kMinTargetFrames = 256;
    // Silence added to the speaker's stream once the streams run together (see settle()): at
    // least this much, more where small buffers leave room under the round-trip budget.
    static constexpr std::uint32_t kMarginFrames = 128;
    // The round trip monitoring is held to where the buffers leave room for it, in seconds.
    static constexpr double kRoundTripBudget = 0.0095;
    // The margin for a buffer size and rate: the round trip is two buffers plus the margin, and
    // the margin is all that carries the speaker over a late buffer from the microphone, so what
    // the buffers leave of the budget goes to it (never less than kMarginFrames). Fixed for a
    // buffer size, so the round trip is the same at every opening and a calibration holds.
    static std::uint32_t marginFrames(std::uint32_t framesPerBuffer, int sampleRate);

private:
    static void onContextState(pa_context *context, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onReadable(pa_stream *stream, std::size_t bytes, void *self);
    static void onWritable(pa_stream *stream, std::size_t bytes, void *self);
    static void onUnderflow(pa_stream *stream, void *self);
    static void onHold(pa_stream *stream, int success, void *self);

    bool connectServer(std::string *error);
    pa_stream *makeStream(bool playback, std::string *error);
    bool waitReady(std::string *error);
    bool settle(std::string *error);
    void readInput();
    void pass(const float *input);
    void sampleRoundTrip();
    bool reanchor(std::int64_t waiting);
    std::int64_t behind() const;
    void probeHold();
    std::int64_t held() const;
    void fail(const std::string &why);
    void teardown();

    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *play_ = nullptr;
    pa_stream *record_ = nullptr;
    SoundDeviceConfig config_;
    SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
    std::string name_ = "PulseAudio";
    std::string error_;   // under the loop's lock once the loop runs
    SoundDeviceLatency latency_;

    // Loop thread (or under the loop's lock):
    bool active_ = false;             // the engine's callback runs
    std::vector<float> in_, out_;     // one buffer each
    std::uint32_t inFill_ = 0;        // frames of in_ gathered
    std::int64_t written_ = 0;        // frames written to the playback stream
    std::int64_t delivered_ = 0;      // frames of the record stream handed on
    std::uint64_t passes_ = 0;
    std::vector<std::pair<double, double>> lags_;   // round trip, speaker's lead (frames) sampled while settling
    bool settling_ = false;
    std::vector<float> margin_;   // the speaker's margin of silence, written again after every gap
    bool recovering_ = false;     // the speaker ran dry and is not yet back on its margin
    std::int64_t lateLeft_ = 0;   // backlog buffers whose sound is not written
    int recounts_ = 0;            // times the backlog was counted since the gap
    // What the server holds for the speaker, probed every tenth of a second (see onHold()).
    pa_operation *probe_ = nullptr;
    std::uint64_t nextProbe_ = 0;   // pass count of the next probe
    std::vector<std::int64_t> steadyHolds_;   // the first probes: the steady hold is their median
    std::int64_t steadyHold_ = -1;
    bool gapSinceProbe_ = false;
    std::int64_t overFrames_ = 0;   // the last probe's excess over the steady hold, 0 if none
    std::int64_t trimBy_ = 0;       // frames the next buffer cuts from the speaker's stream

    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<std::uint64_t> failures_{0};
    std::atomic<std::uint64_t> reanchors_{0};
    std::atomic<std::uint64_t> trims_{0};
};

}  // namespace media
