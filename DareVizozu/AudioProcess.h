#pragma once
// The file player: plays an accompaniment (a file, a device-library item or silence) with an
// optional voice file through the record graph (microphone, mixer, equaliser, speaker), records
// the microphone into the voice file and the live mix into the mix file, and mixes offline.
//
// Threads: every control operation runs on the engine's one process-wide serial control queue,
// where all status changes are announced; the render thread only reads and writes ring buffers
// of the three pools (preview: sources -> render; record: render -> voice file; save: render ->
// save graph) and queues its reactions; pool threads read and write the files.
//
// Slot 0 is the accompaniment, slot 1 the voice; slot 2 is filled by no host.
//
// Beyond the plain player: play/attach on a running player stop the pools on the control queue
// before touching slots; effects are swapped lock-free and freed on the control queue; the
// files of a take are written under temporary names (".part") and moved into place only when
// the take or mix succeeded; a failure is readable through lastError() and a mix write error
// through mixWriteError(). Both mixes hold the whole take: their last pass, rarely a whole one,
// is kept (the mix written while recording keeps its frames of the take, the offline mix the
// voice's last frames).

#include "AudioTypes.h"
#include "Observable.h"
#include "PlayerProtocol.h"
#include "SongUnit.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioGraphEx;
class AudioProcessPool;
class RenderEvents;
struct PoolCallback;
namespace fnd {
class SerialQueue;
}

class AudioProcess : public PlayerProtocol, public fnd::Observable {
public:
    static constexpr int kSlots = 3;

    explicit AudioProcess(double sampleRate);   // initWithSampleRate:
    ~AudioProcess() override;

    // The engine's control queue, shared by every player.
    static fnd::SerialQueue &controlQueue();

    // PlayerProtocol
    void attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) override;
    void play() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void seek(std::uint64_t frame, float seconds) override;
    void setProgress(float fraction) override;
    void record(std::shared_ptr<EngineSong> recorder, const std::string &saveTo) override;
    void saveAudio(const std::string &url) override;
    void setVolume(unsigned slot, float volume) override;
    void setVolume(float volume) override;
    float getVolume() const override { return 1.0f; }
    float getVolume(unsigned slot) const override { return 1.0f; }
    bool setEffect(unsigned slot, std::shared_ptr<Effect> effect) override;
    void setEffectParam(unsigned slot, const std::map<std::string, EffectParam> &params) override;
    void enableEffect(unsigned slot, bool enable) override;
    void setEQParam(int band, float gain) override;
    void setIsHeadphone(bool headphone) override { isHeadphone_.store(headphone); }
    bool isHeadphone() const override { return isHeadphone_.load(); }
    void setVersion(float version) override { version_ = version; }
    void fixIOS7_66628() override;
    int status() const override { return status_.load(); }
    float progress() const override;
    double currentTime() const override;
    double getDuration(unsigned slot) override;
    fnd::Observable *getObserver() override { return this; }
    void barrier() override;
    int lastError() const override { return lastError_.load(); }
    int mixWriteError() const override { return mixWriteError_.load(); }
    std::string soundDeviceError() const override;
    std::uint64_t soundDeviceUnderruns() const override;

    void doEffect(unsigned slot, media::AudioBufferList *list, std::uint32_t frames);
    double graphSampleRate() const { return graphSampleRate_; }
    AudioGraphEx *recordGraph() const { return recordGraphEx_.get(); }
    AudioGraphEx *saveGraph() const { return saveGraphEx_.get(); }
    float version() const { return version_; }

