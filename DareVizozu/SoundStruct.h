#pragma once
// One bus of a buffer pool: its two ring buffers (left, right), the worker's block buffer, its
// counts and its worker thread.

#include "AudioFIFOBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct SoundStruct {
    enum Status { kIdle = 0, kStarted = 1, kDelivered = 2, kStopped = 5, kWorkerEnded = 6 };

    std::unique_ptr<AudioFIFOBuffer> fifo[2];
    std::vector<std::uint8_t> soundCache;     // block x 8 bytes: the left half, then the right half
    std::atomic<bool> isFinished{false};
    std::uint64_t framesTotal = 0;
    std::atomic<std::uint64_t> sampleFrames{0};
    std::atomic<int> status{kIdle};
    std::thread thread;
    std::atomic<bool> shouldStop{false};

    bool hasBuffers() const { return fifo[0] && fifo[1]; }
};
