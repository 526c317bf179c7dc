/*
 * Carries two-channel audio between a transData callback and the code that plays or captures it,
 * through a pair of FIFOs per bus, one for each channel. With transType 1 or 2 a worker thread per
 * bus pulls blocks from transData into the FIFOs and poolReadFrames takes them out; otherwise
 * poolWriteFrames fills them and the worker hands blocks to transData. The order of calls is
 * setCallback, which allocates, then start, then stop, which joins the workers and leaves the
 * buses ready to start again. The threads meet in each bus's status, shouldStop, isFinished and
 * sampleFrames.
 */
#include "AudioProcessPool.h"

#include "EngineLog.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>

using media::AudioBufferList;

namespace {

// Total for a bus whose callback gives no size: more than 800,000 years at 44100 Hz, so the
// frames-left checks do not run out.
constexpr std::uint64_t kUnboundedFrames = std::uint64_t(1) << 60;

bool drained(const AudioFIFOBuffer *f) { return f && !f->readBlockable() && !f->writeBlockable(); }

// The second channel starts a full block into the cache even when fewer frames are described. With
// a block of 512 and 100 frames, each buffer says 400 bytes but channel 1 begins at byte 2048.
void blockList(AudioBufferList *list, std::uint8_t *cache, std::uint32_t block, std::uint32_t frames) {
    list->numberBuffers = 2;
    for (int c = 0; c < 2; ++c) {
        list->buffers[c].numberChannels = 1;
        list->buffers[c].dataByteSize = frames * 4;
        list->buffers[c].data = cache + std::size_t(c) * block * 4;
    }
}

// Writers must keep ahead of playback: ask for real-time scheduling, go on without it.
void raiseToRealTime() {
    sched_param p{};
    int maxPrio = sched_get_priority_max(SCHED_FIFO);
    p.sched_priority = maxPrio < 100 ? maxPrio : 100;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
}

}  // namespace

// Rounds the duration up to 512-frame blocks, at least one, and reserves 10240 frames for each.
// 0.5 s at 44100 Hz is 22050 frames, so 44 blocks and 450560 frames.
std::uint32_t AudioProcessPool::framesSizeFor(double duration, double sampleRate) {
    double blocks = std::floor((sampleRate * duration + 511.0) / 512.0);
    if (blocks < 1) blocks = 1;
    return std::uint32_t(blocks) * 10240u;
}

AudioProcessPool::AudioProcessPool(double duration, double sampleRate)
    : framesSize_(framesSizeFor(duration, sampleRate)), sampleRate_(sampleRate) {}

AudioProcessPool::~AudioProcessPool() {
    stop();
    freeBuses();
}

// Changes only the size used by the next setCallback; FIFOs already allocated keep theirs.
void AudioProcessPool::setDuration(double duration) { framesSize_ = framesSizeFor(duration, sampleRate_); }

void AudioProcessPool::freeBuses() {
    for (auto &s : sound_) {
        s.fifo[0].reset();
        s.fifo[1].reset();
        s.soundCache.clear();
        s.soundCache.shrink_to_fit();
        s.sampleFrames = 0;
    }
}

// Without a callback every bus is off; with one that has no isOn, every bus is on.
bool AudioProcessPool::busIsOn(int bus) const {
    if (!hasCallback_) return false;
    return callback_.isOn ? callback_.isOn(callback_.callbackRef, bus) : true;
}

// Rebuilds the buses for a new callback. The callback and hasCallback_ must be set before the
// loop, because busIsOn asks them.
void AudioProcessPool::setCallback(const PoolCallback &callback) {
    bool busy = false;
    for (auto &s : sound_) busy = busy || s.thread.joinable();
    if (busy) stop();   // never free buffers under a running worker
    freeBuses();
    callback_ = callback;
    hasCallback_ = true;
    int n = callback_.getBusCount ? callback_.getBusCount(callback_.callbackRef) : 0;
    int set = 0;
    const std::int32_t bytes = std::int32_t(framesSize_) * 4;
    // The bus count limits how many enabled buses get buffers, not their highest index: with a
    // count of 1 and bus 0 off, the next enabled bus gets them.
    for (int bus = 0; bus < kMaxBuses && set < n; ++bus) {
        if (!busIsOn(bus)) continue;
        SoundStruct &s = sound_[bus];
        s.fifo[0] = std::make_unique<AudioFIFOBuffer>(bytes);
        s.fifo[1] = std::make_unique<AudioFIFOBuffer>(bytes);
        s.soundCache.assign(std::size_t(blockFrames()) * 8, 0);
        s.framesTotal = callback_.getTotalSize ? callback_.getTotalSize(callback_.callbackRef, bus) : kUnboundedFrames;
        ++set;
    }
    engine::engineLog("setCallback totalSize %llu", (unsigned long long)sound_[0].framesTotal);
    configFIFO();
}

