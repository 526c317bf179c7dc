// AAC-LC through vo-aacenc's own interface (Debian's FFmpeg does not carry it): interleaved
// 16-bit samples in, one raw AAC frame of 1024 samples out at a time, the 2-byte
// AudioSpecificConfig as the codec header.
#pragma once

#include <cstdint>
#include <vector>

struct AVPacket;

namespace app_rtmpclient {

class VoAacEncoder {
public:
    VoAacEncoder();
    ~VoAacEncoder();
    VoAacEncoder(const VoAacEncoder &) = delete;
    VoAacEncoder &operator=(const VoAacEncoder &) = delete;

    // 1 or 2 channels, a rate with an AAC index; a bit rate of 0 or less takes 128 kbit/s.
    bool open(int sampleRate, int channels, int bitRate);
    bool isOpen() const { return _handle != nullptr; }
    const std::vector<uint8_t> &config() const { return _config; }
    int sampleRate() const { return _sampleRate; }

    // Queues `frames` sample frames starting at `pts` (in samples; below 0: right after the last).
    void send(const int16_t *samples, int frames, int64_t pts);
    // One encoded frame once 1024 sample frames are queued (pts and duration in samples).
    bool receive(AVPacket *packet);

private:
    void *_handle = nullptr;
    void *_api = nullptr;
    int _sampleRate = 0, _channels = 0;
    std::vector<uint8_t> _config;
    std::vector<int16_t> _fifo;
    int64_t _fifoPts = 0;
};

}  // namespace app_rtmpclient
