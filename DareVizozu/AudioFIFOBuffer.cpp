/*
 * Carries bytes from a writer to a reader through a ring addressed by two running totals, one
 * advanced by each side. The public read and write pick a blocking or non-blocking path from that
 * side's flag; both paths copy first and move their own total last, so the other side never sees
 * bytes or room that are not ready. A side about to sleep leaves its status behind, and the other
 * side's next transfer reads that status to decide whether to signal. Time marks travel beside the
 * bytes, keyed by the total at which a block began.
 */
#include "AudioFIFOBuffer.h"

#include "Log.h"

#include <algorithm>
#include <chrono>
#include <cstring>

// A capacity of zero or less becomes 1, so the modulo in copyIn and copyOut never divides by zero.
// The write threshold starts at the capacity, which lets a waiting writer resume at the first free
// byte.
AudioFIFOBuffer::AudioFIFOBuffer(std::int32_t capacity)
    : capacity_(capacity > 0 ? capacity : 1), writeThreshold_(capacity > 0 ? capacity : 1),
      ring_(std::size_t(capacity > 0 ? capacity : 1), 0) {}

AudioFIFOBuffer::~AudioFIFOBuffer() = default;

// The buffered count is the difference of the totals: 150 written and 90 read leave 60. A
// difference outside 0 to capacity_ is reported as a full ring, so callers never copy more than
// the ring holds.
std::int32_t AudioFIFOBuffer::available() const {
    std::int32_t d = std::int32_t(writeTotal_.load(std::memory_order_acquire) - readTotal_.load(std::memory_order_acquire));
    if (d < 0 || d > capacity_) return capacity_;
    return d;
}

// Uses the same range test as available(), so an impossible difference gives no room here and a
// full ring there.
std::int32_t AudioFIFOBuffer::remain() const {
    std::int32_t d = std::int32_t(writeTotal_.load(std::memory_order_acquire) - readTotal_.load(std::memory_order_acquire));
    if (d < 0 || d > capacity_) return 0;
    return capacity_ - d;
}

// True once both flags are off, the last byte has been read and a short non-blocking read has
// moved the status from 3 to 0. An empty buffer that is still flowing does not count.
bool AudioFIFOBuffer::isDried() const {
    return status_.load() == 0 && !readBlockable_.load() && !writeBlockable_.load() && available() == 0;
}

// Copies in up to two pieces around the end of the ring. With capacity 10, from 27 and len 5, p is
// 7: three bytes come from 7 to 9, then two from 0 and 1. The caller keeps len within the bytes
// available.
void AudioFIFOBuffer::copyOut(std::uint8_t *dst, std::uint32_t from, std::int32_t len) const {
    std::uint32_t p = from % std::uint32_t(capacity_);
    std::int32_t first = std::min<std::int32_t>(len, capacity_ - std::int32_t(p));
    std::memcpy(dst, ring_.data() + p, std::size_t(first));
    if (len > first) std::memcpy(dst + first, ring_.data(), std::size_t(len - first));
}

void AudioFIFOBuffer::copyIn(const std::uint8_t *src, std::uint32_t at, std::int32_t len) {
    std::uint32_t p = at % std::uint32_t(capacity_);
    std::int32_t first = std::min<std::int32_t>(len, capacity_ - std::int32_t(p));
    std::memcpy(ring_.data() + p, src, std::size_t(first));
    if (len > first) std::memcpy(ring_.data(), src + first, std::size_t(len - first));
}

void AudioFIFOBuffer::addMark(std::uint32_t pos, std::int64_t time) {
    // The non-blocking side comes through here too, so a busy lock costs this block its mark
    // instead of making the thread wait.
    if (!marksLock_.try_lock()) return;
    if (markCount_ == kMaxMarks) {   // the oldest mark gives way
        markHead_ = (markHead_ + 1) % kMaxMarks;
        --markCount_;
    }
    marks_[(markHead_ + markCount_) % kMaxMarks] = PosTime{std::int32_t(pos), time};
    ++markCount_;
    marksLock_.unlock();
}

