/*
 * Runs a live audio session in one of two modes: a singer who plays an accompaniment with a
 * microphone and sends the mix out, or a listener who plays a mix that comes in. For the singer,
 * worker threads fill previewPool_, micSongCallback plays it and copies the result to savePool_,
 * and a second graph takes that through saveInput to packetSaver, which pushes 16-bit PCM packets
 * into the hub. For the listener, audienceTransfer pulls packets from the hub into a ring, and
 * listenCallback plays what reaches previewPool_. Worker, render and control threads meet through
 * atomic flags and frame counters. A session starts in _record, which stops the last one, clears
 * that state, wires the callbacks for the mode and then starts.
 */
#include "AudioStubProcess.h"

#include "AudioFIFOBuffer.h"
#include "AudioFile.h"
#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioProcessPool.h"
#include "Dispatch.h"
#include "EngineLog.h"
#include "EngineSong.h"
#include "MyStreamStub.h"
#include "NotificationCenter.h"
#include "PoolCallback.h"
#include "RenderEvents.h"
#include "SampleFormat.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using media::AudioBufferList;
using media::AudioTimeStamp;
namespace rtmp = app_rtmpclient;

namespace {

// Marker that micTransfer writes over the start of a song's first, silent block. The array holds
// nine bytes with its terminator, but micSongCallback compares the eight letters.
constexpr char kStubBufBegin[9] = "bufbegin";
// A byte count, compared with what the preview pool still holds plus what the ring just gave.
constexpr std::int32_t kStubAudienceUnderRun = 4096;
constexpr auto kStubPreRollPause = std::chrono::milliseconds(20);
// At the accompaniment's end the pool's writer thread would ask again at once: it waits instead.
constexpr auto kStubEndPause = std::chrono::milliseconds(10);

}  // namespace

// With probed false, the next pull has to fill the pre-roll again, and retryCount 0 selects the
// shortest wait of the default cache times.
void BusInfo::reset() {
    hasSentFirstBuf = false;
    hasReachEndOfMusic = false;
    bufRcved = false;
    probed = false;
    retryCount = 0;
}

// A null hub means the shared instance. Output stubs are attached under keys 1 and up, while key 0
// belongs to the input stub that packetSaver pushes into.
AudioStubProcess::AudioStubProcess(double sampleRate, int, rtmp::StreamPacketHub *hub)
    : AudioProcess(sampleRate), hub_(hub ? hub : rtmp::StreamPacketHub::getInstance()) {
    resetBusInfo();
    cacheTimes_ = {1.0, 2.0, 4.0};
    savePool_->setDuration(0.01);
    savePool_->setThreshold(0.05f);
    createRecordAUGraphEx();
    for (int i = 0; i < kOutStubs; ++i) {
        outStubs_[i] = MyStreamStub::alloc(this, graphSampleRate_);
        outStubs_[i]->setPull(true);
        hub_->attachOutStub(i + 1, outStubs_[i]);
    }
    inStub_ = MyStreamStub::alloc(this, graphSampleRate_);
    hub_->attachInStub(0, inStub_);
    pullShouldStop_ = false;
    status_ = kIdle;
    announceStatus();
}

// The stop flag is raised before the threads are stopped, so a worker inside the pull loop of
// pullAndBuffer leaves it. The stubs go last because the workers and the save graph use them until
// then.
AudioStubProcess::~AudioStubProcess() {
    engine::engineLog("AudioStubProcess dealloc");
    stopLiveOnQueue();
    pullShouldStop_ = true;
    stopLiveThreads();
    // Nothing pulls or pushes any more: the endpoints leave the hub and go.
    for (MyStreamStub *&s : outStubs_) {
        hub_->unattachOutStub(s);
        s->release();
        s = nullptr;
    }
    hub_->unattachInStub(inStub_);
    inStub_->release();
    inStub_ = nullptr;
}

