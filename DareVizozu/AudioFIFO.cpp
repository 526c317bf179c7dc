/*
 * Turns a numeric block type into the blocking flags and thresholds of the AudioFIFOBuffer it
 * owns, then forwards reads, writes, drains and resets to it.
 */
#include "AudioFIFO.h"

#include "AudioFIFOBuffer.h"

AudioFIFO::AudioFIFO(int blockType, std::int32_t size) : fifo_(std::make_unique<AudioFIFOBuffer>(size)) {
    switch (blockType) {
    case 0: fifo_->setReadBlock(0); fifo_->clearWriteBlock(); break;
    // Both flags start true in the buffer, so they are cleared before the writer's is set.
    case 1: fifo_->clearBlock(); fifo_->setWriteBlock(size); break;
    case 2: fifo_->setReadBlock(0); fifo_->setWriteBlock(size); break;
    default: fifo_->clearBlock(); break;
    }
}

AudioFIFO::~AudioFIFO() = default;

std::int32_t AudioFIFO::read(void *dst, std::int32_t size) { return fifo_->read(dst, size); }
std::int32_t AudioFIFO::write(const void *src, std::int32_t size) { return fifo_->write(src, size); }
void AudioFIFO::drainOut() { fifo_->drainOut(); }
void AudioFIFO::reset() { fifo_->reset(); }