// Picks the newest mark at or before readPos, relying on marks being stored in rising position.
// With marks at 0, 100, 200 and 300 and readPos 250, the 200 mark is chosen and the offset is 50;
// drop is 1, so the mark at 0 is discarded. A busy lock answers -1 for both, as if there were no
// mark.
void AudioFIFOBuffer::lookupMark(std::uint32_t readPos, std::int64_t *mt, std::int32_t *mo) {
    if (mt) *mt = -1;
    if (mo) *mo = -1;
    if (!mt && !mo) return;
    if (!marksLock_.try_lock()) return;
    // A position before the oldest kept mark (its mark gave way) has none: never a negative offset.
    if (markCount_ > 0 && std::int32_t(readPos - std::uint32_t(marks_[markHead_].pos)) >= 0) {
        int chosen = 0;
        for (int i = 0; i < markCount_; ++i) {
            const PosTime &m = marks_[(markHead_ + i) % kMaxMarks];
            if (std::int32_t(readPos - std::uint32_t(m.pos)) >= 0) chosen = i;
            else break;
        }
        const PosTime &m = marks_[(markHead_ + chosen) % kMaxMarks];
        if (mt) *mt = m.time;
        if (mo) *mo = std::int32_t(readPos - std::uint32_t(m.pos));
        int drop = chosen - 1;   // keep one mark before the chosen one
        if (drop > 0) {
            markHead_ = (markHead_ + drop) % kMaxMarks;
            markCount_ -= drop;
        }
    }
    marksLock_.unlock();
}

void AudioFIFOBuffer::signal() {
    // The counter moves before the notify, because a waiter tests the counter and not the
    // notification itself. A notify that falls just before the waiter sleeps is made up for by its
    // timed wait.
    signals_.fetch_add(1, std::memory_order_acq_rel);
    if (waiterAwake_.load(std::memory_order_acquire) == 0) wakeUp_.notify_all();
}

void AudioFIFOBuffer::waitForSignal(std::unique_lock<std::mutex> &lock, bool reading) {
    // The lock-free side decides to signal from the status it read, which may be from before
    // this wait was announced: its signal can come before the counter below is read, or not at
    // all (a writer that filled the ring while the reader was not yet waiting, then stopped).
    // So each short timed wait also looks at the buffer itself.
    std::uint32_t seen = signals_.load(std::memory_order_acquire);
    waiterAwake_ = 0;
    if (flags_ & 1) Log::shared()->logf("fifo %d sleep, status %d", tag_, status_.load());
    // What the signal would have said: for a reader, bytes buffered up to its threshold; for a
    // writer, room, with the buffer down to its threshold. Never true of an empty (or full)
    // buffer, so a waiter with nothing to do still sleeps.
    auto satisfied = [this, reading] {
        // The cap at capacity_ keeps a large threshold reachable: with capacity 100 and threshold
        // 150, the reader resumes at 100 bytes. A threshold of 0 still needs one byte.
        const std::int32_t a = available();
        return reading ? a > 0 && a >= std::min(readThreshold_.load(), capacity_)
                       : a < capacity_ && a <= writeThreshold_.load();
    };
    // Turning both flags off ends the wait as well, which is how drainOut releases a sleeper. The
    // wait gives up the lock, so drainOut and a blocking peer can get in meanwhile.
    while (signals_.load(std::memory_order_acquire) == seen && (readBlockable_.load() || writeBlockable_.load()) &&
           !satisfied())
        wakeUp_.wait_for(lock, std::chrono::milliseconds(10));
    waiterAwake_ = 1;
    if (flags_ & 1) Log::shared()->logf("fifo %d wake up, status %d", tag_, status_.load());
}

std::int32_t AudioFIFOBuffer::read(void *dst, std::int32_t n) { return read(dst, n, nullptr, nullptr); }

std::int32_t AudioFIFOBuffer::read(void *dst, std::int32_t n, std::int64_t *markTime, std::int32_t *markOffset) {
    // Set before the argument check, so a rejected read also reports no mark.
    if (markTime) *markTime = -1;
    if (markOffset) *markOffset = -1;
    if (n <= 0 || !dst) return 0;
    auto *d = static_cast<std::uint8_t *>(dst);
    if (readBlockable_.load()) return readBlocking(d, n, markTime, markOffset);
    return readNonBlocking(d, n, markTime, markOffset);
}