void AudioStubProcess::createRecordAUGraphEx() {
    recordGraphEx_->setRenderSafelyById("mixer", songBus_, {&AudioStubProcess::micSongCallback, this});
    recordGraphEx_->setRenderSafelyById("mixer", recordBus_, {&AudioStubProcess::micSongCallback, this});
    setMixerEnable(recordGraphEx_.get(), recordBus_, false);
}

// Stores the mode without touching a running session: the graphs and callbacks are chosen when
// _record next runs.
void AudioStubProcess::setMode(int mode, int) {
    if (mode != mode_.load()) mode_ = mode;
}

// Returns a copy made under the lock, since preRollFor reads the list from a pool worker.
std::vector<double> AudioStubProcess::cacheTimes() const {
    std::lock_guard lock(cacheLock_);
    return cacheTimes_;
}

void AudioStubProcess::setCacheTimes(const std::vector<double> &times) {
    std::lock_guard lock(cacheLock_);
    cacheTimes_ = times;
}

void AudioStubProcess::resetBusInfo() {
    for (BusInfo &b : busInfos_) b.reset();
}

// Gives the seconds of sound to collect before playing, growing with each underrun. With the times
// 1, 2 and 4, retry 0 waits for 1 s, retry 1 for 2 s, and retry 2 or later stays at 4 s. With an
// empty list the retry count itself is the time, capped at 3 s.
double AudioStubProcess::preRollFor(int retries) const {
    std::lock_guard lock(cacheLock_);
    if (cacheTimes_.empty()) return double(std::min(retries, 3));
    return cacheTimes_[std::size_t(std::min<std::size_t>(std::size_t(std::max(retries, 0)), cacheTimes_.size() - 1))];
}

// Counts the frames the output asked for, not those delivered, so it runs on through underruns and
// silence.
double AudioStubProcess::absoluteTime() const { return double(absFrame_.load()) / graphSampleRate_; }

void AudioStubProcess::post(const char *name, int slot) {
    fnd::NotificationCenter::defaultCenter().postOnMain(QString::fromLatin1(name), nullptr, fnd::Value(slot));
}

// ---- transfer records -------------------------------------------------------------------------

// Slot 2 would pull hub key 3, which nothing produces: it would only pre-roll forever and post
// "notif_buffering" every 20 ms. The mic's records (the base's live ones) leave it off.

int AudioStubProcess::micTransfer(void *ref, int bus, std::uint32_t *ioFrames, AudioBufferList *list,
                                  std::int64_t *outMark) {
    auto *p = static_cast<AudioStubProcess *>(ref);
    SongUnit &u = p->songs_[bus];
    BusInfo &info = p->busInfos_[bus];
    // A slot without a source answers end of stream at once, with no frames.
    if (!u.file && !u.assetReader) {
        *ioFrames = 0;
        return media::kAudioEndOfStream;
    }
    // The song's first block is silence carrying the marker, and no source data is read for it.
    // When it comes out of the pool, micSongCallback knows that the new song starts there and sets
    // the clock to 0, however much was queued before it.
    if (unsigned(bus) == p->songBus_ && !info.hasSentFirstBuf.load()) {
        media::zeroBufferList(list, *ioFrames);
        std::memcpy(list->buffers[0].data, kStubBufBegin, sizeof kStubBufBegin);
        *ioFrames = std::min<std::uint32_t>(*ioFrames, kBlockFrames);
        info.hasSentFirstBuf = true;
        return 0;
    }
    const std::uint32_t want = *ioFrames;
    const int err = transDataPreview(ref, bus, ioFrames, list, outMark);
    if (err && err != media::kAudioRenderDone) {
        engine::engineLog("ExtAudioFileRead failure - %d", err);
        engine::engineLog("_transData_Preview preview bus %i is off, size %lu, oldSize %lu", bus,
                          (unsigned long)*ioFrames, (unsigned long)want);
    }
    // This flag lets micSongCallback tell the end of the song from an underrun, as both can give
    // it zero frames.
    if (err || *ioFrames == 0) {
        info.hasReachEndOfMusic = true;
        if (*ioFrames == 0) std::this_thread::sleep_for(kStubEndPause);
    } else if (*ioFrames < want) {
        engine::engineLog("_transData_Preview preview bus %i is off, size %lu, oldSize %lu", bus,
                          (unsigned long)*ioFrames, (unsigned long)want);
    }
    // For a file, the read position after the transfer replaces the mark set by transDataPreview,
    // converted to milliseconds: position 88200 at 44100 Hz gives 2000.
    if (u.file && outMark) {
        const std::int64_t pos = u.file->tell();
        *outMark = pos >= 0 ? std::int64_t(double(pos) * 1000.0 / u.sampleRate) : -1;
    }
    return err;
}

