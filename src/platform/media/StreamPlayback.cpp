/*
 * Plays a media item by splitting the work over three threads. The reader opens, seeks and decodes
 * the source, filling a ring of sound and a short queue of pictures; the render callback drains
 * the ring; the control thread picks the picture that is due. The frames taken from the ring are
 * the clock that pictures follow, while an item without sound runs on wall time. Ring indices pass
 * between reader and callback without locks, and pictures under a mutex. Before buffers are reset
 * or the source is closed, the unit must be stopped and the reader joined, in the order close()
 * and seek() use.
 */
#include "StreamPlayback.h"

#include "AudioSession.h"
#include "RemoteIOUnit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

namespace {
// Must stay a power of two: masking with kRingFrames - 1 wraps the index, so frame 65540 lands in
// slot 4.
constexpr std::uint32_t kRingFrames = 1u << 16;   // about 1.4 s at 48 kHz
constexpr std::size_t kMaxPictures = 8;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
}  // namespace

// State is grouped by the thread that uses it. Plain fields are handed over by starting or joining
// the reader, by starting or stopping the unit, or through openState; the atomics may change while
// the threads run.
struct StreamPlayback::Impl {
    bool wantVideo = false;
    double rate = 44100;
    std::function<void()> wake;

    MediaSource source;
    std::string url;
    std::atomic<int> openState{kClosed};
    std::atomic<int> error{0};
    std::string errorText;   // written by the reader before openState, read after it
    std::atomic<double> duration{0};
    bool hasAudio = false, hasVideo = false;

    // ---- audio ring: the reader writes, the render callback reads ----
    std::vector<float> ring[2];
    // Frames counted since the last reset, not slots, so their difference is the fill level. While
    // playing, the reader alone advances writeIndex and the callback alone advances readIndex.
    std::atomic<std::uint64_t> writeIndex{0}, readIndex{0};
    std::atomic<double> segmentTime{0};   // item time of ring frame 0
    std::atomic<bool> inputEnded{false}, ended{false}, starving{false};
    std::atomic<bool> anyPlayed{false};
    std::atomic<std::uint64_t> starvedFrames{0};
    std::atomic<double> firstAudible{0};
    Clock::time_point startedAt;

    // ---- pictures: the reader pushes, the control thread picks ----
    std::mutex pictureLock;
    std::deque<std::shared_ptr<const VideoFrame>> pictures;
    // The picture on display, held apart from the queue so that it stays up when the queue runs
    // empty.
    std::shared_ptr<const VideoFrame> shown;
    std::atomic<double> lastPictureTime{-1};
    int framesShown = 0;

    // ---- wall clock of an item without sound ----
    bool running = false;
    Clock::time_point wallStart;
    // Item time at wallStart; stop() adds the span just played, so a pause does not move the
    // clock.
    double wallBase = 0;

    // ---- reader thread ----
    std::thread reader;
    // Also handed to the source on opening, so that a stop request can reach a blocking open.
    std::atomic<bool> stopReader{false};
    std::mutex wakeLock;
    std::condition_variable readerWake;
    bool openOnReader = false;
    double pendingSeek = -1;   // done by the reader before it reads

    std::unique_ptr<RemoteIOUnit> unit;
    std::string deviceError;

    static int render(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                      AudioBufferList *io);
    void readLoop();
    // Sleeps up to 5 ms and answers false once the reader should stop. It polls because the render
    // callback and the picture consumer signal nothing when they make room; only joinReader()
    // notifies.
    bool waitABit() {
        std::unique_lock<std::mutex> lock(wakeLock);
        readerWake.wait_for(lock, std::chrono::milliseconds(5), [&] { return stopReader.load(); });
        return !stopReader.load();
    }
    void startReader();
    void joinReader();
    void resetBuffers(double at);
    void takeOpened();
    bool ensureUnit();
    double clockNow() const;
};

// ---- real time ------------------------------------------------------------------------------