// Sets the levels by transfer type, as a share of each FIFO's capacity: type 0 gets only a read
// block, type 1 only a write block, both from threshold_. Other types get both, so a capacity of
// 30000 bytes gives 20000 for reading and 10000 for writing.
void AudioProcessPool::configFIFO() {
    for (auto &s : sound_) {
        if (!s.hasBuffers()) continue;
        for (auto &f : s.fifo) {
            const std::int32_t cap = f->capacity();
            switch (callback_.transType) {
            case 0:
                f->clearBlock();
                f->setReadBlock(std::int32_t(threshold_ * float(cap)));
                break;
            case 1:
                f->clearBlock();
                f->setWriteBlock(std::int32_t(threshold_ * float(cap)));
                break;
            default:
                f->setReadBlock(std::int32_t(double(cap) * 2.0 / 3.0));
                f->setWriteBlock(std::int32_t(double(cap) / 3.0));
                break;
            }
        }
    }
}

// Starts a worker on each enabled bus that has buffers and is idle or stopped. A bus whose worker
// ended by itself is passed over until stop() or reset() has made it idle.
void AudioProcessPool::start() {
    if (!hasCallback_) return;
    engine::engineLog("start pool");
    configFIFO();
    for (int bus = 0; bus < kMaxBuses; ++bus) {
        SoundStruct &s = sound_[bus];
        int st = s.status.load();
        if (!s.hasBuffers() || (st != SoundStruct::kIdle && st != SoundStruct::kStopped) || !busIsOn(bus)) continue;
        // Assigning to a std::thread that is still joinable would terminate the program.
        if (s.thread.joinable()) s.thread.join();
        s.shouldStop = false;
        s.isFinished = false;
        // Set before the thread exists, so it cannot overwrite a status the worker stores itself.
        s.status = SoundStruct::kStarted;
        const int type = callback_.transType;
        try {
            if (type == 1 || type == 2) s.thread = std::thread([this, bus] { writerThread(bus); });
            else s.thread = std::thread([this, bus] { readerThread(bus); });
        } catch (...) {
            // Back to idle so a later start() can try this bus again; workers already started on
            // earlier buses keep running.
            s.status = SoundStruct::kIdle;
            if (type == 1) engine::engineLog("writeAudioToPool thread start failed");
            else if (type == 0) engine::engineLog("readAudioFromPool thread start failed");
            return;
        }
        // A writer must finish its first pass, or end, before start() goes on, so the caller
        // blocks here for each bus in turn.
        if (type == 1 || type == 2) {
            auto lastLog = std::chrono::steady_clock::now();
            for (;;) {
                int now = s.status.load();
                if (now == SoundStruct::kDelivered || now == SoundStruct::kWorkerEnded) break;
                if (std::chrono::steady_clock::now() - lastLog >= std::chrono::milliseconds(100)) {
                    engine::engineLog("%p AudioProcessPool write: waiting for data arrive", static_cast<void *>(this));
                    lastLog = std::chrono::steady_clock::now();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
}

void AudioProcessPool::stop() {
    // Must come before the joins: a worker held inside a FIFO call cannot see shouldStop.
    drainOut();
    for (auto &s : sound_) {
        int st = s.status.load();
        if (st != -1 && st != SoundStruct::kIdle && st != SoundStruct::kStopped) {
            s.shouldStop = true;
            engine::engineLog("pool will stopped, shouldStop %d", 1);
            if (s.thread.joinable()) s.thread.join();
            s.shouldStop = false;
            // Lasts only until the reset() below, which makes every bus idle.
            s.status = SoundStruct::kStopped;
        } else if (s.thread.joinable()) {
            // Reached when the status is already idle but the thread was never joined, as after a
            // bare reset().
            s.shouldStop = true;
            s.thread.join();
            s.shouldStop = false;
        }
    }
    reset();
}

void AudioProcessPool::reset() {
    for (auto &s : sound_) {
        s.isFinished = false;
        s.sampleFrames = 0;
        s.shouldStop = false;
        s.status = SoundStruct::kIdle;
        for (auto &f : s.fifo)
            if (f) f->reset();
    }
}

// Moves the read position that poolReadFrames and poolFramesLeft count from, and resets the FIFOs.
// With a total of 1000 frames, a seek to 900 leaves 100; a negative frame counts as 0.
void AudioProcessPool::seek(std::int64_t frame) {
    for (int bus = 0; bus < kMaxBuses; ++bus) {
        SoundStruct &s = sound_[bus];
        if (callback_.isOn && !busIsOn(bus)) continue;
        s.sampleFrames = std::uint64_t(frame < 0 ? 0 : frame);
        for (auto &f : s.fifo)
            if (f) f->reset();
    }
}

void AudioProcessPool::drainOut() {
    for (auto &s : sound_)
        for (auto &f : s.fifo)
            if (f) f->drainOut();
}

bool AudioProcessPool::isIdle() const {
    const AudioFIFOBuffer *f = sound_[0].fifo[0].get();
    return !f || f->isIdle();
}

// Bytes of one channel, not of both; divide by 4 for frames.
std::int32_t AudioProcessPool::leftBytes(int bus) const {
    if (bus < 0 || bus >= kMaxBuses) return 0;
    const SoundStruct &s = sound_[bus];
    if (s.fifo[0]) return s.fifo[0]->left();
    if (s.fifo[1]) return s.fifo[1]->left();
    return 0;
}

void AudioProcessPool::writerThread(int bus) {
    raiseToRealTime();
    SoundStruct &s = sound_[bus];
    const std::uint32_t block = blockFrames();
    std::uint64_t written = 0;
    while (!s.shouldStop.load() && !s.isFinished.load()) {
        if (!busIsOn(bus)) {
            s.isFinished = true;
            break;
        }
        // With a total of 1000 and a block of 512 the requests are 512, 488, then 0. Reaching the
        // total does not end the loop itself; transData's non-zero result does.
        std::uint64_t left = s.framesTotal > written ? s.framesTotal - written : 0;
        std::uint32_t frames = std::uint32_t(left < block ? left : block);
        AudioBufferList list;
        blockList(&list, s.soundCache.data(), block, frames);
        std::int64_t mark = -1;
        std::uint32_t got = frames;
        int err = callback_.transData ? callback_.transData(callback_.callbackRef, bus, &got, &list, &mark) : -1;
        // The callback may report fewer frames than asked, but a larger count would read past the
        // block.
        if (got > frames) got = frames;
        written += got;
        // Written before the error is looked at, so a last partial block returned together with an
        // end status is still queued.
        if (got > 0) {
            s.fifo[0]->write(s.soundCache.data(), std::int32_t(got * 4), mark);
            s.fifo[1]->write(s.soundCache.data() + std::size_t(block) * 4, std::int32_t(got * 4), mark);
        }
        if (err != 0 || drained(s.fifo[0].get()) || drained(s.fifo[1].get())) {
            engine::engineLog("writeAudioToPool bus %d write finished, totalframes %ld", bus, long(written));
            if (callback_.transType == 2) {
                s.fifo[0]->drainOut();
                s.fifo[1]->drainOut();
            }
            s.isFinished = true;
        }
        // This releases the wait in start(), even when the pass brought no frames.
        s.status = SoundStruct::kDelivered;
    }
    s.status = SoundStruct::kWorkerEnded;
    engine::engineLog("%p write thread exited, bus %d", static_cast<void *>(this), bus);
}

void AudioProcessPool::readerThread(int bus) {
    engine::engineLog("readAudioFromPool");
    SoundStruct &s = sound_[bus];
    const std::uint32_t block = blockFrames();
    // shouldStop is not tested here, unlike in the writer: after a stop the reader goes on until
    // both FIFOs give nothing, so queued audio still reaches transData.
    while (!s.isFinished.load()) {
        if (!busIsOn(bus)) {
            s.isFinished = true;
            break;
        }
        // A short read leaves zeros behind it, since the callback is handed a whole block either
        // way.
        std::memset(s.soundCache.data(), 0, s.soundCache.size());
        std::int32_t f0 = s.fifo[0]->read(s.soundCache.data(), std::int32_t(block * 4));
        std::int32_t f1 = s.fifo[1]->read(s.soundCache.data() + std::size_t(block) * 4, std::int32_t(block * 4));
        AudioBufferList list;
        blockList(&list, s.soundCache.data(), block, block);
        std::uint32_t frames = block;
        std::int64_t mark = -1;
        int err = callback_.transData ? callback_.transData(callback_.callbackRef, bus, &frames, &list, &mark) : 0;
        bool dried = s.fifo[0]->isDried() && s.fifo[1]->isDried();
        if (err != 0 || frames < block || dried || (s.shouldStop.load() && f0 == 0 && f1 == 0)) {
            engine::engineLog("bus %d read finished, status %d, read %u, pool_frames %u, f0 %d, f1 %d", bus, err,
                              unsigned(frames), unsigned(framesSize_), int(f0), int(f1));
            if (callback_.transType == 2) {
                s.fifo[0]->drainOut();
                s.fifo[1]->drainOut();
            }
            s.isFinished = true;
        }
    }
    s.status = SoundStruct::kWorkerEnded;
    engine::engineLog("read thread exited");
}

// Returns 0 in every case; the caller learns what was accepted from outFrames, taken from the
// second channel's write. The mark travels with the first channel only.
int poolWriteFrames(AudioProcessPool *pool, int bus, std::uint32_t frames, const AudioBufferList *list,
                    std::uint32_t *outFrames, std::int64_t markMs) {
    if (outFrames) *outFrames = 0;
    if (!pool || bus < 0 || bus >= AudioProcessPool::kMaxBuses || !list || list->numberBuffers < 2) return 0;
    SoundStruct &s = pool->sound(bus);
    if (!s.hasBuffers()) return 0;
    s.fifo[0]->write(list->buffers[0].data, std::int32_t(frames * 4), markMs);
    std::int32_t took = s.fifo[1]->write(list->buffers[1].data, std::int32_t(frames * 4));
    if (outFrames) *outFrames = std::uint32_t(took / 4);
    return 0;
}

// Sleeps in 0.5 ms steps until both channels hold the frames, and gives up without a result when
// the bus is off, too little of the total remains or the worker has ended. It blocks, so it does
// not belong on a render thread.
void poolAwaitFrames(AudioProcessPool *pool, int bus, std::uint32_t frames) {
    if (!pool || bus < 0 || bus >= AudioProcessPool::kMaxBuses) return;
    SoundStruct &s = pool->sound(bus);
    if (!s.hasBuffers()) return;
    const std::int32_t bytes = std::int32_t(frames * 4);
    for (;;) {
        const std::uint64_t done = s.sampleFrames.load(std::memory_order_relaxed);
        if (!pool->busIsOn(bus) || s.framesTotal < done || s.framesTotal - done < frames) return;
        if (s.fifo[0]->left() >= bytes && s.fifo[1]->left() >= bytes) return;
        const int st = s.status.load();
        if (s.isFinished.load() || s.shouldStop.load() || st == SoundStruct::kIdle || st == SoundStruct::kStopped ||
            st == SoundStruct::kWorkerEnded)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Fills the list completely, with silence where data is missing. A request larger than what
// remains of the total is refused whole: with 488 frames left, asking for 512 gives silence and
// -55.
int poolReadFrames(AudioProcessPool *pool, int bus, std::uint32_t frames, AudioBufferList *list,
                   std::uint32_t *outFrames, std::int64_t *outMark, std::int32_t *outOffset) {
    if (outFrames) *outFrames = 0;
    if (outMark) *outMark = -1;
    if (outOffset) *outOffset = -1;
    if (!pool || !list || list->numberBuffers < 2) return -55;
    auto zero = [&](std::uint32_t from) {
        for (int c = 0; c < 2; ++c)
            std::memset(static_cast<std::uint8_t *>(list->buffers[c].data) + std::size_t(from) * 4, 0,
                        std::size_t(frames - from) * 4);
    };
    if (bus < 0 || bus >= AudioProcessPool::kMaxBuses) {
        zero(0);
        return -55;
    }
    SoundStruct &s = pool->sound(bus);
    const std::uint64_t done = s.sampleFrames.load(std::memory_order_relaxed);
    if (pool->busIsOn(bus) && s.framesTotal >= done && s.framesTotal - done >= frames) {
        if (!s.hasBuffers()) {
            zero(0);
            return 0;
        }
        std::int32_t r0 = s.fifo[0]->read(list->buffers[0].data, std::int32_t(frames * 4), outMark, outOffset);
        std::int32_t r1 = s.fifo[1]->read(list->buffers[1].data, std::int32_t(frames * 4));
        if (r0 < std::int32_t(frames * 4))
            std::memset(static_cast<std::uint8_t *>(list->buffers[0].data) + r0, 0, std::size_t(frames * 4 - r0));
        if (r1 < std::int32_t(frames * 4))
            std::memset(static_cast<std::uint8_t *>(list->buffers[1].data) + r1, 0, std::size_t(frames * 4 - r1));
        // Advances by the frames asked for, not those read, so an underrun does not hold the
        // position back. If 300 of 512 arrive, 212 are zeroed, outFrames is 300 and the position
        // moves by 512.
        s.sampleFrames.store(done + frames, std::memory_order_relaxed);
        if (outFrames) *outFrames = std::uint32_t(r0 / 4);
        return 0;
    }
    zero(0);
    return -55;
}

// Counts what remains of the total after the read position, not what is buffered now; the
// comparison keeps the unsigned subtraction from wrapping.
std::uint64_t poolFramesLeft(AudioProcessPool *pool, int bus) {
    if (!pool || bus < 0 || bus >= AudioProcessPool::kMaxBuses || !pool->busIsOn(bus)) return 0;
    const SoundStruct &s = pool->sound(bus);
    const std::uint64_t done = s.sampleFrames.load(std::memory_order_relaxed);
    return s.framesTotal > done ? s.framesTotal - done : 0;
}