int AudioStubProcess::audienceTransfer(void *ref, int bus, std::uint32_t *ioFrames, AudioBufferList *list,
                                       std::int64_t *outMark) {
    auto *p = static_cast<AudioStubProcess *>(ref);
    const double preRoll = p->preRollFor(p->busInfos_[0].retryCount.load());
    return p->pullAndBuffer(p->outStubs_[0], bus, ioFrames, list, outMark, preRoll, kStubAudienceUnderRun);
}

int AudioStubProcess::pullAndBuffer(MyStreamStub *stub, int slot, std::uint32_t *ioFrames, AudioBufferList *list,
                                    std::int64_t *outMark, double preRoll, std::int32_t underRunBytes) {
    // Moves waiting packets into the stub's ring, then takes up to the wanted frames out of it.
    // Zero frames with result 0 means that nothing is ready yet, not that the stream ended.
    BusInfo &info = busInfos_[slot];
    const std::uint32_t want = *ioFrames;
    *ioFrames = 0;
    rtmp::StreamAVPacket packet(0);
    while (!pullShouldStop_.load() && stub->pull(&packet)) {
        stub->deliver(&packet);
        packet.reset();
    }
    AudioFIFOBuffer *ring = stub->ring();
    // The exchange takes the request exactly once, so a restart asked during this pass is left for
    // the next one.
    if (restartAsked_.exchange(false)) {
        // The old stream's sound still in the ring is read away here, on the ring's reading side.
        if (pullScratch_.size() < 8192) pullScratch_.resize(8192);
        while (ring->read(pullScratch_.data(), std::int32_t(pullScratch_.size() * 2)) > 0) {
        }
        info.probed = false;
        info.bufRcved = false;
        info.retryCount = 0;
        freshStream_ = true;
    }
    // Four bytes make one 16-bit stereo frame, so a 1 s pre-roll at 44100 Hz needs 176400 bytes in
    // the ring. Until then nothing is read and the listener is told that it is buffering. Once
    // probed is set, this test is skipped until an underrun or a restart clears it.
    if (!info.probed.load() && double(ring->left() / 4) < preRoll * graphSampleRate_) {
        info.bufRcved = false;
        post("notif_buffering", slot);
        std::this_thread::sleep_for(kStubPreRollPause);
        return 0;
    }
    info.probed = true;
    if (pullScratch_.size() < std::size_t(want) * 2) pullScratch_.resize(std::size_t(want) * 2);
    std::int64_t mark = -1;
    std::int32_t offset = -1;
    const std::int32_t got = ring->read(pullScratch_.data(), std::int32_t(want * 4), &mark, &offset);
    // The offset is in bytes past the mark. A mark of 2000 ms with offset 17640 at 44100 Hz is 100
    // ms further on, so the block is marked 2100.
    if (outMark)
        *outMark = mark >= 0 ? mark + std::int64_t(double(std::max(offset, 0)) * 1000.0 / (graphSampleRate_ * 4)) : -1;
    // Running low sends the next call back to the pre-roll, but the sound read in this call is
    // still delivered below. Clearing bufRcved lets the received notice be posted once more after
    // the refill.
    if (previewPool_->leftBytes(slot) + got < underRunBytes) {
        info.probed = false;
        info.bufRcved = false;
        ++info.retryCount;   // the next pre-roll is longer
    } else if (!info.bufRcved.load()) {
        post("notif_buffer_recieved", slot);
        info.bufRcved = true;
    }
    if (got <= 0) {
        std::this_thread::sleep_for(kStubPreRollPause);
        return 0;
    }
    *ioFrames = engine::convert16ToEngine(pullScratch_.data(), std::uint32_t(got / 4), list, 0);
    // The new stream's first sound: the clock follows its times from here (a restart asked since
    // keeps it held).
    if (freshStream_) {
        freshStream_ = false;
        if (!restartAsked_.load()) clockHeld_ = false;
    }
    return 0;
}