int StreamPlayback::Impl::render(void *ref, std::uint32_t *flags, const AudioTimeStamp *, std::uint32_t,
                                 std::uint32_t frames, AudioBufferList *io) {
    auto *self = static_cast<Impl *>(ref);
    const std::uint64_t r = self->readIndex.load(std::memory_order_relaxed);
    // Pairs with the reader's release store, so the samples below w are visible before they are
    // copied.
    const std::uint64_t w = self->writeIndex.load(std::memory_order_acquire);
    // With 100 frames left and 256 asked for, n is 100 and the other 156 are zeroed below.
    const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(w - r, frames));
    for (std::uint32_t c = 0; c < io->numberBuffers && c < 2; ++c) {
        auto *dst = static_cast<float *>(io->buffers[c].data);
        const float *src = self->ring[c].data();
        for (std::uint32_t i = 0; i < n; ++i) dst[i] = src[(r + i) & (kRingFrames - 1)];
        std::memset(dst + n, 0, sizeof(float) * (frames - n));
        io->buffers[c].dataByteSize = frames * 4;
    }
    // Stored after the copy, since it allows the reader to overwrite these slots.
    self->readIndex.store(r + n, std::memory_order_release);
    if (n > 0 && !self->anyPlayed.exchange(true, std::memory_order_relaxed))
        self->firstAudible.store(secondsSince(self->startedAt), std::memory_order_relaxed);
    const bool eof = self->inputEnded.load(std::memory_order_acquire);
    if (n < frames && eof) self->ended.store(true, std::memory_order_release);
    self->starving.store(n < frames && !eof, std::memory_order_relaxed);
    // A shortage counts as starvation only while more input is expected; at the end of the item it
    // is just the tail.
    if (n < frames && !eof) self->starvedFrames.fetch_add(frames - n, std::memory_order_relaxed);
    // Raised only when no real frame was delivered; a partly filled buffer still carries sound.
    if (n == 0 && flags) *flags |= kRenderOutputIsSilence;
    return kAudioNoErr;
}

// ---- reader thread --------------------------------------------------------------------------

void StreamPlayback::Impl::readLoop() {
    // The reader's life: open if asked, carry out a pending seek, then feed ring and queue until
    // stopped or out of input.
    if (openOnReader) {
        openOnReader = false;
        const int err = source.open(url, rate, wantVideo, &stopReader);
        // A cancelled open reports nothing; whoever joins the reader sets the state next.
        if (stopReader.load()) return;
        if (err != kAudioNoErr) {
            errorText = source.errorText();
            error.store(err);
            openState.store(kFailed, std::memory_order_release);
            if (wake) wake();
            return;
        }
        // The fields are filled before the release store of kOpen, because hasAudio() and
        // hasVideo() check openState first and then read them without a lock.
        takeOpened();
        openState.store(kOpen, std::memory_order_release);
        if (wake) wake();
    }
    if (pendingSeek >= 0) {
        const double t = pendingSeek;
        pendingSeek = -1;
        // A network read cut short leaves the input unusable: open it again and seek there.
        if (source.seek(t) != kAudioNoErr && (source.reopen() != kAudioNoErr || source.seek(t) != kAudioNoErr)) {
            if (stopReader.load()) {
                pendingSeek = t;   // the next start seeks again
                return;
            }
            // A seek that failed for good counts as the end of input, so the callback finds an
            // empty ring and ends the item instead of starving.
            inputEnded.store(true, std::memory_order_release);
            if (wake) wake();
            return;
        }
    }
    bool firstChunk = writeIndex.load() == 0;
    std::uint32_t chunkDone = 0, chunkFrames = 0;
    std::shared_ptr<VideoFrame> picture;
    while (!stopReader.load()) {
        // A decoded chunk is copied out completely before the source is asked for more, as the
        // loop reads straight from the source's own buffers.
        if (chunkDone < chunkFrames) {
            const std::uint64_t wi = writeIndex.load(std::memory_order_relaxed);
            // With 65600 written and 100 read, 65500 frames are waiting and 36 slots are free.
            const std::uint64_t space = kRingFrames - (wi - readIndex.load(std::memory_order_acquire));
            const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(space, chunkFrames - chunkDone));
            // A full ring holds the reader back; it carries on once the callback has taken frames.
            if (n == 0) {
                if (!waitABit()) break;
                continue;
            }
            for (int c = 0; c < 2; ++c) {
                const float *src = source.audio(c) + chunkDone;
                for (std::uint32_t i = 0; i < n; ++i) ring[c][(wi + i) & (kRingFrames - 1)] = src[i];
            }
            // Published after the samples are in place, or the callback could play stale slots.
            writeIndex.store(wi + n, std::memory_order_release);
            chunkDone += n;
            continue;
        }
        if (picture) {
            std::unique_lock<std::mutex> lock(pictureLock);
            if (pictures.size() >= kMaxPictures) {
                // Pictures run ahead of the sound: wait for the clock, unless the sound is about
                // to run dry, when the oldest picture gives way so that reading goes on.
                const double buffered = double(writeIndex.load() - readIndex.load()) / rate;
                // Example at 48 kHz: with 8 pictures queued and 4800 frames (0.1 s) of sound left,
                // the oldest picture is dropped; with 24000 frames (0.5 s) the reader waits.
                if (hasAudio && buffered < 0.25) {
                    pictures.pop_front();
                } else {
                    // Released before sleeping, as currentFrame() needs this lock to take pictures
                    // and make room.
                    lock.unlock();
                    if (!waitABit()) break;
                    continue;
                }
            }
            lastPictureTime.store(picture->time);
            pictures.push_back(std::move(picture));
            picture.reset();
            continue;
        }
        const MediaSource::Step step = source.next();
        if (step == MediaSource::kStepAudio) {
            if (firstChunk) {
                // The clock starts at the first sample's own time (an AAC track may start late).
                firstChunk = false;
                // Differences up to 2 ms keep the time set by the reset. After a seek to 10 s, a
                // first sample at 10.021 moves the start of the clock there.
                if (std::abs(source.audioTime() - segmentTime.load()) > 0.002) segmentTime.store(source.audioTime());
            }
            chunkDone = 0;
            chunkFrames = source.audioFrames();
        } else if (step == MediaSource::kStepVideo) {
            picture = std::make_shared<VideoFrame>(source.takeVideo());
        } else {
            if (step == MediaSource::kStepFailed && stopReader.load()) break;   // cut short by stop
            // End of file and a read failure are treated alike: what is buffered still plays out,
            // then the item ends.
            inputEnded.store(true, std::memory_order_release);
            if (wake) wake();
            break;
        }
    }
}

