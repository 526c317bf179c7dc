#pragma once
// Object wrapper of one AudioFIFOBuffer. Block types: 0 reads may wait, writes never;
// 1 writes may wait, reads never; 2 both may wait; 3 neither.

#include <cstdint>
#include <memory>

class AudioFIFOBuffer;

class AudioFIFO {
public:
    AudioFIFO(int blockType, std::int32_t size);   // initWithBlockType:size:
    ~AudioFIFO();

    std::int32_t read(void *dst, std::int32_t size);
    std::int32_t write(const void *src, std::int32_t size);
    void drainOut();
    void reset();
    AudioFIFOBuffer *CppFifo() const { return fifo_.get(); }

private:
    std::unique_ptr<AudioFIFOBuffer> fifo_;
};