protected:
    // Control-queue operations (subclasses replace some of them).
    virtual void _start();
    virtual void _stop();
    virtual void _seek(std::int64_t frame, float seconds);
    void seekOnQueue(std::int64_t frame, float seconds);
    // Ends the events thread and runs what it handed to the control queue. Call only once the
    // graphs are stopped (the render thread posts to it); a subclass calls it in its destructor
    // so no reaction reaches it half destroyed.
    void stopEvents();
    virtual void _record(std::shared_ptr<EngineSong> recorder, const std::string &saveTo);
    virtual void _attachAudio(unsigned slot, std::shared_ptr<EngineSong> song);
    void attachSlot(unsigned slot, std::shared_ptr<EngineSong> song);
    void refreshSourceFlags();
    bool accompanimentReadable();
    virtual void onRenderEvents(unsigned bits);
    void watchDevice();
    void noteDeviceError();
    void _saveAudio(const std::string &url);
    void _play();
    void finishSaving();
    void silence(unsigned slot);
    void queueEnd(bool asStop);

    void setStatus(int s);            // stores and announces
    void announceStatus();
    bool createAsset(unsigned slot, std::int64_t startFrame);
    bool createSaveFile(const std::string &url);
    bool closeSaveFile(bool keep);
    void createSaveAUGraphEx(bool realTime);
    void closeRecording();
    void setMixerEnable(AudioGraphEx *graph, unsigned input, bool enable);
    void releaseEffectLater(std::shared_ptr<Effect> old, SongUnit *unit);
    void recordTakeFailure(int error);

    // Transfer records of the pools.
    static int busCountPreview(void *ref);
    static std::uint64_t totalSizePreview(void *ref, int bus);
    static bool isOnPreview(void *ref, int bus);
    static int busCountVoice(void *ref);
    static bool isOnVoice(void *ref, int bus);
    static bool isOnBufferOnly(void *ref, int bus);
    static int transDataPreview(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                                std::int64_t *outMark);
    static int transDataRecord(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                               std::int64_t *outMark);
    static int transDataSave(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                             std::int64_t *outMark);
    PoolCallback previewRecord() const;
    PoolCallback voiceRecord() const;
    PoolCallback saveRecord() const;
    PoolCallback bufferOnlyRecord() const;

    // Shared by the live players (over a local TCP peer, over the packet hub): their start, seek
    // and progress, their save graph (mix -> `out` in blocks of `fps` frames, 0: the default),
    // and the voice input that reaches the speaker only with headphones but always the save pool.
    void startLive();
    void seekLive(std::int64_t frame, float seconds);
    float liveProgress() const;
    void createLiveSaveGraph(const media::RenderCallbackStruct &input, const media::RenderCallbackStruct &out,
                             int fps, bool withSaver);
    static int liveVoiceCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                                 std::uint32_t frames, media::AudioBufferList *data);
    using TransData = int (*)(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                              std::int64_t *outMark);
    // A live take's graphs and pools. On the mic: the voice input records into the take's
    // `voice`, `songInput` plays the accompaniment that `micTransfer` reads, and the save graph
    // mixes both (`saveInput` -> `saver`, blocks of `fps` frames). In the audience: `listenInput`
    // plays what `transfer` receives, the voice input is off and nothing is saved.
    void setUpLiveMic(std::shared_ptr<EngineSong> voice, const media::RenderCallbackStruct &songInput,
                      TransData micTransfer, const media::RenderCallbackStruct &saveInput,
                      const media::RenderCallbackStruct &saver, int fps);
    // The mic's preview record: the accompaniment slot only, filled by `micTransfer`.
    PoolCallback liveMicRecord(TransData micTransfer);
    void setUpLiveAudience(const media::RenderCallbackStruct &listenInput, TransData transfer, double previewSeconds);
    // A live stop's first part: the record graph and, on the mic, the voice slot and save side.
    void stopLiveGraphs();
    // Its last part: back to the head, status 3.
    void finishLiveStop();
    // A live player's destruction: the take stopped on the control queue, then every thread that
    // calls back into the player (a subclass calls it first in its destructor).
    void stopLiveOnQueue();
    void stopLiveThreads();
    static int liveMicBusCount(void *ref);
    static bool liveMicIsOn(void *ref, int bus);
    static bool liveSaveIsOn(void *ref, int bus);
    static int liveAudienceBusCount(void *ref);
    static bool liveAudienceIsOn(void *ref, int bus);

    // Render callbacks.
    static int mixerInputCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                                  std::uint32_t frames, media::AudioBufferList *data);
    static int recordRenderCallback(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts,
                                    std::uint32_t bus, std::uint32_t frames, media::AudioBufferList *data);
    static int saveInputRealTime(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                                 std::uint32_t frames, media::AudioBufferList *data);
    static int saveInputOffline(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                                std::uint32_t frames, media::AudioBufferList *data);
    static int saverRealTime(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                             std::uint32_t frames, media::AudioBufferList *data);
    static int saverOffline(void *ref, std::uint32_t *flags, const media::AudioTimeStamp *ts, std::uint32_t bus,
                            std::uint32_t frames, media::AudioBufferList *data);
    int readAudio(unsigned slot, std::uint32_t frames, media::AudioBufferList *list);
    bool flushHugeBuffer();

    std::unique_ptr<AudioProcessPool> previewPool_;
    std::unique_ptr<AudioProcessPool> recordPool_;
    std::unique_ptr<AudioProcessPool> savePool_;
    double graphSampleRate_ = 44100;
    SongUnit songs_[kSlots];
    std::atomic<float> volumes_[kSlots];
    std::unique_ptr<AudioGraphEx> recordGraphEx_;
    std::unique_ptr<AudioGraphEx> saveGraphEx_;
    std::atomic<AudioGraphEx *> saveGraphPublished_{nullptr};   // for the caller-thread EQ setter
    const unsigned songBus_ = 0;
    const unsigned recordBus_ = 1;
    std::atomic<bool> recordEnable_{false};
    std::atomic<unsigned> endFlag_{0};
    std::unique_ptr<media::AudioFile> savedFile_;
    std::string savedFileFinal_;    // where the mix file goes when it is complete
    std::string savedFilePart_;     // the temporary name it is written under
    std::string voiceFileFinal_, voiceFilePart_;
    std::atomic<std::uint64_t> framePlayed_{0};
    std::atomic<int> status_{0};
    int prevStatus_ = 0;
    std::atomic<bool> isHeadphone_{false};
    float version_ = 1.0f;
    std::atomic<bool> inSeeking_{false};
    std::atomic<bool> playQueued_{false};
    std::atomic<bool> stopQueued_{false};
    // Voice frames captured since the take started, and how many of the first ones the take
    // leaves out (render thread; reset by _stop).
    std::atomic<std::uint64_t> voiceCaptured_{0};
    std::uint64_t voiceSkip_ = 0;
    std::atomic<std::uint64_t> progressGeneration_{0};
    std::atomic<int> lastError_{0};
    std::atomic<int> mixWriteError_{0};
    std::atomic<int> voiceWriteError_{0};
    std::atomic<std::uint64_t> voiceFramesWritten_{0};
    std::atomic<int> savedSlotsEnded_{0};
    // Frames of the accompaniment the real-time mix's current pass took from the save pool.
    std::atomic<std::uint32_t> savePassFrames_{0};
    // Offline mix accumulation: two channels of 2 MiB each and the bytes still free.
    std::vector<std::uint8_t> hugeBuffer_[2];
    std::uint32_t hugeFree_ = 0;
    // What the render thread reads of the slots (set on the control queue).
    std::atomic<bool> hasSong_[kSlots] = {};
    std::atomic<bool> isSilent_[kSlots] = {};
    std::atomic<bool> sourceOpen_[kSlots] = {};
    std::atomic<bool> voiceRecording_{false};
    std::mutex effectLock_;   // control side of the slots' effects
    std::unique_ptr<RenderEvents> events_;
    std::atomic<std::uint64_t> renderTicks_{0};   // render passes of the accompaniment input
    std::atomic<std::uint64_t> ticksAtStart_{0};
    std::uint64_t lastRenderTicks_ = 0;           // watchdog (events thread)
    int stalledChecks_ = 0;
    std::atomic<bool> deviceFailed_{false};
    mutable std::mutex deviceErrorLock_;
    std::string deviceError_;   // the sound card's refusal at the last start
};
