#pragma once
// Byte ring buffer between two threads: one reader, one writer. Each side is blocking or not:
// a blocking side takes the lock and may wait on the one condition; the non-blocking side (the
// render thread) never locks, never allocates and never waits. Totals and status are atomics
// with acquire/release ordering, since the non-blocking side updates them without the lock.
//
// Status: 0 idle, 1 a reader waits for data, 2 a writer waits for room, 3 flowing.
// drainOut() releases both sides for good: it takes the lock (it never runs on the render
// thread), clears both blocking flags and wakes any waiter, so a worker blocked on the buffer
// always returns and can be joined.
//
// Written blocks may carry a time mark; a read reports the mark of the block it started in
// and the byte offset into that block. Marks live in a fixed table (no allocation).

#include "PosTime.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class AudioFIFOBuffer {
public:
    explicit AudioFIFOBuffer(std::int32_t capacity);
    ~AudioFIFOBuffer();
    AudioFIFOBuffer(const AudioFIFOBuffer &) = delete;
    AudioFIFOBuffer &operator=(const AudioFIFOBuffer &) = delete;

    // Dispatch on the side's blocking flag; answer the bytes copied.
    std::int32_t read(void *dst, std::int32_t n);
    // Also answers the mark of the read's start position: its time and the byte offset from the
    // mark's position (-1 and -1 without a mark).
    std::int32_t read(void *dst, std::int32_t n, std::int64_t *markTime, std::int32_t *markOffset);
    std::int32_t write(const void *src, std::int32_t n, std::int64_t markTime = -1);

    void drainOut();
    void reset();

    void setReadBlock(std::int32_t threshold);
    void setWriteBlock(std::int32_t threshold);
    void clearWriteBlock();
    void clearReadBlock();   // both flags false, like clearBlock
    void clearBlock();

    bool isIdle() const { return status_.load() == 0; }
    bool isBlocked() const { int s = status_.load(); return s == 1 || s == 2; }
    bool isBlockable() const { return isBlocked(); }
    bool isUnblocked() const { return status_.load() == 3; }
    bool isDried() const;

    std::int32_t left() const { return available(); }
    std::int32_t remain() const;
    std::int32_t capacity() const { return capacity_; }
    int status() const { return status_.load(); }
    bool readBlockable() const { return readBlockable_.load(); }
    bool writeBlockable() const { return writeBlockable_.load(); }
    std::int32_t readThreshold() const { return readThreshold_.load(); }
    std::int32_t writeThreshold() const { return writeThreshold_.load(); }
    std::uint32_t readTotal() const { return readTotal_.load(); }
    std::uint32_t writeTotal() const { return writeTotal_.load(); }

    // Diagnostics: bit 0 logs sleeps and wake-ups through the shared log.
    void setDiagnosticFlags(std::uint8_t flags, std::int32_t tag) { flags_ = flags; tag_ = tag; }

private:
    std::int32_t available() const;
    std::int32_t readBlocking(std::uint8_t *dst, std::int32_t n, std::int64_t *mt, std::int32_t *mo);
    std::int32_t readNonBlocking(std::uint8_t *dst, std::int32_t n, std::int64_t *mt, std::int32_t *mo);
    std::int32_t writeBlocking(const std::uint8_t *src, std::int32_t n, std::int64_t time);
    std::int32_t writeNonBlocking(const std::uint8_t *src, std::int32_t n, std::int64_t time);
    void copyOut(std::uint8_t *dst, std::uint32_t from, std::int32_t len) const;
    void copyIn(const std::uint8_t *src, std::uint32_t at, std::int32_t len);
    void addMark(std::uint32_t pos, std::int64_t time);
    void lookupMark(std::uint32_t readPos, std::int64_t *mt, std::int32_t *mo);
    void signal();
    // Waits for the other side's signal, or until what it stands for holds: a waiting reader
    // (reading) has its threshold buffered, a waiting writer has the buffer down to its threshold.
    void waitForSignal(std::unique_lock<std::mutex> &lock, bool reading);

    std::atomic<bool> readBlockable_{true};
    std::atomic<bool> writeBlockable_{true};
    const std::int32_t capacity_;
    std::atomic<std::int32_t> readThreshold_{0};
    std::atomic<std::int32_t> writeThreshold_;
    std::uint8_t flags_ = 0;
    std::int32_t tag_ = 0;
    std::atomic<int> status_{0};
    std::mutex lock_;
    std::condition_variable wakeUp_;
    std::vector<std::uint8_t> ring_;
    std::atomic<std::uint32_t> readTotal_{0};
    std::atomic<std::uint32_t> writeTotal_{0};
    std::atomic<int> waiterAwake_{1};
    std::atomic<std::uint32_t> signals_{0};

    // Room for the packet-hub player's several seconds of 512-frame packets (86 a second at
    // 44.1 kHz): 1024 marks is about 12 s. A read from before the oldest kept mark has no mark.
    static constexpr int kMaxMarks = 1024;
    PosTime marks_[kMaxMarks];
    int markHead_ = 0;    // oldest
    int markCount_ = 0;
    std::mutex marksLock_;
};
