/*
 * Plays songs, records a voice over an accompaniment while mixing both live, and mixes attached
 * files offline. Public calls mostly queue tasks on one control queue, where the underscore
 * methods change files, pools, graphs and status. Pool threads move frames between the slots'
 * files and the pool buffers; render callbacks use those buffers, atomics and effects, and report
 * ends as events that return to the control queue. While recording, the voice goes through
 * recordPool_ to its file, and voice and accompaniment go through savePool_ to the save graph,
 * which writes the mix. Callbacks and flags are set before a start, and the threads using a file
 * end before it is closed.
 */
#include "AudioProcess.h"

#include "AudioFile.h"
#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioProcessPool.h"
#include "Dispatch.h"
#include "Effect.h"
#include "EffectParam.h"
#include "EngineLog.h"
#include "EngineSong.h"
#include "MixerUnit.h"
#include "PoolCallback.h"
#include "RemoteIOUnit.h"
#include "RenderEvents.h"
#include "SampleFormat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

using media::AudioBufferList;
using media::AudioFile;
using media::AudioTimeStamp;

namespace {

// At 4 bytes a sample this holds 524288 frames, or 128 passes of 4096 frames, between two writes
// of the offline mix.
constexpr std::uint32_t kHugeBytes = 2097152;   // 2 MiB per channel

// The error_code form does not throw, and a file that is already gone is no problem for a
// clean-up.
void removeQuietly(const std::string &path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Files are written under a temporary name and renamed when complete, so an earlier result stays
// in place until then. If the rename fails, the temporary file is deleted and no partial file
// remains.
bool moveIntoPlace(const std::string &from, const std::string &to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) {
        engine::engineLog("cannot move %s to %s: %s", from.c_str(), to.c_str(), ec.message().c_str());
        removeQuietly(from);
        return false;
    }
    return true;
}

// The mix file an earlier player left open is closed by the next mix.
std::mutex g_openMixLock;
// Does not own the file: it points at some player's savedFile_ and has to be cleared before that
// object is destroyed. Access is guarded by g_openMixLock, since it is shared by the players.
media::AudioFile *g_openMix = nullptr;

}  // namespace

fnd::SerialQueue &AudioProcess::controlQueue() {
    // Made on first use and kept for the process: tasks of every player run on it.
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("engine control"));
    return *queue;
}

// Builds the playback graph at once, while the save graph waits for the first recording or mix.
// The voice input starts disabled and is enabled by _play() or _record(). The events object comes
// after the pools and the graph that its reactions work on.
AudioProcess::AudioProcess(double sampleRate) : graphSampleRate_(sampleRate) {
    for (auto &v : volumes_) v.store(1.0f);
    previewPool_ = std::make_unique<AudioProcessPool>(0.5, sampleRate);
    recordPool_ = std::make_unique<AudioProcessPool>(0.5, sampleRate);
    savePool_ = std::make_unique<AudioProcessPool>(0.1, sampleRate);
    savePool_->setThreshold(2.0f / 3.0f);
    const auto fmt = engine::clientFormat(sampleRate);
    engine::engineLog("  Sample Rate:         %10.0f", fmt.sampleRate);
    recordGraphEx_ = AudioGraphEx::initWithMicMixerEQSpeaker(fmt, {&AudioProcess::mixerInputCallback, this},
                                                             {&AudioProcess::mixerInputCallback, this});
    setMixerEnable(recordGraphEx_.get(), recordBus_, false);
    events_ = std::make_unique<RenderEvents>([this](unsigned bits) { onRenderEvents(bits); }, [this] { watchDevice(); });
    status_ = kIdle;
    announceStatus();
}

AudioProcess::~AudioProcess() {
    // Nothing of this player may run after it: stop on the control queue and wait for it. The
    // render thread posts to events_ until its graph stops, so the events thread goes last.
    controlQueue().sync([this] {
        if (status_.load() != kStopped && status_.load() != kIdle) _stop();
        closeSaveFile(false);
    });
    // Done whatever the status was, because the block above skips _stop() for an idle or stopped
    // player.
    if (recordGraphEx_) recordGraphEx_->stop();
    if (saveGraphEx_) saveGraphEx_->stop();
    previewPool_->stop();
    recordPool_->stop();
    savePool_->stop();
    stopEvents();
    // The events thread may have queued control work for this player before it ended: let it
    // run now, while the player is still whole.
    controlQueue().sync([] {});
    recordGraphEx_.reset();
    // The published pointer is withdrawn before the graph it points to is freed, as setEQParam()
    // reads it without going through the control queue.
    saveGraphPublished_.store(nullptr);
    saveGraphEx_.reset();
    for (auto &u : songs_) {
        u.effect.store(nullptr);
        u.effectHold.reset();
    }
}

// Returns at once when the events are already gone, so stopLiveThreads() may end them early and
// the destructor can still call this again.
void AudioProcess::stopEvents() {
    if (!events_) return;
    events_.reset();   // joins the events thread: no more reactions are handed over
    // Reactions handed to the control queue before (and tasks the offline render queued) run
    // now, while the player still exists; on a stopped player they do nothing.
    controlQueue().sync([] {});
}

// ---- status ----------------------------------------------------------------------------------

void AudioProcess::announceStatus() { didChangeValueForKey(QStringLiteral("status"), fnd::Value(status_.load())); }

// Stores and announces in one go. Methods that have more to change afterwards write status_
// directly and announce at the end, so observers see the finished state.
void AudioProcess::setStatus(int s) {
    status_.store(s);
    announceStatus();
}

// The queue runs its tasks in order, so an empty synchronous task returns only after the ones
// queued before it have finished.
void AudioProcess::barrier() {
    engine::engineLog("queue sync");
    controlQueue().sync([] {});
}

// ---- render-thread reactions ------------------------------------------------------------------

void AudioProcess::onRenderEvents(unsigned bits) {
    // On the events thread: hand each reaction to the control queue.
    if (bits & RenderEvents::kEnd) controlQueue().async([this] { queueEnd(false); });
    if (bits & RenderEvents::kStop) controlQueue().async([this] { queueEnd(true); });
    // One bit per slot: slot 2 is kSilenceSlot0 shifted left by 2, the same shift that
    // mixerInputCallback() uses when it posts.
    for (unsigned slot = 0; slot < kSlots; ++slot)
        if (bits & (RenderEvents::kSilenceSlot0 << slot)) controlQueue().async([this, slot] { silence(slot); });
    if (bits & RenderEvents::kFinishSaving) controlQueue().async([this] { finishSaving(); });
}

// Twice a second: while playing or recording, the device must keep calling back. When it has
// been silent for three seconds (the sound card went away, the stream failed), the take ends with
// kErrorDevice instead of hanging at "recording" for ever; a take ended so is not kept.
void AudioProcess::watchDevice() {
    // mixerInputCallback() adds one tick for each pull of bus 0, so a value unchanged since the
    // last check means the device asked for nothing in between. A changed value, or a status other
    // than playing and recording, starts the count again.
    const int s = status_.load();
    const std::uint64_t ticks = renderTicks_.load();
    // Only a device that has called back since the start and then fell silent counts: a slow
    // start on a loaded machine is not a failure.
    if ((s != kPlaying && s != kRecording) || ticks != lastRenderTicks_ || ticks <= ticksAtStart_.load()) {
        lastRenderTicks_ = ticks;
        stalledChecks_ = 0;
        return;
    }
    if (++stalledChecks_ < 6) return;   // three seconds without a callback
    stalledChecks_ = 0;
    // The state is checked once more when the task runs: a stop, or a callback that arrived while
    // the task was waiting, cancels the reaction.
    controlQueue().async([this, ticks] {
        const int now = status_.load();
        if ((now != kPlaying && now != kRecording) || renderTicks_.load() != ticks) return;
        engine::engineLog("the sound device stopped calling back: stopping");
        // Raised around _stop() so that closeRecording() discards the take and reports the device.
        // lastError_ is set again below because plain playback does not pass through
        // closeRecording().
        deviceFailed_ = true;
        _stop();
        deviceFailed_ = false;
        lastError_ = kErrorDevice;
        announceStatus();
    });
}

// The recording state is read first because _stop() clears it. A take that reached the end of the
// song becomes kEnded; playback, and a stop because all slots ran out, stays kStopped. When two
// end events arrive for one song, the second finds the changed status and returns.
void AudioProcess::queueEnd(bool asStop) {
    const bool wasRecording = recordEnable_.load() && status_.load() == kRecording;
    const int s = status_.load();
    if (s != kPlaying && s != kRecording && s != kPaused) return;   // already stopped meanwhile
    _stop();
    if (!asStop && wasRecording) status_ = kEnded;
    announceStatus();
}

// Switches off the mixer input of a slot that has run out, in whichever graph is at work. _seek()
// switches it on again for playback and createSaveAUGraphEx() for the next mix.
void AudioProcess::silence(unsigned slot) {
    if (status_.load() == kPlaying) {
        engine::engineLog("silence disable bus %u input when playing", slot);
        setMixerEnable(recordGraphEx_.get(), slot, false);
    } else if (status_.load() == kSaving && saveGraphEx_) {
        engine::engineLog("silence disable bus %u input when recording", slot);
        setMixerEnable(saveGraphEx_.get(), slot, false);
    }
}

