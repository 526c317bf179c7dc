#pragma once
// The live room's player: the file player exchanging its audio with the live streaming engine
// through the in-process packet hub instead of files.
//
// Mode 0, on the mic: the accompaniment (slot 0) and the microphone voice (slot 1) are played and
// mixed as by the file player; the mix is cut into 512-frame blocks of 16-bit stereo PCM pushed
// under hub key 0 (pts = dts = the block's place on the played clock, ms). No file is written. Without
// headphones the voice is not played to the speaker but is in the packets. When the
// accompaniment ends, "notif_music_end" is posted once on the main thread.
// Mode 1, audience: the singer's audio arrives under key 1, is held until the pre-roll
// (cacheTimes, default 1, 2, 4 s; one step longer after every under-run) is buffered and played
// as it came (the equaliser and its converters are stepped over); the microphone is off, and
// currentTime() follows the singer's packet times.
//
// While a slot pre-rolls "notif_buffering" is posted every 20 ms, and "notif_buffer_recieved"
// once it has enough (default centre; user info: the slot number). Status: 0 after creation, 2
// while running in either mode, 3 after stop or pause.
//
// The nine hub endpoints live as long as the player: consumers under keys 1 to 8 (only key 1 is
// read), the producer under key 0.

#include "AudioProcess.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MyStreamStub;
namespace app_rtmpclient {
class StreamPacketHub;
}

// Buffering state of one slot.
struct BusInfo {
    std::atomic<bool> hasSentFirstBuf{false};     // the accompaniment's start marker went out
    std::atomic<bool> hasReachEndOfMusic{false};  // reading the accompaniment ended or failed
    std::atomic<bool> bufRcved{false};            // "notif_buffer_recieved" was posted
    std::atomic<bool> probed{false};              // pre-roll reached: playing from the stub
    std::atomic<std::int32_t> retryCount{0};      // under-runs so far: picks the next pre-roll
    void reset();
};

class AudioStubProcess : public AudioProcess {
public:
    static constexpr int kOutStubs = 8;
    static constexpr std::uint32_t kBlockFrames = 512;   // frames of one mix packet

    // initWithSampleRate:tcpPort: (the port is not used). The hub defaults to the app's one.
    AudioStubProcess(double sampleRate, int tcpPort, app_rtmpclient::StreamPacketHub *hub = nullptr);
    ~AudioStubProcess() override;

    void setMode(int mode, int port) override;   // setMode:port:
    void setMode(int mode) { mode_.store(mode); }
    int mode() const { return mode_.load(); }
    void pause() override;
    float progress() const override;
    double absoluteTime() const override;

    std::vector<double> cacheTimes() const;
    void setCacheTimes(const std::vector<double> &times);
    void setCacheTime(const std::vector<double> &times) { setCacheTimes(times); }
    void resetBusInfo();
    // The singer's stream ends and another's follows (a new turn), any thread: what is buffered
    // of the old one is dropped, the audience slot pre-rolls again, and currentTime() stands at 0
    // until the next stream's sound plays (so it never reports the old song's place meanwhile).
    void restartListening();

    // Tests and diagnostics.
    const BusInfo &busInfo(int slot) const { return busInfos_[slot]; }
    MyStreamStub *outStub(int i) const { return outStubs_[i]; }
    MyStreamStub *inStub() const { return inStub_; }
    std::int64_t frameSaved() const { return frameSaved_.load(); }
    // The pre-roll (seconds) the audience slot waits for after `retries` under-runs.
    double preRollFor(int retries) const;
    // The frame a mix block of `frames` starts at, from the time mark (ms, -1: none) and byte
    // offset its accompaniment was read with: the marked position cut to a whole block, or one
    // block on when that is not ahead of `saved` (the last block's start; -frames before the
    // first).
    static std::int64_t followMarks(std::int64_t saved, std::int64_t markMs, std::int32_t offset, double rate,
                                    std::uint32_t frames);

protected:
    void _start() override;
    void _stop() override;
    void _seek(std::int64_t frame, float seconds) override;
    void _record(std::shared_ptr<EngineSong> song, const std::string &saveTo) override;
    void _attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) override;
    void onRenderEvents(unsigned bits) override;

private:
    void createRecordAUGraphEx();
    void bypassEqChain(bool bypass);   // "convert0", "eq" and "convert1" of the record graph
    int pullAndBuffer(MyStreamStub *stub, int slot, std::uint32_t *ioFrames, media::AudioBufferList *list,
                      std::int64_t *outMark, double preRoll, std::int32_t underRunBytes);
    void post(const char *name, int slot);

    static int micSongCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                               std::uint32_t frames, media::AudioBufferList *data);
    static int listenCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                              std::uint32_t frames, media::AudioBufferList *data);
    static int saveInput(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                         std::uint32_t frames, media::AudioBufferList *data);
    static int packetSaver(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                           std::uint32_t frames, media::AudioBufferList *data);
    static int micTransfer(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                           std::int64_t *outMark);
    static int audienceTransfer(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                                std::int64_t *outMark);

    static constexpr unsigned kMusicEnd = 1u << 8;   // RenderEvents::kUser

    app_rtmpclient::StreamPacketHub *hub_;
    std::atomic<bool> pullShouldStop_{false};
    std::atomic<int> mode_{0};
    MyStreamStub *outStubs_[kOutStubs] = {};
    MyStreamStub *inStub_ = nullptr;
    std::atomic<std::int64_t> frameSaved_{0};
    std::atomic<std::int64_t> absFrame_{0};
    BusInfo busInfos_[kSlots];
    mutable std::mutex cacheLock_;
    std::vector<double> cacheTimes_;
    std::atomic<bool> musicEndPosted_{false};
    std::vector<std::int16_t> pullScratch_;   // the audience transfer's 16-bit pass (its own thread)
    std::atomic<bool> restartAsked_{false};   // restartListening: the pull thread drops the old stream
    std::atomic<bool> clockHeld_{false};      // currentTime() stays at 0 until the new stream plays
    bool freshStream_ = false;                // the pull thread's: nothing of the new stream handed out yet
};
