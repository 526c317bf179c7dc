#pragma once
// media::MovieWriter: writes a video-only QuickTime movie ("temp.mov" of a music video) from
// packed RGB frames fed in real time. Whatever the caller asks, the track is H.264 Main level
// 3.1 at the given size, about 500 kbit/s, a key frame at least every 30 frames, square pixels,
// time base 1/1000 (frame times are whole milliseconds). The first appended frame is the movie's
// zero point. The movie is written in fragments of one second, each flushed to the file, so a
// writer that never finished (the process died mid-take) still leaves its first seconds readable.
//
// appendFrame() only copies the picture into a bounded queue and returns: an encoder thread of
// the writer's own converts, encodes and writes. When the queue is full the frame is dropped
// (the camera thread never waits and memory never grows); each drop is logged and the total is
// logged when the movie is finished.
//
// finishRecording() completes the file and then calls its handler once, on the encoder thread.
// cancelRecording() abandons the file: it is removed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {

class MovieWriter {
public:
    enum Status { Ok = 0, OpenFailed = -1, EncoderFailed = -2, WriteFailed = -3, NotRecording = -4 };
    static constexpr int kBitRate = 500000;
    static constexpr int kKeyInterval = 30;
    static constexpr int kDefaultQueueLimit = 8;
    static constexpr int kFragmentMicroseconds = 1000000;

    // The movie file and the picture size (even numbers; odd ones are rounded down).
    MovieWriter(std::string path, int width, int height);
    ~MovieWriter();   // cancels an unfinished recording
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    // Opens the file and the encoder and writes the header; Ok or an error (see lastError()).
    int startRecording();
    bool isRecording() const { return recording_.load(); }
    // Queues one frame of width x height packed RGB (stride bytes a row) at `ms` milliseconds.
    // Answers false when the frame is not taken: not recording, a time not after the last
    // appended one, a picture of another size, or the queue is full (a drop).
    bool appendFrame(const std::uint8_t *rgb, int stride, int width, int height, std::int64_t ms);
    // Writes what is queued, completes the file and runs `done` once with Ok or the error.
    void finishRecording(std::function<void(int status)> done);
    // Stops at once and removes the file.
    void cancelRecording();

    void setQueueLimit(int frames);
    // Holds the encoder thread (frames stay queued): lets tests and benchmarks fill the queue.
    void holdEncoder(bool hold);

    std::string path() const { return path_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::uint64_t framesWritten() const { return written_.load(); }
    std::uint64_t framesDropped() const { return dropped_.load(); }
    std::string lastError() const;

private:
    struct Codec;
    struct Frame {
        std::vector<std::uint8_t> rgb;
        std::int64_t ms = 0;
    };
    void run();
    bool encode(const Frame *frame);   // nullptr flushes
    void fail(int status, const std::string &text);
    void closeFile(bool complete);

    std::string path_;
    int width_, height_;
    std::unique_ptr<Codec> codec_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Frame> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;   // picture buffers to reuse
    std::size_t limit_ = kDefaultQueueLimit;
    bool finishing_ = false, cancelled_ = false, held_ = false;
    std::function<void(int)> done_;
    std::atomic<bool> recording_{false};
    std::int64_t lastMs_ = INT64_MIN;
    std::int64_t firstMs_ = INT64_MIN;
    std::atomic<std::uint64_t> written_{0}, dropped_{0};
    int status_ = Ok;
    std::string error_;
};

}  // namespace media
