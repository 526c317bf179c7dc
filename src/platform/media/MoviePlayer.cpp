/*
 * Drives one StreamPlayback as a movie player and turns its condition into playback states, load
 * states and notifications. setContentURL() starts an asynchronous open; stream wake-ups are
 * passed to the main queue and handled in onStreamEvent(), which does the one-time work after
 * opening. From then on a repeating timer calls tick() to notice the end and stalls. play() and
 * time changes that arrive before the item is open are remembered and carried out when it is.
 * State is changed before the finish notification is posted.
 */
#include "MoviePlayer.h"

#include "AudioSession.h"
#include "AudioTypes.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "StreamPlayback.h"
#include "SystemLog.h"
#include "Value.h"

#include <QPointer>
#include <QUrl>

#include <cmath>
#include <limits>

namespace media {

const char *const MoviePlayer::kDurationAvailableNotification = "MPMovieDurationAvailableNotification";
const char *const MoviePlayer::kNowPlayingMovieDidChangeNotification = "MPMoviePlayerNowPlayingMovieDidChangeNotification";
const char *const MoviePlayer::kLoadStateDidChangeNotification = "MPMoviePlayerLoadStateDidChangeNotification";
const char *const MoviePlayer::kPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char *const MoviePlayer::kPlaybackStateDidChangeNotification = "MPMoviePlayerPlaybackStateDidChangeNotification";
const char *const MoviePlayer::kFinishReasonKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

QStringList MoviePlayer::notificationNames(const QStringList &more) {
    QStringList names;
    for (const char *name : {kDurationAvailableNotification, kNowPlayingMovieDidChangeNotification, kLoadStateDidChangeNotification,
                             kPlaybackDidFinishNotification, kPlaybackStateDidChangeNotification})
        names << QString::fromLatin1(name);
    return names + more;
}

namespace {
constexpr double kTick = 0.04;            // how often the player looks at its stream
constexpr double kResumeBuffered = 0.5;   // seconds buffered before a stalled item plays on
constexpr double kThroughBuffered = 1.0;  // seconds buffered that count as "play-through OK"
}  // namespace

struct MoviePlayer::Impl {
    StreamPlayback stream{true};
    QString url;
    int state = kStateStopped;
    int load = kLoadUnknown;
    bool wantPlay = false;        // play() came before the item was loaded
    double pendingSeek = -1;      // a time set before the item was loaded
    // Marks that the one-time work after opening is done, even when the duration was unknown and
    // nothing was posted.
    bool durationPosted = false;
    bool stalled = false;
    QString error;
    fnd::Timer timer;
    int interruptionToken = 0;
    // Queued callbacks hold weak references to this. The destructor resets it at once, whereas a
    // QPointer is cleared only later, when the QObject base is destroyed.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

MoviePlayer::MoviePlayer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {
    QPointer<MoviePlayer> self(this);
    std::weak_ptr<bool> alive = d->alive;
    // The wake callback touches no player state itself; it only queues the work, and the checks
    // run when that work is executed, by which time the player may be gone.
    d->stream.setWake([self, alive] {
        fnd::mainAsync([self, alive] {
            if (self && !alive.expired()) self->onStreamEvent();
        });
    });
    // Only a playing item becomes interrupted, so one the user had paused is left alone. When the
    // interruption ends the item goes to paused and does not resume by itself; play() is needed.
    d->interruptionToken = AudioSession::shared().addInterruptionListener([self](int type) {
        fnd::mainAsync([self, type] {
            if (!self) return;
            if (type == AudioSession::kInterruptionBegan && self->d->state == kStatePlaying) {
                self->d->stream.stop();
                self->setState(kStateInterrupted);
            } else if (type == AudioSession::kInterruptionEnded && self->d->state == kStateInterrupted) {
                self->setState(kStatePaused);
            }
        });
    });
}

// The listener goes first so that no new interruption is delivered, then the token and timer, and
// the stream is closed while its Impl still exists.
MoviePlayer::~MoviePlayer() {
    AudioSession::shared().removeListener(d->interruptionToken);
    d->alive.reset();
    d->timer.invalidate();
    d->stream.close();
}

void MoviePlayer::post(const char *name) {
    fnd::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this);
}

// Setting the same state again posts nothing. The new value is stored before the post, so an
// observer that asks playbackState() sees it.
void MoviePlayer::setState(int state) {
    if (d->state == state) return;
    d->state = state;
    post(kPlaybackStateDidChangeNotification);
}

void MoviePlayer::setLoadState(int state) {
    if (d->load == state) return;
    d->load = state;
    post(kLoadStateDidChangeNotification);
}

// Only announces the end and changes no state; callers set the stopped state first. The error text
// is added only when there is one.
void MoviePlayer::finish(int reason, const QString &error) {
    fnd::Value info = fnd::Value::dictionary();
    info.set(QString::fromLatin1(kFinishReasonKey), fnd::Value(qint64(reason)));
    if (!error.isEmpty()) info.set(QStringLiteral("error"), error);
    fnd::NotificationCenter::defaultCenter().post(QString::fromLatin1(kPlaybackDidFinishNotification), this, info);
}

// The address must be stored before load(), which reads it. An empty one closes the current item
// and opens nothing, but the change is still announced.
void MoviePlayer::setContentURL(const QString &url) {
    d->url = url;
    load();
    post(kNowPlayingMovieDidChangeNotification);
}

// Also used by play() to retry a failed item. It drops a remembered play or seek, so a caller that
// wants either must set it afterwards.
void MoviePlayer::load() {
    d->timer.invalidate();
    d->stream.close();
    d->wantPlay = false;
    d->pendingSeek = -1;
    d->durationPosted = false;
    d->stalled = false;
    d->error.clear();
    setLoadState(kLoadUnknown);
    setState(kStateStopped);
    if (d->url.isEmpty()) return;
    const QUrl parsed(d->url);
    const std::string target = parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : d->url.toStdString();
    d->stream.openAsync(target);
    QPointer<MoviePlayer> self(this);
    d->timer.start(this, kTick, true, [self] {
        if (self) self->tick();
    });
}

QString MoviePlayer::contentURL() const { return d->url; }

void MoviePlayer::prepareToPlay() {}

void MoviePlayer::onStreamEvent() {
    const int open = d->stream.openState();
    // The stored error text doubles as the mark that the failure was told, so later wake-ups do
    // not report it again.
    if (open == StreamPlayback::kFailed && d->error.isEmpty()) {
        d->error = QString::fromStdString(d->stream.errorText());
        fnd::systemLogf("movie player: %s failed: %s", d->url.toUtf8().constData(), d->error.toUtf8().constData());
        d->timer.invalidate();
        d->wantPlay = false;
        setLoadState(kLoadUnknown);
        setState(kStateStopped);
        finish(kFinishError, d->error);
        return;
    }
    if (open != StreamPlayback::kOpen) return;
    if (!d->durationPosted) {
        d->durationPosted = true;
        // The remembered position is applied before the stream starts, so playback begins there
        // and not at 0.
        if (d->pendingSeek >= 0) {
            d->stream.seek(d->pendingSeek);
            d->pendingSeek = -1;
        }
        if (d->stream.duration() > 0) post(kDurationAvailableNotification);
        if (d->load == kLoadUnknown) setLoadState(kLoadPlayable);
        // play() already set the playing state while the item was opening, so a successful start
        // here posts no second state change.
        if (d->wantPlay) {
            d->wantPlay = false;
            startStream();
        }
    }
    tick();
}

// If the stream cannot start, the player is stopped and finishes with the device's error; the item
// itself stays open, so a later play() tries the start again.
void MoviePlayer::startStream() {
    const int err = d->stream.start();
    if (err != kAudioNoErr) {
        d->error = QString::fromStdString(d->stream.deviceError());
        setState(kStateStopped);
        finish(kFinishError, d->error);
        return;
    }
    setState(kStatePlaying);
}

// Runs on the timer and after stream events. Stalling only affects the reported load state; the
// stream is not stopped or restarted for it.
void MoviePlayer::tick() {
    if (d->stream.openState() != StreamPlayback::kOpen) return;
    if (d->state == kStatePlaying && d->stream.ended()) {
        // Played to its end, so read to its end: whatever a slow decoder stalled on before is over.
        d->stalled = false;
        setLoadState(kLoadPlayable | kLoadPlaythroughOK);
        d->stream.stop();
        setState(kStateStopped);
        finish(kFinishEnded);
        return;
    }
    // Load state: stalled while playing with nothing to play; playable again once enough is
    // buffered (or the input is read to its end).
    const bool inputEnded = d->stream.inputEnded();
    const double buffered = d->stream.bufferedAhead();
    // Stalling starts at once but ends only with half a second buffered, which keeps the state
    // from flickering. After a stall, 0.3 s buffered still reports stalled, 0.6 s reports
    // playable, and 1.0 s adds play-through.
    if (d->stream.starving()) d->stalled = true;
    if (d->stalled && (inputEnded || buffered >= kResumeBuffered)) d->stalled = false;
    if (d->stalled)
        setLoadState(kLoadStalled);
    else
        setLoadState(kLoadPlayable | (inputEnded || buffered >= kThroughBuffered ? kLoadPlaythroughOK : 0));
}

void MoviePlayer::play() {
    // The state is already playing while a requested item opens, so repeated calls do nothing.
    if (d->url.isEmpty() || d->state == kStatePlaying) return;
    int open = d->stream.openState();
    if (open == StreamPlayback::kFailed) {
        // A failure not told yet is told first (the next stream event), and play waits for it.
        if (d->error.isEmpty()) return;
        // Play after a failed load was told is a person trying again (the server may be back):
        // the item is asked for anew and plays once it is loaded.
        load();
        // load() has begun a new open, so the state read earlier is out of date.
        open = d->stream.openState();
    }
    if (open == StreamPlayback::kOpening) {
        // Must come after load(), which clears this flag; onStreamEvent() starts the stream when
        // the item is open.
        d->wantPlay = true;
        setState(kStatePlaying);
        return;
    }
    if (d->stream.ended()) d->stream.seek(0);   // play at the end plays again from the start
    if (!d->timer.isValid()) {
        QPointer<MoviePlayer> self(this);
        d->timer.start(this, kTick, true, [self] {
            if (self) self->tick();
        });
    }
    startStream();
}

// Pausing while the item is still opening cancels the remembered play; loading goes on and the
// item then waits.
void MoviePlayer::pause() {
    if (d->state != kStatePlaying && d->state != kStateInterrupted) return;
    d->wantPlay = false;
    d->stream.stop();
    setState(kStatePaused);
}

// Rewinds an open item to the start. The finish notification is posted only if the player was not
// already stopped, so a second stop() is silent.
void MoviePlayer::stop() {
    if (d->url.isEmpty()) return;
    const bool wasStopped = d->state == kStateStopped;
    d->wantPlay = false;
    d->stream.stop();
    if (d->stream.openState() == StreamPlayback::kOpen) d->stream.seek(0);
    setState(kStateStopped);
    if (!wasStopped) finish(kFinishUserExited);
}

// Answers NaN without an item. A time set before loading is read back as set, and the clock is
// capped at a known duration: 10.02 in a 10-second item gives 10.
double MoviePlayer::currentPlaybackTime() const {
    if (d->url.isEmpty()) return std::numeric_limits<double>::quiet_NaN();
    if (d->pendingSeek >= 0) return d->pendingSeek;
    if (d->stream.openState() != StreamPlayback::kOpen) return 0;
    const double t = d->stream.clock(), dur = d->stream.duration();
    return dur > 0 ? std::min(t, dur) : t;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    // NaN and infinity are ignored, so the NaN answered without an item cannot come back as a
    // position.
    if (d->url.isEmpty() || !std::isfinite(seconds)) return;
    seconds = std::max(0.0, seconds);
    if (d->stream.openState() != StreamPlayback::kOpen) {
        // The duration is not known yet, so only the lower limit has been applied here.
        d->pendingSeek = seconds;
        return;
    }
    const double dur = d->stream.duration();
    if (dur > 0) seconds = std::min(seconds, dur);
    // A stall at the old position says nothing about the new one; the next tick() judges afresh.
    d->stalled = false;
    d->stream.seek(seconds);
}

double MoviePlayer::duration() const { return d->stream.duration(); }
int MoviePlayer::playbackState() const { return d->state; }
int MoviePlayer::loadState() const { return d->load; }
QString MoviePlayer::errorText() const { return d->error; }
bool MoviePlayer::hasVideo() const { return d->stream.hasVideo(); }

// The size comes from the current picture, so it is empty until there is one.
QSize MoviePlayer::naturalSize() const {
    auto frame = const_cast<MoviePlayer *>(this)->d->stream.currentFrame();
    return frame ? QSize(frame->width, frame->height) : QSize();
}

std::shared_ptr<const VideoFrame> MoviePlayer::currentFrame() { return d->stream.currentFrame(); }
double MoviePlayer::firstAudibleDelay() const { return d->stream.firstAudibleDelay(); }
double MoviePlayer::starvedSeconds() const { return d->stream.starvedSeconds(); }
int MoviePlayer::framesShown() const { return d->stream.framesShown(); }

}  // namespace media
