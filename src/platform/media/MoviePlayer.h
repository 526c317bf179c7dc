#pragma once
// The platform's movie player: plays one item (a file, or an http(s) address read progressively
// with byte-range seeks) with sound on the audio session's device and pictures for a video
// view. Sound is the clock; the view asks for the picture due now (currentFrame()).
//
// Setting the content starts loading it at once (headers and the first buffers on a reader
// thread); play() before it is loaded plays as soon as it is, and play() after a failed load
// loads the item again. What happens is told through the process-wide notifications below
// (object: the player), posted on the main thread:
//   duration available, now-playing item changed, load state changed, playback finished (user
//   info "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey": 0 ended, 1 error (with "error", the
//   reason), 2 stopped by the app), playback state changed.
// Used from the main thread only.

#include "MediaSource.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace media {

class MoviePlayer : public QObject {
public:
    enum PlaybackState {
        kStateStopped = 0,
        kStatePlaying = 1,
        kStatePaused = 2,
        kStateInterrupted = 3,
        kStateSeekingForward = 4,
        kStateSeekingBackward = 5,
    };
    enum LoadState { kLoadUnknown = 0, kLoadPlayable = 1, kLoadPlaythroughOK = 2, kLoadStalled = 4 };
    enum FinishReason { kFinishEnded = 0, kFinishError = 1, kFinishUserExited = 2 };
    enum ControlStyle { kControlNone = 0, kControlEmbedded, kControlFullscreen, kControlDefault };
    enum SourceType { kSourceUnknown = 0, kSourceFile, kSourceStreaming };

    static const char *const kDurationAvailableNotification;
    static const char *const kNowPlayingMovieDidChangeNotification;
    static const char *const kLoadStateDidChangeNotification;
    static const char *const kPlaybackDidFinishNotification;
    static const char *const kPlaybackStateDidChangeNotification;
    static const char *const kFinishReasonKey;
    // The five notifications above, in that order, then `more`: what a screen following
    // playback observes, its own player's names (the shared player's) after the movie player's.
    static QStringList notificationNames(const QStringList &more = {});

    explicit MoviePlayer(QObject *parent = nullptr);
    ~MoviePlayer() override;

    // A path, a file:// or an http(s):// address; empty: no content. The player stops first.
    void setContentURL(const QString &url);
    QString contentURL() const;

    void prepareToPlay();   // loading already starts with the content; kept for callers
    void play();
    void pause();
    void stop();            // back to the start, state stopped; the content stays

    double currentPlaybackTime() const;   // NaN without content
    void setCurrentPlaybackTime(double seconds);
    double duration() const;              // 0 until known
    int playbackState() const;
    int loadState() const;
    // Why the item failed (empty while it did not).
    QString errorText() const;
    QSize naturalSize() const;
    bool hasVideo() const;

    int controlStyle() const { return controlStyle_; }
    void setControlStyle(int style) { controlStyle_ = style; }
    int movieSourceType() const { return sourceType_; }
    void setMovieSourceType(int type) { sourceType_ = type; }

    // The picture due at the current time (null before the first or without video). The
    // video view calls it on each repaint.
    std::shared_ptr<const VideoFrame> currentFrame();
    // Seconds from play() to the first sound handed to the device (0 before it).
    double firstAudibleDelay() const;
    // Seconds of silence played because nothing was decoded in time (a busy machine).
    double starvedSeconds() const;
    int framesShown() const;

private:
    // Opens the content afresh (a new read of it), stopped, with nothing of the last load kept.
    void load();
    void onStreamEvent();
    void tick();
    void startStream();
    void setState(int state);
    void setLoadState(int state);
    void finish(int reason, const QString &error = QString());
    void post(const char *name);

    struct Impl;
    std::unique_ptr<Impl> d;
    int controlStyle_ = kControlDefault;
    int sourceType_ = kSourceUnknown;
};

}  // namespace media