// The request flag is raised last. If it came first, the worker could take it, receive new sound
// and release the clock before the hold was set here, and the clock would then stay at 0.
void AudioStubProcess::restartListening() {
    clockHeld_ = true;
    framePlayed_ = 0;
    restartAsked_ = true;
}

// ---- render callbacks -------------------------------------------------------------------------

int AudioStubProcess::micSongCallback(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t bus,
                                      std::uint32_t frames, AudioBufferList *data) {
    // Plays one mixer input of the singer's graph from the preview pool, moves the song clock,
    // applies effects and hands the same block to the save pool. It runs on the render thread,
    // where the pool calls do not wait.
    auto *p = static_cast<AudioStubProcess *>(ref);
    if (bus == 0) p->renderTicks_.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t got = 0;
    const int r = poolReadFrames(p->previewPool_.get(), int(bus), frames, data, &got);
    p->absFrame_ += frames;
    if (bus == p->songBus_) {
        BusInfo &info = p->busInfos_[bus];
        // An empty read counts as the end only after micTransfer has seen the source finish. The
        // exchange on musicEndPosted_ keeps the event to one per song, although this branch runs
        // again with each later block.
        if (r == media::kAudioEndOfStream || (got == 0 && info.hasReachEndOfMusic.load())) {
            *flags |= media::kRenderOutputIsSilence;
            if (p->hasSong_[bus].load() && info.hasReachEndOfMusic.load() && info.hasSentFirstBuf.load() &&
                !p->musicEndPosted_.exchange(true))
                p->events_->post(kMusicEnd);
        } else {
            // Adds the frames really received, so the song clock stands still during an underrun.
            p->framePlayed_ += p->hasSong_[bus].load() ? got : 0;
            if (std::memcmp(data->buffers[0].data, kStubBufBegin, 8) == 0) {
                *flags |= media::kRenderOutputIsSilence;
                // The marker bytes are not sound: they are blanked before the effects and the save
                // pool get the block.
                media::zeroBufferList(data, frames);
                p->framePlayed_ = 0;
            }
        }
    }
    // Effects come before the copy to the save pool, so the stream carries the processed sound.
    p->doEffect(bus, data, frames);
    if (p->recordEnable_.load()) {
        // The accompaniment's blocks carry the clock they were played at: the mix packets' times
        // follow it across a block the save side lost or got late.
        const std::int64_t mark =
            bus == p->songBus_ ? std::int64_t(double(p->absFrame_.load()) * 1000.0 / p->graphSampleRate_) : -1;
        poolWriteFrames(p->savePool_.get(), int(bus), frames, data, nullptr, mark);
    }
    return 0;
}

int AudioStubProcess::listenCallback(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t bus,
                                     std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioStubProcess *>(ref);
    std::uint32_t got = 0;
    std::int64_t mark = -1;
    std::int32_t offset = -1;
    poolReadFrames(p->previewPool_.get(), int(bus), frames, data, &got, &mark, &offset);
    if (got == 0) {
        *flags |= media::kRenderOutputIsSilence;
    } else if (bus == p->songBus_ && p->clockHeld_.load()) {
        p->framePlayed_ = 0;   // the last turn's sound, still leaving the pool
    } else if (bus == p->songBus_) {
        // Without a positive mark the clock counts frames. With one it jumps to the stream's own
        // time: 2000 ms and a 1024-byte offset at 44100 Hz give 88200 + 256 = 88456 frames.
        if (mark <= 0) p->framePlayed_ += got;
        else p->framePlayed_ = std::uint64_t(double(mark) * p->graphSampleRate_ / 1000.0) + std::uint64_t(std::max(offset, 0) / 4);
    }
    if (bus == p->songBus_) {
        p->renderTicks_.fetch_add(1, std::memory_order_relaxed);
        p->absFrame_ += frames;
    }
    return 0;
}