void StreamPlayback::Impl::startReader() {
    // A reader that has finished stays joinable until joinReader(), so it is not launched twice.
    // Nothing starts either when there is no source to read or the input has ended.
    if (reader.joinable() || (!source.isOpen() && !openOnReader) || inputEnded.load()) return;
    stopReader = false;
    reader = std::thread([this] { readLoop(); });
}

void StreamPlayback::Impl::joinReader() {
    if (!reader.joinable()) return;
    {
        // The flag is set under the lock the waiter uses; otherwise the reader could test it, miss
        // the notify and sleep out its timeout.
        std::lock_guard<std::mutex> lock(wakeLock);
        stopReader = true;
    }
    readerWake.notify_all();
    reader.join();
}

void StreamPlayback::Impl::resetBuffers(double at) {
    // Plain resets of both indices are valid only while neither callback nor reader runs; both
    // callers stop and join first. The picture on display and wallBase are left to them.
    writeIndex = 0;
    readIndex = 0;
    segmentTime = at;
    inputEnded = false;
    ended = false;
    starving = false;
    std::lock_guard<std::mutex> lock(pictureLock);
    pictures.clear();
    lastPictureTime = -1;
}

void StreamPlayback::Impl::takeOpened() {
    duration = source.duration();
    hasAudio = source.hasAudio();
    hasVideo = source.hasVideo();
}

bool StreamPlayback::Impl::ensureUnit() {
    // Built at the first start with sound and kept across items, which works because the rate is
    // fixed at construction. A failed initialisation drops the unit, so the next start tries
    // again.
    if (unit) return true;
    unit = std::make_unique<RemoteIOUnit>();
    const AudioStreamFormat f = AudioStreamFormat::floatNonInterleaved(rate, 2);
    unit->setStreamFormat(kScopeInput, 0, f);
    unit->setStreamFormat(kScopeOutput, 0, f);
    unit->setRenderCallback(0, {&Impl::render, this});
    if (unit->initialize() != kAudioNoErr) {
        unit.reset();
        return false;
    }
    return true;
}