std::int32_t AudioFIFOBuffer::readNonBlocking(std::uint8_t *dst, std::int32_t n, std::int64_t *mt, std::int32_t *mo) {
    const int s = status_.load(std::memory_order_acquire);
    const std::int32_t a = available();
    const bool anyBlockable = readBlockable_.load() || writeBlockable_.load();
    if (s == 3) {
        // A short read with both flags off means the drained buffer has run out, so it goes idle.
        if (a < n && !anyBlockable) status_.store(0, std::memory_order_release);
    } else if (s == 2) {
        // A writer is waiting: wake it unless more than its threshold would remain. With 100
        // buffered, a read of 20 and a threshold of 60, 80 remain and it sleeps on. The signal
        // precedes the new total, so a writer that wakes to no room simply waits again.
        if (!(a - n > writeThreshold_.load() && anyBlockable)) signal();
    }
    const std::int32_t len = std::min(n, a);
    const std::uint32_t r = readTotal_.load(std::memory_order_relaxed);
    if (len > 0) copyOut(dst, r, len);
    lookupMark(r, mt, mo);
    // Stored after the copy: this hands the space back to the writer, which could otherwise
    // overwrite bytes still being read.
    readTotal_.store(r + std::uint32_t(len), std::memory_order_release);
    return len;
}

// Loops until n bytes are delivered, retaking the lock each round and sleeping when short. Only
// the first round looks up a mark, since the mark describes where the whole read began. If the
// read flag goes off meanwhile, the rest is taken without waiting and the result may be less than
// n.
std::int32_t AudioFIFOBuffer::readBlocking(std::uint8_t *dst, std::int32_t n, std::int64_t *mt, std::int32_t *mo) {
    std::int32_t total = 0;
    bool first = true;
    while (total < n) {
        std::unique_lock<std::mutex> lock(lock_);
        if (!readBlockable_.load()) {
            lock.unlock();
            std::int64_t t;
            std::int32_t o;
            std::int32_t got = readNonBlocking(dst + total, n - total, first ? &t : nullptr, first ? &o : nullptr);
            if (first) {
                if (mt) *mt = t;
                if (mo) *mo = o;
            }
            return total + got;
        }
        const int s = status_.load();
        const std::int32_t a = available();
        const std::int32_t want = n - total;
        const bool anyBlockable = readBlockable_.load() || writeBlockable_.load();
        int ns;
        if (s == 3) {
            ns = (a < want && anyBlockable) ? 1 : 3;
        } else if (s == 2) {
            // With 100 buffered and 30 wanted, 70 remain: a threshold of 100 gives 3 and wakes the
            // writer, a threshold of 40 leaves it asleep in 2. With only 20 buffered the reader
            // must wait instead, giving 1.
            if (a - want <= writeThreshold_.load() && want <= a) ns = 3;
            else ns = a < want ? 1 : 2;
            if (!anyBlockable) ns = 3;
        } else {
            ns = want > 0 ? 1 : 0;
        }
        const std::int32_t len = std::min(want, a);
        const std::uint32_t r = readTotal_.load(std::memory_order_relaxed);
        if (len > 0) copyOut(dst + total, r, len);
        if (first) {
            std::int64_t t;
            std::int32_t o;
            lookupMark(r, &t, &o);
            if (mt) *mt = t;
            if (mo) *mo = o;
            first = false;
        }
        readTotal_.store(r + std::uint32_t(len), std::memory_order_release);
        status_.store(ns);
        total += len;
        if (ns == 1) {
            // A sleeping writer has to be woken before the reader sleeps, or both would wait for
            // each other. It is done before waitForSignal samples the counter, so the reader does
            // not take its own signal for an answer.
            if (s == 2 && waiterAwake_.load() == 0) signal();
            waitForSignal(lock, true);
            // A 2 here was set by a writer that began waiting while this reader slept, and is kept
            // so that the next read signals it.
            status_.store(status_.load() == 2 ? 2 : 3);
        } else if (ns == 3 && s == 2) {
            signal();
        }
    }
    return total;
}

std::int32_t AudioFIFOBuffer::write(const void *src, std::int32_t n, std::int64_t markTime) {
    if (n <= 0 || !src) return 0;
    auto *p = static_cast<const std::uint8_t *>(src);
    if (writeBlockable_.load()) return writeBlocking(p, n, markTime);
    return writeNonBlocking(p, n, markTime);
}