int AudioStubProcess::saveInput(void *ref, std::uint32_t *, const AudioTimeStamp *, std::uint32_t bus,
                                std::uint32_t frames, AudioBufferList *data) {
    // Feeds the save graph. An underrun still yields a full block of zeros, and the song bus also
    // moves frameSaved_, from which packetSaver takes its packet times.
    auto *p = static_cast<AudioStubProcess *>(ref);
    if (bus != p->songBus_) {
        poolReadFrames(p->savePool_.get(), int(bus), frames, data, nullptr);
        return 0;
    }
    std::int64_t mark = -1;
    std::int32_t offset = -1;
    poolReadFrames(p->savePool_.get(), int(bus), frames, data, nullptr, &mark, &offset);
    p->frameSaved_ = followMarks(p->frameSaved_.load(), mark, offset, p->graphSampleRate_, frames);
    return 0;
}

std::int64_t AudioStubProcess::followMarks(std::int64_t saved, std::int64_t markMs, std::int32_t offset, double rate,
                                           std::uint32_t frames) {
    // An unmarked block simply follows the last one. From the start value of minus one block, this
    // puts the first at 0.
    if (markMs < 0 || frames == 0) return saved + frames;
    const std::int64_t at = std::int64_t(double(markMs) * rate / 1000.0) + std::max(offset, 0) / 4;
    // Rounds down to a whole block. At 44100 Hz with 512-frame blocks, a 100 ms mark is frame 4410
    // and becomes 4096: a saved position of 2048 jumps there over the lost blocks, while one
    // already at 4096 goes on to 4608, so times keep rising.
    const std::int64_t aligned = at - at % std::int64_t(frames);
    // Marks are whole milliseconds: one cut back into the last block is this block, not a repeat.
    return aligned > saved ? aligned : saved + frames;
}

int AudioStubProcess::packetSaver(void *ref, std::uint32_t *, const AudioTimeStamp *, std::uint32_t,
                                  std::uint32_t frames, AudioBufferList *data) {
    auto *p = static_cast<AudioStubProcess *>(ref);
    if (!p->recordEnable_.load() || p->savePool_->isIdle()) return media::kAudioRenderDone;
    auto *payload = rtmp::StreamAVPacket::AVData::alloc();
    // If the buffer cannot be had, this block is dropped and the graph goes on. Later packets keep
    // their right times, because frameSaved_ is moved in saveInput.
    if (!payload->init(1, std::int32_t(frames * 4))) {
        payload->release();
        return 0;
    }
    const std::uint32_t n =
        engine::convertEngineTo16(data, 0, frames, reinterpret_cast<std::int16_t *>(payload->data(0)));
    rtmp::StreamAVPacket packet(rtmp::kTypePCM);
    packet.setData(payload, false);
    payload->release();
    // Pushed here, on the save graph's one thread: the blocks enter the hub in their order, and
    // no deferred task has to outlive the player.
    const std::int64_t at = p->frameSaved_.load();
    // Times are in milliseconds: frame 4410 at 44100 Hz is 100. PCM blocks are not reordered, so
    // both timestamps are equal.
    packet.setPts(double(at) * 1000.0 / p->graphSampleRate_);
    packet.setDts(packet.pts());
    packet.setDuration(double(n) * 1000.0 / p->graphSampleRate_);
    p->inStub_->push(&packet);
    return 0;
}

// ---- control ----------------------------------------------------------------------------------