double StreamPlayback::Impl::clockNow() const {
    if (!hasAudio) return wallBase + (running ? secondsSince(wallStart) : 0.0);
    // With a segment start of 10 s and 24000 frames read at 48 kHz the clock shows 10.5. Padding
    // silence does not advance readIndex, so the clock stands still while starved and pictures
    // wait with it.
    return segmentTime.load() + double(readIndex.load(std::memory_order_acquire)) / rate;
}

// ---- control --------------------------------------------------------------------------------

StreamPlayback::StreamPlayback(bool wantVideo) : d(std::make_unique<Impl>()) {
    d->wantVideo = wantVideo;
    d->rate = AudioSession::shared().currentSampleRate();
    // Allocated up front at full size, so the render callback never has to allocate.
    d->ring[0].assign(kRingFrames, 0.0f);
    d->ring[1].assign(kRingFrames, 0.0f);
}

StreamPlayback::~StreamPlayback() {
    close();
    // The unit's callback holds a raw pointer to Impl, so the unit goes while Impl is still whole.
    d->unit.reset();
}

// Runs on the reader thread and is read there without a lock, so it must be set before openAsync()
// or start().
void StreamPlayback::setWake(std::function<void()> wake) { d->wake = std::move(wake); }

int StreamPlayback::open(const std::string &url) {
    close();
    d->url = url;
    d->openState = kOpening;
    // joinReader() may have left the flag raised, which would cancel this open.
    d->stopReader = false;
    d->starvedFrames = 0;
    const int err = d->source.open(url, d->rate, d->wantVideo, &d->stopReader);
    if (err != kAudioNoErr) {
        d->errorText = d->source.errorText();
        d->error = err;
        d->openState = kFailed;
        return err;
    }
    d->takeOpened();
    d->openState = kOpen;
    return kAudioNoErr;
}

void StreamPlayback::openAsync(const std::string &url) {
    close();
    d->url = url;
    d->openState = kOpening;
    d->starvedFrames = 0;
    // Lets startReader() pass although no source is open yet; the reader then opens it as its
    // first act.
    d->openOnReader = true;
    d->startReader();
}

void StreamPlayback::close() {
    // Render first, then the reader, then the source: each step ends the user of what the next one
    // takes down.
    stop();
    d->joinReader();
    d->source.close();
    d->openOnReader = false;
    d->pendingSeek = -1;
    d->openState = kClosed;
    d->error = 0;
    d->errorText.clear();
    d->duration = 0;
    d->hasAudio = d->hasVideo = false;
    d->wallBase = 0;
    d->framesShown = 0;
    d->resetBuffers(0);
    std::lock_guard<std::mutex> lock(d->pictureLock);
    d->shown.reset();
}

StreamPlayback::OpenState StreamPlayback::openState() const {
    return OpenState(d->openState.load(std::memory_order_acquire));
}
int StreamPlayback::error() const { return d->error.load(); }
// The text is touched only after the acquire load shows kFailed, so the reader has finished
// writing it.
std::string StreamPlayback::errorText() const { return openState() == kFailed ? d->errorText : std::string(); }
double StreamPlayback::duration() const { return d->duration.load(); }
bool StreamPlayback::hasAudio() const { return openState() == kOpen && d->hasAudio; }
bool StreamPlayback::hasVideo() const { return openState() == kOpen && d->hasVideo; }
double StreamPlayback::sampleRate() const { return d->rate; }

int StreamPlayback::start() {
    if (d->running) return kAudioNoErr;
    if (openState() != kOpen) return kAudioUnitCannotDoNow;
    // The reader goes first to give the ring a head start on the device's first pull.
    d->startReader();
    // Set before the unit starts, because the first callback with sound measures its delay from
    // here.
    d->startedAt = Clock::now();
    d->anyPlayed = false;
    d->firstAudible = 0;
    if (d->hasAudio) {
        if (!d->ensureUnit()) return kAudioUnitUninitialized;
        const int err = d->unit->start();
        d->deviceError = d->unit->lastDeviceError();
        if (err != kAudioNoErr) return err;
    } else {
        d->wallStart = Clock::now();
    }
    d->running = true;
    return kAudioNoErr;
}