void AudioProcess::setMixerEnable(AudioGraphEx *graph, unsigned input, bool enable) {
    if (graph) graph->setParameterById("mixer", media::MixerUnit::kEnable, media::kScopeInput, input, enable ? 1.0f : 0.0f, 0);
}

// ---- sources ----------------------------------------------------------------------------------

void AudioProcess::attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) {
    if (slot >= kSlots) return;
    // The task holds its own reference to the song, which keeps it alive until the queue gets
    // there.
    controlQueue().async([this, slot, song] { _attachAudio(slot, song); });
}

void AudioProcess::_attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) {
    // The pools' threads read the slots' files: stop them before a file is closed.
    const int s = status_.load();
    if (s == kPlaying || s == kRecording || s == kPaused || s == kSaving) {
        _stop();
        announceStatus();
    }
    attachSlot(slot, std::move(song));
    refreshSourceFlags();
}

// Clears the slot, then fills it by kind: a silent song gets only a length, a file URL an
// AudioFile, a library URL an assetReader. It expects the pools to be stopped, because their
// threads read these members. When a file cannot be opened, the song stays attached with length 0
// and no file, and accompanimentReadable() refuses it later.
void AudioProcess::attachSlot(unsigned slot, std::shared_ptr<EngineSong> song) {
    SongUnit &u = songs_[slot];
    u.file.reset();
    u.assetReader.reset();
    u.isSilence = false;
    u.totalSize = 0;   // a song that cannot be opened has no length (not the previous song's)
    hasSong_[slot].store(false);
    if (!song) {
        u.song.reset();
        u.totalSize = 0;
        return;
    }
    u.song = song;
    hasSong_[slot].store(true);
    if (song->isSilence()) {
        u.isSilence = true;
        // quietTime is in seconds: 2.5 at a graph rate of 44100 Hz gives 110250 frames.
        u.totalSize = std::int64_t(double(song->quietTime) * graphSampleRate_);
        return;
    }
    if (song->ipodSongURL.empty()) {
        engine::engineLog("open file %s", song->fileURL.c_str());
        std::unique_ptr<AudioFile> file;
        int err = AudioFile::openURL(song->fileURL, &file);
        if (err) {
            engine::engineErrorLog("ExtAudioFileOpenURL", err);
            lastError_ = kErrorSource;
            return;
        }
        u.sampleRate = graphSampleRate_;
        const double fileRate = file->fileDataFormat().sampleRate;
        if (fileRate <= 0) {
            engine::engineErrorLog("attachAudio ExtAudioFileGetProperty (File data format)", media::kAudioFileInvalid);
            lastError_ = kErrorSource;
            return;
        }
        u.sampleRate = fileRate;
        engine::engineLog("attachAudio bus %u, sample rate %f", slot, fileRate);
        // From here on read() delivers the engine's format at the graph rate, while file lengths
        // and seek positions still count in the file's own rate. That is why the length below and
        // the positions in _seek() are converted.
        err = file->setClientDataFormat(engine::clientFormat(graphSampleRate_));
        if (err) {
            engine::engineErrorLog("attachAudio ExtAudioFileSetProperty (client data format)", err);
            lastError_ = kErrorSource;
            return;
        }
        const std::int64_t frames = file->fileLengthFrames();
        if (frames <= 0) {
            engine::engineErrorLog("attachAudio ExtAudioFileGetProperty (audio file length in frames)",
                                   media::kAudioFileInvalid);
            lastError_ = kErrorSource;
            return;
        }
        // Length at the graph rate: 480000 frames of a 48000 Hz file become 441000 frames at 44100
        // Hz, ten seconds in both.
        u.totalSize = std::int64_t(double(frames) * graphSampleRate_ / fileRate);
        engine::engineLog("attachAudio totalframes %lld", (long long)u.totalSize.load());
        // Stored only after every check has passed, so a set u.file is one with the client format
        // and a known length.
        u.file = std::move(file);
        return;
    }
    // A device-library item is as long as its catalogue says (five minutes when it does not),
    // also when its reader cannot be made.
    const double ms = std::atof(song->timeInfo.c_str());
    // timeInfo counts milliseconds: "215000" gives 215 seconds, or 9481500 frames at 44100 Hz.
    // atof() returns 0 for text that is no number, which selects the 300 seconds.
    const double seconds = ms > 0 ? ms / 1000.0 : 300.0;
    u.totalSize = std::int64_t(seconds * graphSampleRate_);
    if (createAsset(slot, 0))
        engine::engineLog("歌曲总时长%f秒, totalframes %lld", seconds, (long long)u.totalSize.load());
    else
        lastError_ = kErrorSource;
}

// The device-library item, decoded to 16-bit interleaved stereo at the graph rate, from a frame.
bool AudioProcess::createAsset(unsigned slot, std::int64_t startFrame) {
    SongUnit &u = songs_[slot];
    // A slot without a library item has nothing to open, which counts as success.
    if (!u.song || u.song->ipodSongURL.empty()) return true;
    engine::engineLog("open ipod song %s", u.song->ipodSongURL.c_str());
    std::unique_ptr<AudioFile> reader;
    int err = AudioFile::openURL(u.song->ipodSongURL, &reader);
    if (err) {
        engine::engineLog("Failed creating asset reader, with error: %d", err);
        return false;
    }
    if (reader->setClientDataFormat(media::AudioStreamFormat::int16Interleaved(graphSampleRate_, 2))) {
        engine::engineLog("Failure: cannot add output to asset reader.");
        return false;
    }
    const double rate = reader->fileDataFormat().sampleRate;
    if (startFrame > 0 && rate > 0) reader->seek(std::int64_t(double(startFrame) * rate / graphSampleRate_));
    // Replaced only when the new reader is complete, so after a failed attempt an earlier reader
    // stays where it was.
    u.assetReader = std::move(reader);
    return true;
}

double AudioProcess::getDuration(unsigned slot) {
    if (slot >= kSlots) return 0;
    // Asked on any thread: only the length the control queue stored is read, never the slot's
    // song or file, which the control queue replaces and the pool threads use.
    return double(songs_[slot].totalSize.load()) / graphSampleRate_;
}

// While recording, the accompaniment is the measure, because the slot being recorded has length 0.
// An unknown length gives 0 instead of a division by zero.
float AudioProcess::progress() const {
    const int s = status_.load();
    if (s == kStopped || s == kEnded) return 0;
    const SongUnit &u = songs_[s == kRecording ? songBus_ : recordBus_];
    const std::int64_t total = u.totalSize.load();
    if (total <= 0) return 0;
    return float(double(framePlayed_.load()) / double(total));
}

// framePlayed_ counts at the graph rate, so 66150 frames at 44100 Hz are 1.5 seconds.
double AudioProcess::currentTime() const {
    const int s = status_.load();
    if (s == kStopped || s == kEnded) return 0;
    return double(framePlayed_.load()) / graphSampleRate_;
}

// ---- transfer records -------------------------------------------------------------------------

int AudioProcess::busCountPreview(void *ref) {
    auto *p = static_cast<AudioProcess *>(ref);
    return p->songs_[p->recordBus_].file ? 2 : 1;
}

std::uint64_t AudioProcess::totalSizePreview(void *ref, int bus) {
    return std::uint64_t(static_cast<AudioProcess *>(ref)->songs_[bus].totalSize.load());
}

// Reads the atomic copy made by refreshSourceFlags() instead of the slot's pointers, since the
// pool asks this from outside the control queue.
bool AudioProcess::isOnPreview(void *ref, int bus) {
    auto *p = static_cast<AudioProcess *>(ref);
    if (bus > 2) return false;
    return p->sourceOpen_[bus].load();
}

int AudioProcess::busCountVoice(void *) { return 1; }

// Holds only for the recordBus_ slot while its file is open for recording, so a finished take
// attached for playback is not written to.
bool AudioProcess::isOnVoice(void *ref, int bus) {
    auto *p = static_cast<AudioProcess *>(ref);
    return unsigned(bus) == p->recordBus_ && p->voiceRecording_.load();
}

bool AudioProcess::isOnBufferOnly(void *, int bus) { return bus <= 2; }