void AudioStubProcess::onRenderEvents(unsigned bits) {
    // Takes the music-end bit for itself and posts its notice from the main thread; the remaining
    // bits go to the base class.
    if (bits & kMusicEnd) {
        fnd::mainAsync([] {
            engine::engineLog("audiostub music end");
            fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_music_end"));
        });
    }
    AudioProcess::onRenderEvents(bits & ~kMusicEnd);
}

void AudioStubProcess::bypassEqChain(bool bypass) {
    for (const char *id : {"convert0", "eq", "convert1"})
        if (AudioNodeEx *node = recordGraphEx_->findNodeById(id)) node->setBypassEnabled(bypass);
}

void AudioStubProcess::_record(std::shared_ptr<EngineSong> song, const std::string &) {
    engine::engineLog("starting record");
    // The stop comes before the resets, since a worker still running could set the bus flags again
    // after they were cleared.
    _stop();
    resetBusInfo();
    absFrame_ = 0;
    frameSaved_ = -std::int64_t(kBlockFrames);   // no block yet: the first starts at 0 or its mark
    musicEndPosted_ = false;
    // A fresh start holds nothing of an earlier stream (the stop emptied the rings).
    restartAsked_ = false;
    clockHeld_ = false;
    freshStream_ = false;
    lastError_ = kErrorNone;
    const int m = mode_.load();
    if (m == 0) {
        setUpLiveMic(std::move(song), {&AudioStubProcess::micSongCallback, this}, &micTransfer,
                     {&AudioStubProcess::saveInput, this}, {&AudioStubProcess::packetSaver, this}, int(kBlockFrames));
        bypassEqChain(false);
    } else if (m == 1) {
        setUpLiveAudience({&AudioStubProcess::listenCallback, this}, &audienceTransfer, 0.5);
        // The singer's mix was equalised on the singer's side: the listener plays it as it came.
        bypassEqChain(true);
    } else {
        // For other modes the earlier session has been stopped and nothing new starts.
        return;
    }
    _start();
}

void AudioStubProcess::_start() { startLive(); }

void AudioStubProcess::_stop() {
    const int s = status_.load();
    if (s == kStopped) return;
    if (s == kRecording || s == kPaused) {
        // The graphs stop first, then the pool. The flag is up while the pool stops, so a worker
        // busy pulling packets returns and can be joined, and it is lowered again for the next
        // session to pull.
        stopLiveGraphs();
        engine::engineLog("stop previewPool");
        pullShouldStop_ = true;
        previewPool_->stop();
        pullShouldStop_ = false;
    }
    finishLiveStop();
    for (SongUnit &u : songs_) u.remainBuf.clear();
    // Packets and rings are emptied after the pool has stopped, because its worker is the reader
    // of the ring.
    for (MyStreamStub *stub : outStubs_) {
        stub->clearPackets();
        stub->ring()->reset();
    }
    frameSaved_ = 0;
    absFrame_ = 0;
}

void AudioStubProcess::_seek(std::int64_t frame, float seconds) { seekLive(frame, seconds); }

void AudioStubProcess::_attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) {
    if (mode_.load() != 0 || status_.load() != kRecording) {
        AudioProcess::_attachAudio(slot, std::move(song));
        return;
    }
    // On the mic a new accompaniment replaces the old one without ending the take.
    engine::engineLog("_attachAudio stop previewPool");
    pullShouldStop_ = true;
    // The workers must be stopped before the slot changes, as micTransfer reads the song's source
    // on them.
    previewPool_->stop();
    pullShouldStop_ = false;
    framePlayed_ = 0;
    // Clearing these flags makes micTransfer send the marker block again and allows the new song
    // its own end event.
    busInfos_[songBus_].hasSentFirstBuf = false;
    busInfos_[songBus_].hasReachEndOfMusic = false;
    musicEndPosted_ = false;
    attachSlot(slot, std::move(song));
    refreshSourceFlags();
    previewPool_->setCallback(liveMicRecord(&micTransfer));
    previewPool_->start();
}

// Pausing a live session ends it.
void AudioStubProcess::pause() { stop(); }

float AudioStubProcess::progress() const { return liveProgress(); }