void StreamPlayback::stop() {
    if (!d->running) return;
    // The reader is not joined: it fills ring and queue until they are full, so resuming finds
    // data ready.
    if (d->hasAudio && d->unit) d->unit->stop();   // returns once no callback runs
    if (!d->hasAudio) d->wallBase += secondsSince(d->wallStart);
    d->running = false;
    d->starving = false;
}

bool StreamPlayback::isRunning() const { return d->running; }
std::string StreamPlayback::deviceError() const { return d->deviceError; }

void StreamPlayback::seek(double seconds) {
    if (openState() != kOpen) return;
    const bool wasRunning = d->running;
    stop();
    d->joinReader();
    // Negative, infinite and NaN targets all become 0.
    seconds = std::max(0.0, std::isfinite(seconds) ? seconds : 0.0);
    d->resetBuffers(seconds);
    d->wallBase = seconds;
    {
        std::lock_guard<std::mutex> lock(d->pictureLock);
        d->shown.reset();
    }
    // Only noted here; the reader carries it out when it next starts. A plain field is enough
    // because the reader has just been joined.
    d->pendingSeek = seconds;
    const double dur = d->duration.load();
    // An unknown duration of 0 skips this. With inputEnded set, startReader() launches nothing,
    // and the item counts as ended at once.
    if (dur > 0 && seconds >= dur) {
        // At or past the end: nothing is left to read.
        d->inputEnded = true;
        d->ended = true;
    }
    if (wasRunning) start();
}

double StreamPlayback::clock() const {
    if (openState() != kOpen) return 0;
    return d->clockNow();
}

bool StreamPlayback::ended() const {
    // With sound, the render callback raises the flag when the ring runs short after the last
    // input.
    if (d->hasAudio || openState() != kOpen) return d->ended.load();
    // Without sound: the end comes when the clock passes the last picture.
    if (!d->inputEnded.load()) return false;
    std::lock_guard<std::mutex> lock(d->pictureLock);
    // The queue must also be drained by currentFrame(), so the last picture is shown before the
    // item ends.
    return d->pictures.empty() && d->clockNow() >= d->lastPictureTime.load();
}

bool StreamPlayback::inputEnded() const { return d->inputEnded.load(); }

bool StreamPlayback::starving() const {
    if (!d->running || d->inputEnded.load()) return false;
    // The flag dates from the last callback and the ring may have filled since, so both must
    // agree.
    if (d->hasAudio) return d->starving.load() && d->writeIndex.load() == d->readIndex.load();
    std::lock_guard<std::mutex> lock(d->pictureLock);
    return d->pictures.empty();
}

double StreamPlayback::bufferedAhead() const {
    // Seconds in both cases: 24000 waiting frames at 48 kHz are 0.5. Without sound it is the
    // distance from the clock to the last queued picture, never below 0.
    if (d->hasAudio) return double(d->writeIndex.load() - d->readIndex.load()) / d->rate;
    const double last = d->lastPictureTime.load();
    return last < 0 ? 0 : std::max(0.0, last - d->clockNow());
}

double StreamPlayback::firstAudibleDelay() const { return d->firstAudible.load(); }

double StreamPlayback::starvedSeconds() const {
    // Counted since the item was opened; seeking does not clear it.
    return d->rate > 0 ? double(d->starvedFrames.load()) / d->rate : 0;
}

std::shared_ptr<const VideoFrame> StreamPlayback::currentFrame() {
    const double now = clock();
    std::lock_guard<std::mutex> lock(d->pictureLock);
    // The newest picture whose time has come; a paused item at its start shows its first.
    while (!d->pictures.empty() && (d->pictures.front()->time <= now + 0.005 || !d->shown)) {
        d->shown = d->pictures.front();
        d->pictures.pop_front();
        // Counts each picture taken from the queue here, including those passed over in the same
        // call.
        ++d->framesShown;
    }
    return d->shown;
}

int StreamPlayback::framesShown() const { return d->framesShown; }

}  // namespace media
