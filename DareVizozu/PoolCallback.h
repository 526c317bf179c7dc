#pragma once
// The transfer record of a buffer pool: which buses exist, how long each is and what the
// worker does with each block. transType 0: a reader thread per bus empties the buffers into
// transData; 1: a writer thread per bus fills them from transData; 2: as 1, for the offline mix
// (both sides of the buffers may wait).

#include "AudioTypes.h"

#include <cstdint>

struct PoolCallback {
    void *callbackRef = nullptr;
    int transType = 0;
    int (*getBusCount)(void *ref) = nullptr;
    std::uint64_t (*getTotalSize)(void *ref, int bus) = nullptr;   // may be absent: 2^60
    bool (*isOn)(void *ref, int bus) = nullptr;
    // In/out frame count, the two-channel list of the block, an out time mark (-1: none).
    // Answers 0 or an error status. May be absent for a buffer-only record.
    int (*transData)(void *ref, int bus, std::uint32_t *ioFrames, media::AudioBufferList *list,
                     std::int64_t *outMark) = nullptr;
};
