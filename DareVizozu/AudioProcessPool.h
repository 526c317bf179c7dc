#pragma once
// A pair of ring buffers (left, right) per bus between the render thread and a worker thread,
// for up to four buses, and the workers: writer threads that read sources into the buffers
// ahead of playback, or reader threads that empty buffers the render thread filled. Each ring
// buffer holds framesSize frames = 20 blocks of 512 x ceil-ish(rate x duration / 512) frames.
// The render side (poolWriteFrames / poolReadFrames) never waits and never allocates.
//
// stop() drains every buffer before joining, so a worker blocked on a full or empty buffer
// always wakes up and ends; the join cannot hang.

#include "AudioTypes.h"
#include "PoolCallback.h"
#include "SoundStruct.h"

#include <cstdint>

class AudioProcessPool {
public:
    static constexpr int kMaxBuses = 4;

    explicit AudioProcessPool(double duration, double sampleRate = 44100);   // initWithDuration:
    ~AudioProcessPool();
    AudioProcessPool(const AudioProcessPool &) = delete;
    AudioProcessPool &operator=(const AudioProcessPool &) = delete;

    static std::uint32_t framesSizeFor(double duration, double sampleRate);
    void setDuration(double duration);
    std::uint32_t framesSize() const { return framesSize_; }
    std::uint32_t blockFrames() const { return framesSize_ / 20; }

    void setCallback(const PoolCallback &callback);
    const PoolCallback &callback() const { return callback_; }
    void configFIFO();
    void start();
    void stop();
    void reset();
    void seek(std::int64_t frame);
    void drainOut();
    bool isIdle() const;
    std::int32_t leftBytes(int bus) const;
    float threshold() const { return threshold_; }
    void setThreshold(float threshold) { threshold_ = threshold; }

    SoundStruct &sound(int bus) { return sound_[bus]; }
    const SoundStruct &sound(int bus) const { return sound_[bus]; }
    bool busIsOn(int bus) const;

private:
    void writerThread(int bus);
    void readerThread(int bus);
    void freeBuses();

    std::uint32_t framesSize_ = 0;
    double sampleRate_ = 44100;
    SoundStruct sound_[kMaxBuses];
    PoolCallback callback_;
    bool hasCallback_ = false;
    float threshold_ = 1.0f / 3.0f;
};

// Render side. Writes n frames of each channel into the bus's buffers, the block marked with
// `markMs` (-1: no mark); *outFrames is what the right buffer took. Always answers 0.
int poolWriteFrames(AudioProcessPool *pool, int bus, std::uint32_t frames, const media::AudioBufferList *list,
                    std::uint32_t *outFrames, std::int64_t markMs = -1);
// Offline side: waits until the bus's buffers hold n frames, its worker has ended, the bus is off
// or the pool is stopping. A render that no device clock drives must wait for its source: an
// underrun's zeros would be written into the file as if the source had been silent.
void poolAwaitFrames(AudioProcessPool *pool, int bus, std::uint32_t frames);
// Reads n frames when the bus is on and at least n frames remain: zeros where the buffers had
// nothing (an underrun), sampleFrames += n all the same; answers 0. A bus that is on without
// buffers gives zeros and 0. Otherwise zeros and -55 (the end of the bus).
int poolReadFrames(AudioProcessPool *pool, int bus, std::uint32_t frames, media::AudioBufferList *list,
                   std::uint32_t *outFrames, std::int64_t *outMark = nullptr, std::int32_t *outOffset = nullptr);
// Frames of the bus that reads have still to take: its total less what was read (0 when the bus
// is off or read to its end).
std::uint64_t poolFramesLeft(AudioProcessPool *pool, int bus);
