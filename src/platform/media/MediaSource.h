#pragma once
// One media input read as a stream: a local file or an http(s) address (seeks become byte-range
// requests), demuxed and decoded a packet at a time by FFmpeg. Audio comes out as planar float
// stereo at the rate asked for; video as 32-bit BGRA pictures (0xAARRGGBB words, the layout of
// QImage::Format_RGB32) at the stream's own size. Nothing is decoded ahead of what the caller
// asks for, so memory stays flat whatever the length.
//
// Used by one thread at a time (the player's reader thread). Blocking network reads give up
// when the abort flag passed to open() is set, or after the read time-out.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

struct VideoFrame {
    double time = 0;   // seconds on the item's time line
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // width x height, rows top to bottom
};

class MediaSource {
public:
    enum Step { kStepAudio, kStepVideo, kStepEnd, kStepFailed };

    MediaSource();
    ~MediaSource();
    MediaSource(const MediaSource &) = delete;
    MediaSource &operator=(const MediaSource &) = delete;

    // Opens `url` (a path, "file://..." or "http(s)://...") and decodes up to its first audio
    // (or, without audio, video) output so that the first buffer is ready at once. Answers 0 or
    // an audio error code (kAudioFileNotFound, kAudioFileInvalid, kAudioIoError), with the
    // reason in errorText(). `abort` (may be null) is polled by blocking reads.
    int open(const std::string &url, double audioRate, bool wantVideo, const std::atomic<bool> *abort);
    // Closes and opens the same input again (after an interrupted network read).
    int reopen();
    void close();
    bool isOpen() const;
    std::string errorText() const;

    double duration() const;   // seconds; 0 when the container does not say
    bool hasAudio() const;
    bool hasVideo() const;
    int videoWidth() const;
    int videoHeight() const;
    bool isNetwork() const;

    // Decodes until there is output: kStepAudio (audio() holds the frames), kStepVideo
    // (takeVideo() gives the picture), kStepEnd or kStepFailed.
    Step next();
    const float *audio(int channel) const;
    std::uint32_t audioFrames() const;
    double audioTime() const;   // item time of the first frame in audio()
    VideoFrame takeVideo();

    // Positions the input at `seconds`: output before it is dropped, so the next audio starts
    // at the target sample. Answers 0 or an error code.
    int seek(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace media