std::int32_t AudioFIFOBuffer::writeNonBlocking(const std::uint8_t *src, std::int32_t n, std::int64_t time) {
    const int s = status_.load(std::memory_order_acquire);
    const std::int32_t a = available();
    const std::int32_t need = a + n;
    // Only what fits is stored, so unread bytes are never overwritten; the caller learns from the
    // result how much was left out.
    const std::int32_t len = std::min(n, capacity_ - a);
    const std::uint32_t w = writeTotal_.load(std::memory_order_relaxed);
    if (len > 0) {
        copyIn(src, w, len);
        // Recorded before the total moves, so the mark is in place by the time a reader can reach
        // the block's bytes.
        if (time >= 0) addMark(w, time);
    }
    writeTotal_.store(w + std::uint32_t(len), std::memory_order_release);
    if (s == 1) {
        const bool anyBlockable = readBlockable_.load() || writeBlockable_.load();
        if (!(need < readThreshold_.load() && anyBlockable)) signal();
    }
    return len;
}

// Mirror of readBlocking: stores what fits, sleeps for room and repeats until all n bytes are in.
// If the write flag goes off, the remainder gets one non-blocking attempt and the result may be
// short.
std::int32_t AudioFIFOBuffer::writeBlocking(const std::uint8_t *src, std::int32_t n, std::int64_t time) {
    std::int32_t total = 0;
    while (total < n) {
        std::unique_lock<std::mutex> lock(lock_);
        if (!writeBlockable_.load()) {
            lock.unlock();
            return total + writeNonBlocking(src + total, n - total, time);
        }
        const int s = status_.load();
        const std::int32_t a = available();
        const std::int32_t want = n - total;
        const std::int32_t need = a + want;
        int ns;
        if (s == 1) {
            // The sleeping reader is released once its threshold is met and the block fits. Below
            // the threshold the status stays 1 and the reader sleeps on.
            if (readThreshold_.load() <= need && need <= capacity_) ns = 3;
            else ns = need > capacity_ ? 2 : 1;
        } else {
            // With capacity 100, 70 buffered and 50 to write, need is 120: 30 bytes go in now and
            // the other 20 after the wait.
            ns = need > capacity_ ? 2 : 3;
        }
        if (!readBlockable_.load() && !writeBlockable_.load()) ns = 3;
        const std::int32_t len = std::min(want, capacity_ - a);
        const std::uint32_t w = writeTotal_.load(std::memory_order_relaxed);
        if (len > 0) {
            copyIn(src + total, w, len);
            if (time >= 0) addMark(w, time);
        }
        writeTotal_.store(w + std::uint32_t(len), std::memory_order_release);
        status_.store(ns);
        total += len;
        if (ns == 3 && s == 1) {
            signal();
        } else if (ns == 2) {
            if (s == 1 && waiterAwake_.load() == 0) signal();
            waitForSignal(lock, false);
            status_.store(status_.load() == 1 ? 1 : 3);
        }
        time = -1;   // the mark belongs to the block's first byte only
    }
    return total;
}

// Buffered bytes stay readable afterwards, through the non-blocking path. The flags change under
// the lock and before the signal, so a woken side finds them already off.
void AudioFIFOBuffer::drainOut() {
    if (!readBlockable_.load() && !writeBlockable_.load()) return;
    std::lock_guard<std::mutex> lock(lock_);
    readBlockable_.store(false);
    writeBlockable_.store(false);
    signal();
}

// Flags and thresholds are left alone, so a drained buffer stays non-blocking until they are set
// again. Both sides must be at rest, as a transfer in progress would store a total based on the
// old one.
void AudioFIFOBuffer::reset() {
    readTotal_.store(0);
    writeTotal_.store(0);
    {
        std::lock_guard<std::mutex> lock(marksLock_);
        markHead_ = 0;
        markCount_ = 0;
    }
    status_.store(0);
}

void AudioFIFOBuffer::setReadBlock(std::int32_t threshold) {
    readBlockable_.store(true);
    readThreshold_.store(threshold);
}

// The threshold is the level the buffer must fall to before a waiting writer resumes; a value
// equal to the capacity means any free byte will do.
void AudioFIFOBuffer::setWriteBlock(std::int32_t threshold) {
    writeBlockable_.store(true);
    writeThreshold_.store(threshold);
}

void AudioFIFOBuffer::clearWriteBlock() { writeBlockable_.store(false); }

void AudioFIFOBuffer::clearReadBlock() { clearBlock(); }

// Sends no signal, unlike drainOut: a sleeper notices the change when its current timed wait ends.
void AudioFIFOBuffer::clearBlock() {
    readBlockable_.store(false);
    writeBlockable_.store(false);
}
