// Reads the AAC and H.264 streams of an MP4 or FLV file as FLV tag bodies, in file order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;

struct MediaTag {
    bool isAudio = false;
    double dts = 0; // milliseconds from the file's start
    double pts = 0;
    std::vector<uint8_t> body;
};

class MediaFileReader {
public:
    MediaFileReader() = default;
    ~MediaFileReader();
    MediaFileReader(const MediaFileReader &) = delete;
    MediaFileReader &operator=(const MediaFileReader &) = delete;

    // False with a reason when the file cannot be read or has neither AAC nor H.264.
    bool Open(const std::string &path, std::string &error);
    // False at the end of the file (error empty) or on a read error (error set).
    bool Next(MediaTag &tag, std::string &error);
    const std::vector<uint8_t> &AudioConfig() const { return _audioConfig; }  // AudioSpecificConfig
    const std::vector<uint8_t> &VideoConfig() const { return _videoConfig; }  // AVCDecoderConfigurationRecord

private:
    AVFormatContext *_ctx = nullptr;
    int _audio = -1, _video = -1;
    std::vector<uint8_t> _audioConfig, _videoConfig;
    double _start = -1;
};
