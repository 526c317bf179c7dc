#pragma once
// The playing core shared by the media player and the movie player: a reader thread pulls a
// MediaSource into a bounded lock-free audio ring (about 1.4 s) and a short queue of decoded
// pictures; the sound device's render callback drains the ring without locking, allocating or
// waiting. Audio is the clock: the item time of the frame the device takes now. Pictures are
// picked against that clock (or, for an item without sound, against the wall clock).
//
// Control calls (open, start, stop, seek, close) come from one thread (the main thread); the
// reader thread reports what the control thread should look at through the wake callback.

#include "MediaSource.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace media {

class StreamPlayback {
public:
    enum OpenState { kClosed = 0, kOpening, kOpen, kFailed };

    explicit StreamPlayback(bool wantVideo);
    ~StreamPlayback();
    StreamPlayback(const StreamPlayback &) = delete;
    StreamPlayback &operator=(const StreamPlayback &) = delete;

    // Called on the reader thread when the open ends (either way) or the input ends; it must
    // only hand work over to the control thread. Set before opening.
    void setWake(std::function<void()> wake);

    // Opens now, on this thread (local items); answers 0 or the code.
    int open(const std::string &url);
    // Opens on the reader thread (network items); openState() tells when it is done.
    void openAsync(const std::string &url);
    void close();

    OpenState openState() const;
    int error() const;
    std::string errorText() const;
    double duration() const;     // 0 while unknown
    bool hasAudio() const;
    bool hasVideo() const;
    double sampleRate() const;

    // The device: start answers 0 or the code (deviceError() then says why); a device that
    // cannot be opened falls back to the silent file-backed device, which keeps time.
    int start();
    void stop();                 // returns once no render callback runs
    bool isRunning() const;
    std::string deviceError() const;

    // Moves to `seconds` (the device pauses meanwhile and resumes when it ran).
    void seek(double seconds);
    double clock() const;        // item time now
    bool ended() const;          // every frame of the item was played
    bool inputEnded() const;     // the reader reached the item's end
    bool starving() const;       // running, the input not at its end, and nothing to play
    double bufferedAhead() const;   // seconds decoded and not yet played
    double firstAudibleDelay() const;   // seconds from start() to the first frame played (0 before)
    // Seconds of silence the device played because nothing was decoded in time (a busy machine),
    // since the item was opened.
    double starvedSeconds() const;

    // The newest picture due at clock(), null before the first.
    std::shared_ptr<const VideoFrame> currentFrame();
    int framesShown() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace media