// ioFrames carries the wanted count in and the delivered count out. The end looks different by
// source: a file gives 0 frames with success, a library item kAudioRenderDone, and a slot with
// neither kAudioEndOfStream.
int AudioProcess::transDataPreview(void *ref, int bus, std::uint32_t *ioFrames, AudioBufferList *list,
                                   std::int64_t *) {
    auto *p = static_cast<AudioProcess *>(ref);
    SongUnit &u = p->songs_[bus];
    const std::uint32_t want = *ioFrames;
    if (u.file) {
        std::uint32_t frames = want;
        int err = u.file->read(&frames, list);
        if (err) {
            engine::engineErrorLog("ExtAudioFileRead failure - ", err);
            engine::engineLog("_transData_Preview preview bus %i is off, size %lu, oldSize %lu", bus,
                              (unsigned long)frames, (unsigned long)want);
            *ioFrames = frames;
            return err;
        }
        *ioFrames = frames;
        // A file at its end stays open, so a seek can bring it back, and may be asked again
        // straight away. The pause keeps the pool thread from spinning meanwhile.
        if (frames == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    }
    if (u.assetReader) {
        // Two 16-bit samples make a frame, so 1024 frames need 2048 entries and 4096 bytes. The
        // buffer only grows, which avoids an allocation on each read.
        if (u.remainBuf.size() < std::size_t(want) * 2) u.remainBuf.resize(std::size_t(want) * 2);
        AudioBufferList il;
        il.numberBuffers = 1;
        il.buffers[0].numberChannels = 2;
        il.buffers[0].dataByteSize = want * 4;
        il.buffers[0].data = u.remainBuf.data();
        std::uint32_t frames = want;
        int err = u.assetReader->read(&frames, &il);
        if (err || frames == 0) {
            // Dropped at its end as well as on an error; the next _seek() makes a new reader
            // through createAsset().
            u.assetReader.reset();
            *ioFrames = 0;
            return media::kAudioRenderDone;
        }
        engine::convert16ToEngine(u.remainBuf.data(), frames, list, 0);
        // The converted samples take 4 bytes per channel, whatever the size of the 16-bit source,
        // so the sizes are set from the delivered frames.
        list->buffers[0].dataByteSize = list->buffers[1].dataByteSize = frames * 4;
        *ioFrames = frames;
        return 0;
    }
    *ioFrames = 0;
    return media::kAudioEndOfStream;
}

// Runs in the other direction from the preview transfer: takes buffered voice frames from the pool
// and writes them to the file of the recordBus_ slot.
int AudioProcess::transDataRecord(void *ref, int bus, std::uint32_t *ioFrames, AudioBufferList *list,
                                  std::int64_t *) {
    auto *p = static_cast<AudioProcess *>(ref);
    if (unsigned(bus) != p->recordBus_) {
        engine::engineLog("busNum == this->recordBus");
        return media::kAudioParamErr;
    }
    SongUnit &u = p->songs_[bus];
    if (!u.file) return media::kAudioParamErr;
    int err = u.file->write(*ioFrames, list);
    if (err) {
        engine::engineErrorLog("_transData_Record ExtAudioFileWrite failure - ", err);
        // Keeps the first error: the exchange succeeds only while the value is still 0.
        // closeRecording() reads it, along with the count of written frames, to decide whether the
        // take is kept.
        int expected = 0;
        p->voiceWriteError_.compare_exchange_strong(expected, err);
        return err;
    }
    p->voiceFramesWritten_ += *ioFrames;
    return 0;
}

// Applies the slot's effect here, on the decoding side, because the offline mix does not go
// through mixerInputCallback(), which does this during playback.
int AudioProcess::transDataSave(void *ref, int bus, std::uint32_t *ioFrames, AudioBufferList *list,
                                std::int64_t *) {
    auto *p = static_cast<AudioProcess *>(ref);
    SongUnit &u = p->songs_[bus];
    if (!u.file) {
        *ioFrames = 0;
        return media::kAudioEndOfStream;
    }
    const std::uint32_t want = *ioFrames;
    std::uint32_t frames = want;
    int err = u.file->read(&frames, list);
    if (err) {
        engine::engineErrorLog("_transData_Save ExtAudioFileRead failure - ", err);
        *ioFrames = frames;
        return err;
    }
    if (frames < want) engine::engineLog("_transData_Save save bus %i is off", bus);
    *ioFrames = frames;
    if (frames > 0) p->doEffect(unsigned(bus), list, frames);
    // The end of the file ends this bus's writer (and drains its buffers), so the mix thread
    // never waits for frames that will not come.
    return frames == 0 ? media::kAudioEndOfStream : 0;
}

PoolCallback AudioProcess::previewRecord() const {
    PoolCallback c;
    c.callbackRef = const_cast<AudioProcess *>(this);
    c.transType = 1;
    c.getBusCount = &busCountPreview;
    c.getTotalSize = &totalSizePreview;
    c.isOn = &isOnPreview;
    c.transData = &transDataPreview;
    return c;
}

PoolCallback AudioProcess::voiceRecord() const {
    PoolCallback c;
    c.callbackRef = const_cast<AudioProcess *>(this);
    c.transType = 0;
    c.getBusCount = &busCountVoice;
    c.isOn = &isOnVoice;
    c.transData = &transDataRecord;
    return c;
}

// Shares buses, lengths and source flags with playback and changes only the transfer, so the
// offline mix reads the same slots.
PoolCallback AudioProcess::saveRecord() const {
    PoolCallback c = previewRecord();
    c.transType = 2;
    c.transData = &transDataSave;
    return c;
}

// Sets no transData because this pool has no file behind it: mixerInputCallback() and
// recordRenderCallback() fill it, and saveInputRealTime() empties it. While recording, the voice
// slot holds its file, so busCountPreview() answers 2 and both sources have a bus.
PoolCallback AudioProcess::bufferOnlyRecord() const {
    PoolCallback c;
    c.callbackRef = const_cast<AudioProcess *>(this);
    c.transType = 0;
    c.getBusCount = &busCountPreview;
    c.isOn = &isOnBufferOnly;
    return c;
}

// Copies what other threads need to know about the slots into atomics, so they need not look at
// pointers the control queue replaces. Call it after changing a slot's song, file or isRecord. A
// slot being recorded has an open file but does not count as a source; otherwise the preview pool
// would read from the file that is being written.
void AudioProcess::refreshSourceFlags() {
    for (unsigned i = 0; i < kSlots; ++i) {
        const SongUnit &u = songs_[i];
        sourceOpen_[i].store((u.file != nullptr || u.assetReader != nullptr) && !u.isRecord);
        hasSong_[i].store(u.song != nullptr);
        isSilent_[i].store(u.isSilence);
    }
    voiceRecording_.store(songs_[recordBus_].file != nullptr && songs_[recordBus_].isRecord);
}

// ---- effects ----------------------------------------------------------------------------------

void AudioProcess::doEffect(unsigned slot, AudioBufferList *list, std::uint32_t frames) {
    SongUnit &u = songs_[slot];
    if (!u.effectEnable.load(std::memory_order_acquire)) return;
    // The count goes up before the pointer is loaded. releaseEffectLater() runs after the pointer
    // was swapped and waits for a count of zero, so a pass either holds the count while it uses
    // the old effect or already sees the new one.
    u.effectUsers.fetch_add(1);
    if (Effect *e = u.effect.load()) {
        auto *l = static_cast<std::int32_t *>(list->buffers[0].data);
        auto *r = static_cast<std::int32_t *>(list->buffers[1].data);
        // Processes in place: left and right serve as both input and output, so whatever reads the
        // buffers later gets the changed samples.
        e->process(l, r, l, r, frames);
    }
    u.effectUsers.fetch_sub(1);
}

// The task keeps a plain pointer to the slot. The destructor syncs with the control queue before
// the slots are destroyed, which lets a waiting release finish first.
void AudioProcess::releaseEffectLater(std::shared_ptr<Effect> old, SongUnit *unit) {
    if (!old) return;
    // Freed on the control queue once no render pass or pool thread holds the old pointer.
    controlQueue().async([old, unit]() mutable {
        while (unit->effectUsers.load() != 0) std::this_thread::yield();
        old.reset();
    });
}

// effectHold owns the effect under the lock, while the plain pointer beside it is what doEffect()
// loads without one. Passing null removes the current effect. The replaced effect is handed on for
// a delayed release, because a render pass may still be inside it.
bool AudioProcess::setEffect(unsigned slot, std::shared_ptr<Effect> effect) {
    if (slot >= kSlots) return false;
    SongUnit &u = songs_[slot];
    std::shared_ptr<Effect> old;
    {
        std::lock_guard<std::mutex> lock(effectLock_);
        old = std::move(u.effectHold);
        u.effectHold = effect;
        u.effect.store(effect.get());
    }
    if (old != effect) releaseEffectLater(std::move(old), &u);
    return true;
}

// Works on a copied reference, so the lock is not held during setParam() and the effect stays
// alive if another one is set meanwhile.
void AudioProcess::setEffectParam(unsigned slot, const std::map<std::string, EffectParam> &params) {
    if (slot >= kSlots) return;
    std::shared_ptr<Effect> e;
    {
        std::lock_guard<std::mutex> lock(effectLock_);
        e = songs_[slot].effectHold;
    }
    if (!e) return;
    std::vector<std::pair<std::string, EffectParam>> list(params.begin(), params.end());
    e->setParam(list);
}

// The release store pairs with the acquire load in doEffect(): a pass that sees the switch on also
// sees what the caller wrote before it.
void AudioProcess::enableEffect(unsigned slot, bool enable) {
    if (slot < kSlots) songs_[slot].effectEnable.store(enable, std::memory_order_release);
}

// Bands 0 to 9 match the ten that the equalizer node sets up; others are ignored. The gain goes to
// both graphs, so what is heard and what is mixed are shaped alike.
void AudioProcess::setEQParam(int band, float gain) {
    if (band < 0 || band > 9) return;
    if (AudioNodeEx *eq = recordGraphEx_ ? recordGraphEx_->findNodeById("eq") : nullptr) eq->setGain(gain, unsigned(band));
    // The save graph is made on the control queue: read it through its published pointer.
    AudioGraphEx *save = saveGraphPublished_.load(std::memory_order_acquire);
    if (AudioNodeEx *eq = save ? save->findNodeById("eq") : nullptr) eq->setGain(gain, unsigned(band));
}

// ---- volumes ----------------------------------------------------------------------------------

void AudioProcess::setVolume(unsigned slot, float volume) {
    if (slot >= kSlots) return;
    controlQueue().async([this, slot, volume] {
        // Stored as well as applied, because createSaveAUGraphEx() gives these levels to the save
        // graph's inputs when it prepares a take or a mix.
        volumes_[slot] = volume;
        recordGraphEx_->setInputVolumeById("mixer", slot, volume);
        if (recordEnable_.load() && saveGraphEx_) saveGraphEx_->setInputVolumeById("mixer", slot, volume);
    });
}

void AudioProcess::setVolume(float volume) {
    controlQueue().async([this, volume] {
        recordGraphEx_->setOutputVolumeById("mixer", volume);
        if (recordEnable_.load() && saveGraphEx_) saveGraphEx_->setOutputVolumeById("mixer", volume);
    });
}

// ---- play, stop, pause ------------------------------------------------------------------------

bool AudioProcess::accompanimentReadable() {
    const SongUnit &u = songs_[songBus_];
    if (!u.song) return true;   // nothing attached: plays silence until the voice ends
    return u.isSilence || u.file || u.assetReader;
}

// The flag folds repeated calls into one waiting task. It is cleared before _play() runs, so a
// call made during that is queued again and not lost. stop() works the same way.
void AudioProcess::play() {
    if (playQueued_.exchange(true)) return;
    controlQueue().async([this] {
        playQueued_ = false;
        _play();
    });
}

// Starts from where the files stand: at the head after _stop(), or at the place a setProgress() on
// a stopped player chose. Sources, callbacks and recordEnable_ are settled before _start(), which
// picks status and pools from that flag.
void AudioProcess::_play() {
    const int s = status_.load();
    if (s == kPlaying || s == kRecording || s == kPaused || s == kSaving) _stop();   // pools off first
    if (!accompanimentReadable()) {
        lastError_ = kErrorSource;
        _stop();
        announceStatus();
        return;
    }
    // A recording leaves recordRenderCallback() on this input, so playback puts the reading
    // callback back.
    recordGraphEx_->setRenderSafelyById("mixer", recordBus_, {&AudioProcess::mixerInputCallback, this});
    refreshSourceFlags();
    previewPool_->setCallback(previewRecord());
    // Output 1 of the root node feeds the captured voice. Playback switches it off and _record()
    // switches it on.
    recordGraphEx_->rootNode()->disableOutput(1);
    setMixerEnable(recordGraphEx_.get(), recordBus_, true);
    setMixerEnable(recordGraphEx_.get(), songBus_, true);
    recordEnable_ = false;
    _start();
    announceStatus();
}

// The preview pool starts before the graph that reads from it, so decoding is under way by the
// first pull. The save graph comes last, since its input is what the playback graph's callbacks
// put into savePool_.
void AudioProcess::_start() {
    const int s = status_.load();
    if (s == kPlaying || s == kRecording) return;
    endFlag_ = 0;
    // Marks the tick count at the start. watchDevice() reports a failure only when the device has
    // called back beyond this mark and then fallen silent.
    ticksAtStart_ = renderTicks_.load();
    status_ = recordEnable_.load() ? kRecording : kPlaying;
    previewPool_->start();
    if (recordEnable_.load()) recordPool_->start();
    recordGraphEx_->start();
    if (recordEnable_.load() && saveGraphEx_) saveGraphEx_->start();
    noteDeviceError();
}

// The cast to RemoteIOUnit is valid only after the kind() check. The text is copied under a lock
// because soundDeviceError() may be called from another thread, and an empty text clears an
// earlier error.
void AudioProcess::noteDeviceError() {
    media::AudioUnit *unit = recordGraphEx_ && recordGraphEx_->rootNode() ? recordGraphEx_->rootNode()->unit() : nullptr;
    if (!unit || unit->kind() != media::kUnitRemoteIO) return;
    const std::string error = static_cast<media::RemoteIOUnit *>(unit)->lastDeviceError();
    if (!error.empty()) engine::engineLog("no sound card (%s): going on with the file-backed device", error.c_str());
    std::lock_guard<std::mutex> lock(deviceErrorLock_);
    deviceError_ = error;
}

std::uint64_t AudioProcess::soundDeviceUnderruns() const {
    media::AudioUnit *unit = recordGraphEx_ && recordGraphEx_->rootNode() ? recordGraphEx_->rootNode()->unit() : nullptr;
    if (!unit || unit->kind() != media::kUnitRemoteIO) return 0;
    return static_cast<media::RemoteIOUnit *>(unit)->deviceUnderruns();
}

std::string AudioProcess::soundDeviceError() const {
    std::lock_guard<std::mutex> lock(deviceErrorLock_);
    return deviceError_;
}

void AudioProcess::stop() {
    if (stopQueued_.exchange(true)) return;
    controlQueue().async([this] {
        stopQueued_ = false;
        _stop();
        announceStatus();
    });
}

// Ends whatever is running and returns files and counters to the start; announcing is left to the
// caller. During playback and recording the graph stops first, so no callback adds frames while
// closeRecording() empties the pools. A player that is already stopped is left alone, which keeps
// a position chosen by setProgress().
void AudioProcess::_stop() {
    const int s = status_.load();
    if (s == kStopped) return;
    if (s == kSaving) {
        engine::engineLog("stop saveGraphEx");
        previewPool_->drainOut();
        if (saveGraphEx_) saveGraphEx_->stop();
        previewPool_->stop();
        closeSaveFile(false);   // an interrupted mix is not kept
    } else if (s == kPlaying || s == kRecording || s == kPaused) {
        engine::engineLog("stop recordGraphEx");
        recordGraphEx_->stop();
        if (recordEnable_.load()) closeRecording();
        engine::engineLog("stop previewPool");
        previewPool_->stop();
    }
    engine::engineLog("_stop seek to Head");
    // During a seek the caller moves the files itself right afterwards, so going back to the head
    // is skipped.
    if (!inSeeking_.load()) _seek(0, 0);
    endFlag_ = 0;
    status_ = kStopped;
    framePlayed_ = 0;
    voiceCaptured_ = 0;
}

// Stops only the graph. The pools keep their threads and buffered frames, and prevStatus_
// remembers whether resume() goes back to playing or recording.
void AudioProcess::pause() {
    controlQueue().async([this] {
        const int s = status_.load();
        if (s == kIdle || s == kStopped || s == kPaused || s == kSaved || s == kEnded || s == kSaving) return;
        prevStatus_ = s;
        recordGraphEx_->stop();
        setStatus(kPaused);
    });
}

void AudioProcess::resume() {
    controlQueue().async([this] {
        engine::engineLog("resume status = %d", status_.load());
        const int s = status_.load();
        if (s != kPaused) return;
        // Starts the graph alone and not through _start(): the pools are still running, and the
        // end flags and the tick mark have to stay as they were.
        recordGraphEx_->start();
        setStatus(prevStatus_);
    });
}

// The root unit is swapped on the control queue, where it is also started and stopped, never on
// the thread that reports the interruption.
void AudioProcess::fixIOS7_66628() {
    controlQueue().async([this] {
        if (recordGraphEx_ && recordGraphEx_->rootNode()) recordGraphEx_->rootNode()->fixIOS7_66628();
    });
}

// ---- seeking ----------------------------------------------------------------------------------

void AudioProcess::seek(std::uint64_t frame, float seconds) {
    // The slots' files and the pools' buffers belong to the pool threads while they run, and
    // every queued operation changes them: the seek runs on the control queue like the rest. The
    // caller waits for it, so the new status is there when seek returns.
    controlQueue().sync([this, frame, seconds] { seekOnQueue(std::int64_t(frame), seconds); });
}

// A paused player stays paused at the new place, while a stopped one starts playing from it.
// inSeeking_ stays set until the files are in place, so that _stop() does not send them to the
// head first.
void AudioProcess::seekOnQueue(std::int64_t frame, float seconds) {
    inSeeking_ = true;
    const int s = status_.load();
    if (s != kStopped && s != kPaused) _stop();
    // A paused player's pool threads go on reading ahead from the old place (and wait on full
    // buffers): they end before the files move, then refill from the new place, so the resume
    // plays from there.
    const bool poolsRestart = s == kPaused;
    const bool recording = poolsRestart && recordEnable_.load();
    if (poolsRestart) {
        previewPool_->stop();
        if (recording) recordPool_->stop();
    }
    _seek(frame, seconds);
    if (poolsRestart) {
        previewPool_->start();
        if (recording) recordPool_->start();
    } else {
        _start();
    }
    inSeeking_ = false;
    announceStatus();
}

// A frame of -1 means that the place is given in seconds: 2.0 at 44100 Hz is frame 88200. It moves
// files that the pool threads read, so those threads have to be stopped. A slot being recorded
// keeps its write position.
void AudioProcess::_seek(std::int64_t frame, float seconds) {
    if (frame == -1) frame = std::int64_t(double(seconds) * graphSampleRate_);
    if (frame < 0) frame = 0;
    for (unsigned i = 0; i < kSlots; ++i) {
        SongUnit &u = songs_[i];
        if (u.file && !u.isRecord) {
            // Converts graph frames to file frames: frame 44100 of a 44100 Hz graph is frame 48000
            // in a 48000 Hz file.
            if (u.file->seek(std::int64_t(double(frame) * u.sampleRate / graphSampleRate_))) engine::engineLog("seek error");
            // A slot that had run out was muted by silence() and marked in endFlag_. Both are
            // undone here, since it has frames again after the seek.
            setMixerEnable(recordGraphEx_.get(), i, true);
            endFlag_.fetch_and(~(1u << i));
            // Reads back where the file landed, so that the pools and framePlayed_ agree with it.
            // Slots later in the loop are moved to this corrected place too.
            if (i == recordBus_) frame = std::int64_t(double(u.file->tell()) * graphSampleRate_ / u.sampleRate);
        } else if (u.song && !u.song->ipodSongURL.empty()) {
            createAsset(i, frame);
        }
        // The copied reference keeps the effect alive while reset() runs outside the lock.
        std::shared_ptr<Effect> effect;
        {
            std::lock_guard<std::mutex> lock(effectLock_);
            effect = u.effectHold;
        }
        if (effect) effect->reset();
    }
    previewPool_->seek(frame);
    if (recordEnable_.load()) recordPool_->seek(frame);
    framePlayed_ = std::uint64_t(frame);
}

// Each request takes a number, and a task that is no longer the newest returns without doing
// anything. Of several requests waiting in the queue only the last one moves the player.
void AudioProcess::setProgress(float fraction) {
    const std::uint64_t gen = ++progressGeneration_;
    controlQueue().async([this, fraction, gen] {
        if (gen != progressGeneration_.load()) return;   // a newer request supersedes this one
        const int s = status_.load();
        const std::int64_t total = songs_[s == kRecording ? songBus_ : recordBus_].totalSize.load();
        // The fraction applies to the same slot as in progress(): 0.25 of 441000 frames is frame
        // 110250. A fraction of 1 or more stops the player instead of seeking.
        const std::int64_t target = std::int64_t(double(fraction) * double(total));
        if (fraction >= 1.0f) {
            _stop();
            announceStatus();
            return;
        }
        inSeeking_ = true;
        if (s == kStopped) {
            _seek(target, 0);
        } else {
            _stop();
            _seek(target, 0);
            if (s == kPaused) {
                _start();
                status_ = prevStatus_;
            } else if (s == kPlaying) {
                _start();
            }
        }
        inSeeking_ = false;
        announceStatus();
    });
}

// ---- render callbacks -------------------------------------------------------------------------

int AudioProcess::mixerInputCallback(void *ref, std::uint32_t *flags, const AudioTimeStamp *ts, std::uint32_t bus,
                                     std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioProcess *>(ref);
    // Counted on bus 0 only, so one pull of the mixer is one tick however many inputs it has.
    if (bus == 0) p->renderTicks_.fetch_add(1, std::memory_order_relaxed);
    // Bits 0 to 2 mark slots that have ended and bit 3 (value 8) the end of the whole song. With
    // bit 3 set each input delivers silence until _start() or _stop() clears the flags.
    const unsigned ef = p->endFlag_.load();
    if (ef & 8) {
        media::zeroBufferList(data, frames);
        *flags |= media::kRenderOutputIsSilence;
        return 0;
    }
    // All three slots are marked. Bit 3 is set along with the event, so later calls take the
    // branch above and the stop is not posted again.
    if ((ef & 7) == 7) {
        p->endFlag_.fetch_or(8);
        p->events_->post(RenderEvents::kStop);
        media::zeroBufferList(data, frames);
        *flags |= media::kRenderOutputIsSilence;
        return 0;
    }
    if (bus >= kSlots || (ef & (1u << bus)) || !p->hasSong_[bus].load()) {
        // An empty slot (no song at all) is silent and never ends the song.
        media::zeroBufferList(data, frames);
        *flags |= media::kRenderOutputIsSilence;
        return 0;
    }
    std::uint32_t delivered = frames;
    if (p->isSilent_[bus].load()) {
        media::zeroBufferList(data, frames);
        *flags |= media::kRenderOutputIsSilence;
        // A silent song has no frames that could run out, so its end is found by comparing the
        // played frames with its length.
        if (bus == p->songBus_ && p->framePlayed_.load() >= std::uint64_t(p->songs_[bus].totalSize.load())) {
            p->endFlag_ = 8;
            p->events_->post(RenderEvents::kEnd);
        }
    } else {
        std::uint32_t got = 0;
        // A device without a deadline waits for the render: waiting for the decoder here
        // keeps a loaded machine from putting gaps into what it plays.
        if (ts && (ts->flags & media::kTimeStampNoDeadline)) poolAwaitFrames(p->previewPool_.get(), int(bus), frames);
        if (poolReadFrames(p->previewPool_.get(), int(bus), frames, data, &got) == media::kAudioEndOfStream) {
            *flags |= media::kRenderOutputIsSilence;
            // Below version 4 a slot ends on its own: it is marked and muted, and only the end of
            // songBus_ ends the song. From version 4 on, the end of either source ends it for
            // both.
            if (p->version_ < 4.0f) {
                if (bus == p->songBus_) p->events_->post(RenderEvents::kEnd);
                p->endFlag_.fetch_or(1u << bus);
                p->events_->post(RenderEvents::kSilenceSlot0 << bus);
            } else {
                p->endFlag_ = 8;
                p->events_->post(RenderEvents::kEnd);
            }
            return 0;
        }
        // Counts the frames that were really read, so the position does not run ahead when the
        // pool had fewer than the device asked for.
        delivered = got;
    }
    if (bus == p->songBus_) p->framePlayed_ += delivered;
    p->doEffect(bus, data, frames);
    // Taken after the effect but before the playback mixer's volume, because the save graph
    // applies the input volumes in a mixer of its own.
    if (p->recordEnable_.load()) poolWriteFrames(p->savePool_.get(), int(bus), frames, data, nullptr);
    return 0;
}

// The voice a device captures lies behind what it played by the device's round trip (output
// latency until the singer hears the beat, input latency until the microphone's frame reaches
// the callback). The take leaves out that many of its first captured frames, in the voice file
// and the live mix alike, so the voice sits on the beat the singer heard. The round trip comes
// with the device's time stamp; without one the take leaves out its first buffer only (the
// capture's first buffer is not kept) and is shifted by nothing that was not measured or reported.
int AudioProcess::recordRenderCallback(void *ref, std::uint32_t *flags, const AudioTimeStamp *ts, std::uint32_t bus,
                                       std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioProcess *>(ref);
    if (bus != p->recordBus_) return 0;   // programming error: "this->recordBus == inBusNumber"
    // The capture is mono: the left channel goes to both.
    std::memcpy(data->buffers[1].data, data->buffers[0].data, std::size_t(frames) * 4);
    const std::uint64_t captured = p->voiceCaptured_.load(std::memory_order_relaxed);
    if (captured == 0) {
        const bool known = ts && (ts->flags & media::kTimeStampRoundTripValid) && ts->roundTrip >= 0;
        // The round trip is in frames and rounded to the nearest one: 1764.6 skips 1765 frames. It
        // is fixed on the first buffer of the take, while voiceCaptured_ is still 0.
        p->voiceSkip_ = known ? std::uint64_t(std::llround(ts->roundTrip)) : frames;
    }
    p->voiceCaptured_.store(captured + frames, std::memory_order_relaxed);
    // The skip may span several buffers. With 700 frames to skip and buffers of 512, the first is
    // dropped whole, the second loses 188 frames and keeps 324, and later ones are kept whole.
    const std::uint64_t skip = p->voiceSkip_ > captured ? std::min<std::uint64_t>(p->voiceSkip_ - captured, frames) : 0;
    if (skip < frames) {
        // Only the list is copied, not the samples: the pointers move past the skipped frames
        // while data stays valid for the mixer. An effect applied to kept therefore changes the
        // samples in data too.
        AudioBufferList kept = *data;
        for (std::uint32_t c = 0; c < kept.numberBuffers; ++c) {
            kept.buffers[c].data = static_cast<std::uint8_t *>(kept.buffers[c].data) + skip * 4;
            kept.buffers[c].dataByteSize = std::uint32_t(frames - skip) * 4;
        }
        const std::uint32_t n = std::uint32_t(frames - skip);
        // Written before doEffect(), so the voice file gets the plain voice, while the mix gets it
        // with the effect.
        poolWriteFrames(p->recordPool_.get(), int(bus), n, &kept, nullptr);
        p->doEffect(bus, &kept, n);
        poolWriteFrames(p->savePool_.get(), int(bus), n, &kept, nullptr);
    }
    if (!p->isHeadphone_.load()) *flags |= media::kRenderOutputIsSilence;   // no voice in the speaker
    return 0;
}

// Pulled by the save graph while recording. It takes out of savePool_ what the playback graph's
// callbacks put there, which lets the mix be written away from the device's thread.
int AudioProcess::saveInputRealTime(void *ref, std::uint32_t *, const AudioTimeStamp *, std::uint32_t bus,
                                    std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioProcess *>(ref);
    std::uint32_t got = 0;
    poolReadFrames(p->savePool_.get(), int(bus), frames, data, &got);
    // The accompaniment's count sets the length of the final, shorter pass in saverRealTime().
    if (bus == p->songBus_) p->savePassFrames_.store(got, std::memory_order_relaxed);
    return 0;
}

int AudioProcess::saverRealTime(void *ref, std::uint32_t *, const AudioTimeStamp *, std::uint32_t,
                                std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioProcess *>(ref);
    // Ends the loop once the take is closed, so nothing is written after recordEnable_ is cleared.
    if (!p->recordEnable_.load()) return media::kAudioRenderDone;
    // The pool runs dry (idle) in the pass that read the take's last frames, after the drain at
    // stop. That pass is mostly shorter than a whole one: its frames of the accompaniment are
    // the take's tail, written before the loop ends, so the mix is as long as the take.
    const bool last = p->savePool_->isIdle();
    // On the last pass only the frames that were really read are written: with passes of 4096 and
    // 1500 frames left, the file gets 1500.
    const std::uint32_t n = last ? std::min(frames, p->savePassFrames_.load(std::memory_order_relaxed)) : frames;
    // After the first write error the frames are dropped but the loop goes on, so savePool_ is
    // still emptied and the voice recording can continue.
    if (n > 0 && p->savedFile_ && p->mixWriteError_.load() == 0) {
        int err = p->savedFile_->write(n, data);
        if (err) {
            engine::engineErrorLog("ExtAudioFileWrite", err);
            int expected = 0;
            p->mixWriteError_.compare_exchange_strong(expected, err);
        }
    }
    return last ? media::kAudioRenderDone : 0;
}

int AudioProcess::readAudio(unsigned slot, std::uint32_t frames, AudioBufferList *list) {
    const unsigned bit = 1u << slot;
    if (!songs_[slot].file) {
        endFlag_.fetch_or(bit);
        media::zeroBufferList(list, frames);
        return media::kAudioEndOfStream;
    }
    if (endFlag_.load() & bit) {
        media::zeroBufferList(list, frames);
        return media::kAudioEndOfStream;
    }
    // The bit is set at once, because saverOffline() reads it in the same pass. Muting the input
    // changes the graph and is handed to the control queue.
    auto ended = [&] {
        engine::engineLog("readAudio bus %d write finished", int(slot));
        endFlag_.fetch_or(bit);
        controlQueue().async([this, slot] { silence(slot); });
    };
    // A source rarely ends on a whole pass: its last, shorter pass is mixed (silence after it)
    // and the slot ends with it, so the mix keeps the source's tail.
    const std::uint64_t left = poolFramesLeft(previewPool_.get(), int(slot));
    if (left > 0 && left < frames) {
        poolReadFrames(previewPool_.get(), int(slot), std::uint32_t(left), list, nullptr);
        // With 300 frames left in a pass of 512, the first 300 are read and the other 212, or 848
        // bytes per channel, are zeroed. The result is 0, not end of stream, so the pass is not
        // flagged as silent and the tail is mixed.
        for (std::uint32_t c = 0; c < list->numberBuffers; ++c)
            std::memset(static_cast<std::uint8_t *>(list->buffers[c].data) + left * 4, 0, std::size_t(frames - left) * 4);
        ended();
        return 0;
    }
    if (poolReadFrames(previewPool_.get(), int(slot), frames, list, nullptr) == media::kAudioEndOfStream) {
        ended();
        return media::kAudioEndOfStream;
    }
    return 0;
}

int AudioProcess::saveInputOffline(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t bus,
                                   std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioProcess *>(ref);
    if (bus < unsigned(kSlots) && p->songs_[bus].file) {
        // The last pass waits only for the frames the source still has.
        const std::uint64_t left = poolFramesLeft(p->previewPool_.get(), int(bus));
        poolAwaitFrames(p->previewPool_.get(), int(bus), std::uint32_t(std::min<std::uint64_t>(frames, left)));
    }
    int r = p->readAudio(bus, frames, data);
    if (bus == p->songBus_) p->framePlayed_ += frames;
    // A slot's end becomes a silence flag and not an error, because saverOffline() decides when
    // the loop is over.
    if (r) *flags |= media::kRenderOutputIsSilence;
    return 0;
}

bool AudioProcess::flushHugeBuffer() {
    // hugeFree_ counts the bytes still free in each channel: with 2080768 free, 16384 bytes are
    // used, which is 4096 frames.
    const std::uint32_t used = kHugeBytes - hugeFree_;
    if (used > 0 && savedFile_ && mixWriteError_.load() == 0) {
        AudioBufferList l;
        l.numberBuffers = 2;
        for (int c = 0; c < 2; ++c) {
            l.buffers[c].numberChannels = 1;
            l.buffers[c].dataByteSize = used;
            l.buffers[c].data = hugeBuffer_[c].data();
        }
        int err = savedFile_->write(used / 4, &l);
        if (err) {
            int expected = 0;
            mixWriteError_.compare_exchange_strong(expected, err);
            hugeFree_ = kHugeBytes;
            return false;
        }
    }
    // The buffer counts as empty after each call, whether it was written or skipped because of an
    // earlier error. This is what lets the retry in saverOffline() succeed. False is returned only
    // when the write in this call fails.
    hugeFree_ = kHugeBytes;
    return true;
}

// Collects mixed passes in hugeBuffer_ and writes them in large pieces. As long as no slot has
// ended, it flushes only when a pass no longer fits; the pass in which an end bit appears is
// added, flushed and ends the loop.
int AudioProcess::saverOffline(void *ref, std::uint32_t *, const AudioTimeStamp *, std::uint32_t,
                               std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioProcess *>(ref);
    const std::uint32_t bytes = frames * 4;
    auto append = [&]() -> bool {
        if (bytes > p->hugeFree_) return false;
        const std::uint32_t at = kHugeBytes - p->hugeFree_;
        for (int c = 0; c < 2; ++c) std::memcpy(p->hugeBuffer_[c].data() + at, data->buffers[c].data, bytes);
        p->hugeFree_ -= bytes;
        return true;
    };
    if ((p->endFlag_.load() & 7) == 0) {
        while (!append()) {
            if (!p->flushHugeBuffer()) {
                engine::engineErrorLog("ExtAudioFileWrite 1", p->mixWriteError_.load());
                p->events_->post(RenderEvents::kFinishSaving);
                return media::kAudioRenderDone;
            }
        }
        return 0;
    }
    // A slot has ended: this pass is the last one.
    if (!append()) {
        if (p->flushHugeBuffer()) append();
    }
    if (!p->flushHugeBuffer()) engine::engineErrorLog("ExtAudioFileWrite 2", p->mixWriteError_.load());
    // The file is closed later by finishSaving() on the control queue. That method stops the save
    // graph, and this callback is still running on the graph's own thread.
    p->events_->post(RenderEvents::kFinishSaving);
    return media::kAudioRenderDone;
}

// ---- recording --------------------------------------------------------------------------------

void AudioProcess::record(std::shared_ptr<EngineSong> recorder, const std::string &saveTo) {
    controlQueue().async([this, recorder, saveTo] {
        _record(recorder, saveTo);
        engine::engineLog("record started status %d", status_.load());
        // A failed start is announced too: the status is then kStopped and lastError_ holds the
        // reason.
        announceStatus();
    });
}

// Does not announce the status, because record() does that once _record() has returned.
void AudioProcess::recordTakeFailure(int error) {
    lastError_ = error;
    status_ = kStopped;
}

// Prepares files, save graph, pool callbacks and flags before _start(). Without a voice file or a
// readable accompaniment there is no take, while a mix file that cannot be created still lets the
// voice be recorded.
void AudioProcess::_record(std::shared_ptr<EngineSong> recorder, const std::string &saveTo) {
    engine::engineLog("starting record");
    _stop();
    // Cleared after _stop(), because closing an earlier take there may set these errors.
    lastError_ = kErrorNone;
    mixWriteError_ = 0;
    voiceWriteError_ = 0;
    voiceFramesWritten_ = 0;
    if (!recorder || recorder->fileURL.empty()) {
        recordTakeFailure(kErrorVoiceFile);
        return;
    }
    if (!accompanimentReadable()) {
        engine::engineLog("_record accompaniment cannot be read");
        recordTakeFailure(kErrorSource);
        return;
    }
    recordGraphEx_->setRenderSafelyById("mixer", recordBus_, {&AudioProcess::recordRenderCallback, this});
    SongUnit &voice = songs_[recordBus_];
    voice.file.reset();
    voice.song = recorder;
    voice.isSilence = false;
    voice.totalSize = 0;
    // The take is written under a temporary name; the earlier "record.caf" stays until it succeeds.
    voiceFileFinal_ = recorder->fileURL;
    voiceFilePart_ = recorder->fileURL + ".part";
    std::unique_ptr<AudioFile> file;
    int err = AudioFile::createWithURL(voiceFilePart_, AudioFile::kFileCAF, engine::voiceFileFormat(), &file);
    if (err) {
        engine::engineLog("_record cannot create file %s", voiceFilePart_.c_str());
        voice.song.reset();
        recordTakeFailure(kErrorVoiceFile);
        return;
    }
    // The pool delivers frames in the engine's format, and the file converts them to the voice
    // file's own format when they are written.
    err = file->setClientDataFormat(engine::clientFormat(graphSampleRate_));
    if (err) {
        engine::engineErrorLog("_record ExtAudioFileSetProperty (client data format)", err);
        file.reset();
        removeQuietly(voiceFilePart_);
        voice.song.reset();
        recordTakeFailure(kErrorVoiceFile);
        return;
    }
    voice.file = std::move(file);
    voice.sampleRate = graphSampleRate_;
    if (!createSaveFile(saveTo)) lastError_ = kErrorMixFile;   // the voice is still recorded
    createSaveAUGraphEx(true);
    // Has to precede refreshSourceFlags(), which derives from it that this slot is written to and
    // is not a source to read.
    voice.isRecord = true;
    refreshSourceFlags();
    previewPool_->setCallback(previewRecord());
    recordPool_->setCallback(voiceRecord());
    savePool_->setCallback(bufferOnlyRecord());
    recordEnable_ = true;
    recordGraphEx_->rootNode()->enableOutput(1);
    setMixerEnable(recordGraphEx_.get(), songBus_, true);
    // The voice input is on before the device starts: enabled afterwards, the first buffers of
    // the take (a number that depends on thread timing) would be lost and the voice would sit
    // early against the accompaniment by a varying amount.
    setMixerEnable(recordGraphEx_.get(), recordBus_, true);
    _start();
}

// Writes to a temporary name beside the target, so an earlier mix survives until
// closeSaveFile(true) renames the new one. The voice file's lifecycle is separate, so a failure
// here only makes the mix missing.
bool AudioProcess::createSaveFile(const std::string &url) {
    closeSaveFile(false);
    {
        // A mix an earlier player left open is closed (and not kept) before a new one starts.
        std::lock_guard<std::mutex> lock(g_openMixLock);
        // Only closes the file: the player that opened it still owns the object and destroys it in
        // its own closeSaveFile().
        if (g_openMix) {
            g_openMix->close();
            g_openMix = nullptr;
        }
    }
    mixWriteError_ = 0;
    savedFileFinal_ = url;
    savedFilePart_ = url + ".part";
    std::unique_ptr<AudioFile> file;
    int err = AudioFile::createWithURL(savedFilePart_, AudioFile::kFileMPEG4, engine::mixFileFormat(), &file);
    if (err) {
        engine::engineLog("createSaveFile cannot create file %s", url.c_str());
        engine::engineErrorLog("createSaveFile ExtAudioFileCreateWithURL", err);
        savedFileFinal_.clear();
        return false;
    }
    err = file->setClientDataFormat(engine::clientFormat(graphSampleRate_));
    if (err) {
        engine::engineErrorLog("createSaveFile ExtAudioFileSetProperty (client data format)", err);
        file.reset();
        removeQuietly(savedFilePart_);
        savedFileFinal_.clear();
        return false;
    }
    savedFile_ = std::move(file);
    std::lock_guard<std::mutex> lock(g_openMixLock);
    g_openMix = savedFile_.get();
    return true;
}

// Closes the file before judging it, because the close can fail too, and such an error counts like
// a failed write. The mix is kept only when the caller wants it and no error was noted; otherwise
// the temporary file is removed. With no file open, it returns true and changes nothing.
bool AudioProcess::closeSaveFile(bool keep) {
    if (!savedFile_) return true;
    {
        std::lock_guard<std::mutex> lock(g_openMixLock);
        // Withdrawn before the object is destroyed, or the next createSaveFile() would try to
        // close a file that no longer exists.
        if (g_openMix == savedFile_.get()) g_openMix = nullptr;
    }
    int err = savedFile_->close();
    savedFile_.reset();
    if (err) {
        int expected = 0;
        mixWriteError_.compare_exchange_strong(expected, err);
    }
    bool ok = keep && mixWriteError_.load() == 0;
    if (ok) ok = moveIntoPlace(savedFilePart_, savedFileFinal_);
    else removeQuietly(savedFilePart_);
    if (!ok && keep) lastError_ = kErrorMixWrite;
    savedFileFinal_.clear();
    return ok;
}

// The graph is built once and then reused with other callbacks: the real-time pair reads savePool_
// during a take, the offline pair reads the files through previewPool_.
void AudioProcess::createSaveAUGraphEx(bool realTime) {
    const media::RenderCallbackStruct input{realTime ? &AudioProcess::saveInputRealTime : &AudioProcess::saveInputOffline, this};
    const media::RenderCallbackStruct saver{realTime ? &AudioProcess::saverRealTime : &AudioProcess::saverOffline, this};
    if (!saveGraphEx_) {
        saveGraphEx_ = AudioGraphEx::initWithMixerEQSilence(engine::clientFormat(graphSampleRate_), input, input, saver, 0);
        // The release store lets setEQParam(), which loads the pointer with acquire, see a
        // completely built graph.
        saveGraphPublished_.store(saveGraphEx_.get(), std::memory_order_release);
    } else {
        saveGraphEx_->setRenderSafelyById("root", 0, saver);
        saveGraphEx_->setRenderSafelyById("mixer", 0, input);
        saveGraphEx_->setRenderSafelyById("mixer", 1, input);
    }
    // silence() may have muted an input in an earlier mix, so both are enabled again and get the
    // current volumes.
    for (unsigned i = 0; i < 2; ++i) {
        setMixerEnable(saveGraphEx_.get(), i, true);
        saveGraphEx_->setInputVolumeById("mixer", i, volumes_[i].load());
    }
}

// Ends a take in order: first the voice file, then the live mix, then the decision about what is
// kept. The playback graph has to be stopped already, so that no more frames enter the pools.
void AudioProcess::closeRecording() {
    recordPool_->stop();   // its reader writes what is buffered first
    SongUnit &voice = songs_[recordBus_];
    int closeErr = voice.file ? voice.file->close() : 0;
    voice.file.reset();
    voice.song.reset();
    voice.isRecord = false;
    refreshSourceFlags();
    // After the drain the save graph reads what is left. Once the pool is idle, saverRealTime()
    // writes the tail and ends the loop.
    savePool_->drainOut();
    if (saveGraphEx_) {
        AudioNodeEx *root = saveGraphEx_->rootNode();
        // Waits up to 1000 times 5 ms, or 5 seconds, for that loop to finish by itself, because
        // stopping at once could cut off the end of the mix. After that the graph is stopped in
        // any case.
        for (int i = 0; i < 1000 && root->isRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        saveGraphEx_->stop();
    }
    savePool_->reset();
    // Cleared only after the wait, since saverRealTime() ends without writing as soon as it is
    // false.
    recordEnable_ = false;
    // The take is kept only when the voice was written whole and holds something.
    const bool voiceOk = closeErr == 0 && voiceWriteError_.load() == 0 && voiceFramesWritten_.load() > 0 &&
                         !deviceFailed_.load();
    // The mix depends on the voice: when the voice is discarded, the mix is too. A mix with a
    // write error of its own does not affect the voice file.
    if (voiceOk) {
        if (!moveIntoPlace(voiceFilePart_, voiceFileFinal_)) lastError_ = kErrorVoiceFile;
        closeSaveFile(true);
    } else {
        removeQuietly(voiceFilePart_);
        closeSaveFile(false);
        // The order picks the most telling cause: a lost device first, then an empty take when
        // nothing failed but no frame was written, and a voice file error for the rest.
        lastError_ = deviceFailed_.load()                                                              ? kErrorDevice
                     : voiceFramesWritten_.load() == 0 && voiceWriteError_.load() == 0 && closeErr == 0 ? kErrorEmptyTake
                                                                                                          : kErrorVoiceFile;
    }
}

// ---- offline mix ------------------------------------------------------------------------------

void AudioProcess::saveAudio(const std::string &url) {
    controlQueue().async([this, url] { _saveAudio(url); });
}

// Mixes the attached songs from their beginning into one file, without a device. The pool decodes
// through transDataSave(), the save graph mixes at its own pace, and finishSaving() completes the
// job when saverOffline() posts its event.
void AudioProcess::_saveAudio(const std::string &url) {
    engine::engineLog("Starting audio save graph");
    _stop();
    recordEnable_ = false;
    lastError_ = kErrorNone;
    for (auto &b : hugeBuffer_)
        if (b.size() != kHugeBytes) b.assign(kHugeBytes, 0);
    hugeFree_ = kHugeBytes;
    auto fail = [&](int error) {
        closeSaveFile(false);
        lastError_ = error;
        // Announced as stopped with the error, so a host waiting for the mix is not left at 6.
        status_ = kSaving;
        announceStatus();
        status_ = kStopped;
        announceStatus();
    };
    if (!createSaveFile(url)) return fail(kErrorMixFile);
    createSaveAUGraphEx(false);
    endFlag_ = 0;
    bool any = false;
    for (unsigned i = 0; i < kSlots; ++i) {
        SongUnit &u = songs_[i];
        if (!u.song) continue;
        // A song whose file is not open gets another try here before the mix is given up.
        if (!u.file && !u.isSilence) attachSlot(i, u.song);
        if (!u.file) {
            engine::engineErrorLog("_saveAudio ExtAudioFileSetProperty (client data format)", media::kAudioFileInvalid);
            return fail(kErrorSource);
        }
        if (u.file->setClientDataFormat(engine::clientFormat(graphSampleRate_))) {
            engine::engineErrorLog("_saveAudio ExtAudioFileSetProperty (client data format)", media::kAudioFileInvalid);
            return fail(kErrorSource);
        }
        // A stopped player may stand at a place chosen by setProgress(), so each file is put back
        // to its start.
        u.file->seek(0);
        any = true;
    }
    if (!any) return fail(kErrorSource);
    refreshSourceFlags();
    previewPool_->setCallback(saveRecord());
    // finishSaving() and the muting in silence() act on the save graph only in this status.
    status_ = kSaving;
    previewPool_->start();
    saveGraphEx_->start();
    announceStatus();
}

// When the status has changed, a _stop() came first and has already discarded the mix. Otherwise
// graph and pool are stopped before the file is closed and the sources return to the head, because
// their threads use both.
void AudioProcess::finishSaving() {
    if (status_.load() != kSaving) return;
    if (saveGraphEx_) saveGraphEx_->stop();
    previewPool_->stop();
    framePlayed_ = 0;
    const bool ok = closeSaveFile(true);
    _seek(0, 0);
    if (ok) {
        status_ = kSaved;
    } else {
        lastError_ = kErrorMixWrite;
        status_ = kStopped;
    }
    announceStatus();
    engine::engineLog("AudioProcess, finishSaving");
}

// ---- shared by the live players ---------------------------------------------------------------

void AudioProcess::startLive() {
    // Differs from _start() in that the status is always kRecording and recordPool_ stays off, as
    // the live setups write no voice file.
    if (status_.load() == kRecording) return;
    ticksAtStart_ = renderTicks_.load();
    status_ = kRecording;
    previewPool_->start();
    recordGraphEx_->start();
    if (recordEnable_.load() && saveGraphEx_) saveGraphEx_->start();
}

// Moves only the position counter and leaves files and pools where they are. As in _seek(), a
// frame of -1 selects the seconds, and a negative place becomes 0.
void AudioProcess::seekLive(std::int64_t frame, float seconds) {
    if (frame == -1) frame = std::int64_t(double(seconds) * graphSampleRate_);
    framePlayed_ = std::uint64_t(frame < 0 ? 0 : frame);
}

float AudioProcess::liveProgress() const {
    const SongUnit &u = songs_[status_.load() == kRecording ? songBus_ : recordBus_];
    const std::int64_t total = u.totalSize.load();
    return total > 0 ? float(double(framePlayed_.load()) / double(total)) : 0.0f;
}

// fps is used only when the graph is built, so a later call with another value does not change an
// existing graph. Without a saver no graph is built, and an existing one keeps its root callback
// and gets new inputs.
void AudioProcess::createLiveSaveGraph(const media::RenderCallbackStruct &input, const media::RenderCallbackStruct &out,
                                       int fps, bool withSaver) {
    if (!saveGraphEx_) {
        if (!withSaver) return;
        saveGraphEx_ = AudioGraphEx::initWithMixerEQSilence(engine::clientFormat(graphSampleRate_), input, input, out, fps);
        saveGraphPublished_.store(saveGraphEx_.get(), std::memory_order_release);
    } else {
        if (withSaver) saveGraphEx_->setRenderSafelyById("root", 0, out);
        saveGraphEx_->setRenderSafelyById("mixer", 0, input);
        saveGraphEx_->setRenderSafelyById("mixer", 1, input);
    }
    for (unsigned i = 0; i < 2; ++i) {
        setMixerEnable(saveGraphEx_.get(), i, true);
        saveGraphEx_->setInputVolumeById("mixer", i, volumes_[i].load());
    }
}

// Unlike recordRenderCallback(), it leaves out no frames for the device's round trip and writes no
// voice file: the voice goes through the effect into savePool_ only.
int AudioProcess::liveVoiceCallback(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t bus,
                                    std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioProcess *>(ref);
    if (p->isHeadphone_.load()) std::memcpy(data->buffers[1].data, data->buffers[0].data, std::size_t(frames) * 4);
    else *flags |= media::kRenderOutputIsSilence;   // not in the speaker; the buffers keep it
    p->doEffect(bus, data, frames);
    poolWriteFrames(p->savePool_.get(), int(p->recordBus_), frames, data, nullptr);
    return 0;
}

int AudioProcess::liveMicBusCount(void *) { return 2; }

// Only the accompaniment is read ahead from a source; the voice of a live player arrives through
// liveVoiceCallback().
bool AudioProcess::liveMicIsOn(void *ref, int bus) {
    auto *p = static_cast<AudioProcess *>(ref);
    return unsigned(bus) == p->songBus_ && p->sourceOpen_[bus].load();
}

bool AudioProcess::liveSaveIsOn(void *, int bus) { return bus < 2; }
int AudioProcess::liveAudienceBusCount(void *) { return 1; }
bool AudioProcess::liveAudienceIsOn(void *, int bus) { return bus == 0; }

// The caller supplies the transfer, while buses, lengths and source flags come from this player.
PoolCallback AudioProcess::liveMicRecord(TransData micTransfer) {
    return {.callbackRef = this, .transType = 1, .getBusCount = &liveMicBusCount, .getTotalSize = &totalSizePreview,
            .isOn = &liveMicIsOn, .transData = micTransfer};
}

// Only prepares a live session; startLive() starts it. The recordBus_ slot is marked as recording
// but has no file, so refreshSourceFlags() counts it neither as a source nor as a voice to write.
// savePool_ gets no transfer, because render callbacks fill it and the save graph is there to read
// it.
void AudioProcess::setUpLiveMic(std::shared_ptr<EngineSong> voice, const media::RenderCallbackStruct &songInput,
                                TransData micTransfer, const media::RenderCallbackStruct &saveInput,
                                const media::RenderCallbackStruct &saver, int fps) {
    recordGraphEx_->setRenderSafelyById("mixer", recordBus_, {&AudioProcess::liveVoiceCallback, this});
    recordGraphEx_->setRenderSafelyById("mixer", songBus_, songInput);
    SongUnit &unit = songs_[recordBus_];
    unit.file.reset();
    unit.song = std::move(voice);
    unit.isRecord = true;
    if (songs_[songBus_].file) songs_[songBus_].file->seek(0);
    refreshSourceFlags();
    createLiveSaveGraph(saveInput, saver, fps, true);
    previewPool_->setDuration(0.5);
    previewPool_->setCallback(liveMicRecord(micTransfer));
    savePool_->setCallback({.callbackRef = this, .transType = 0, .getBusCount = &liveMicBusCount, .isOn = &liveSaveIsOn});
    recordEnable_ = true;
    recordGraphEx_->rootNode()->enableOutput(1);
    setMixerEnable(recordGraphEx_.get(), songBus_, true);
    setMixerEnable(recordGraphEx_.get(), recordBus_, true);
}

// Sets up listening only: songBus_ is the one active input, while the voice input loses its
// callback and is disabled. With recordEnable_ false, startLive() leaves the save graph alone.
void AudioProcess::setUpLiveAudience(const media::RenderCallbackStruct &listenInput, TransData transfer,
                                     double previewSeconds) {
    recordGraphEx_->setRenderSafelyById("mixer", songBus_, listenInput);
    recordGraphEx_->setRenderSafelyById("mixer", recordBus_, {nullptr, nullptr});
    previewPool_->setDuration(previewSeconds);
    previewPool_->setCallback({.callbackRef = this, .transType = 1, .getBusCount = &liveAudienceBusCount,
                               .isOn = &liveAudienceIsOn, .transData = transfer});
    recordGraphEx_->rootNode()->disableOutput(1);
    setMixerEnable(recordGraphEx_.get(), songBus_, true);
    setMixerEnable(recordGraphEx_.get(), recordBus_, false);
    recordEnable_ = false;
}

// The live counterpart of closeRecording(), with no files to keep or discard. A player that only
// listens is done once its graph has stopped. Stopping previewPool_ is left to the caller.
void AudioProcess::stopLiveGraphs() {
    engine::engineLog("stop recordGraphEx");
    recordGraphEx_->stop();
    if (!recordEnable_.load()) return;
    SongUnit &voice = songs_[recordBus_];
    voice.song.reset();
    voice.file.reset();
    voice.isRecord = false;
    refreshSourceFlags();
    savePool_->drainOut();
    recordEnable_ = false;   // ends the saver's loop
    if (saveGraphEx_) saveGraphEx_->stop();
    savePool_->reset();
}

// The closing half of a live stop, to be called when the pools no longer run, because _seek()
// moves files they read. The new status is not announced here.
void AudioProcess::finishLiveStop() {
    engine::engineLog("_stop seek to Head");
    _seek(0, 0);
    endFlag_ = 0;
    status_ = kStopped;
    framePlayed_ = 0;
}

// Waits for its task, so the stop is complete when this returns.
void AudioProcess::stopLiveOnQueue() {
    controlQueue().sync([this] {
        if (status_.load() != kStopped && status_.load() != kIdle) _stop();
    });
}

// For a subclass to call before its own part is destroyed: by the time the base destructor runs,
// the members and overrides that these threads may use are gone.
void AudioProcess::stopLiveThreads() {
    if (recordGraphEx_) recordGraphEx_->stop();
    if (saveGraphEx_) saveGraphEx_->stop();
    previewPool_->stop();
    savePool_->stop();
    stopEvents();   // its reactions call the subclass's onRenderEvents
}
