/*
 * Drives a StreamPlayback and keeps the item's status, length and a playing flag beside it.
 * replaceCurrentItem() pauses, closes the old stream and opens the new one, and play(), seek() and
 * the time queries work only once that has made the item ready. The end of the stream is noticed
 * by polling: play(), seek() and each observer tick call checkEnd(), which stops the stream and
 * clears the flag.
 */
#include "MediaPlayer.h"

#include "AudioTypes.h"
#include "Scheduler.h"
#include "StreamPlayback.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace media {

bool MediaPlayer::Time::isNumeric() const { return valid && !indefinite && std::isfinite(seconds); }

struct MediaPlayer::Impl {
    StreamPlayback stream{false};
    bool hasItem = false;
    ItemStatus status = kItemUnknown;
    int error = 0;
    double duration = 0;   // seconds
    bool playing = false;
    std::string deviceError;
    std::vector<std::shared_ptr<TimeObserver>> observers;

    // Capped at the length, so that a clock running past the end still reports the end time.
    double timeNow() const { return std::min(stream.clock(), duration); }
};

// The player pointer is cleared when the observer is removed or the player dies, because a
// caller's handle may keep this object alive longer.
class MediaPlayer::TimeObserver {
public:
    MediaPlayer *player = nullptr;
    std::function<void(Time)> block;
    fnd::Timer timer;
};

MediaPlayer::MediaPlayer() : d(std::make_unique<Impl>()) {}

MediaPlayer::MediaPlayer(const std::string &path) : MediaPlayer() { replaceCurrentItem(path); }

MediaPlayer::~MediaPlayer() {
    // The list is walked before Impl goes, since timers of observers still held elsewhere would
    // otherwise call into a dead player.
    for (auto &o : d->observers) {
        o->timer.invalidate();
        o->player = nullptr;
    }
    d->stream.close();
}

int MediaPlayer::replaceCurrentItem(const std::string &path) {
    pause();
    d->stream.close();
    d->hasItem = !path.empty();
    d->status = kItemUnknown;
    d->error = 0;
    d->duration = 0;
    if (path.empty()) return kAudioNoErr;
    // Opening reads the headers and the first packets only: a long item starts at once.
    int err = d->stream.open(path);
    if (err == kAudioNoErr && !d->stream.hasAudio()) err = kAudioFileInvalid;
    // Written as a negation so that a NaN length is refused along with zero and negative ones.
    if (err == kAudioNoErr && !(d->stream.duration() > 0)) err = kAudioFileInvalid;
    if (err != kAudioNoErr) {
        d->stream.close();
        d->status = kItemFailed;
        d->error = err;
        return err;
    }
    d->duration = d->stream.duration();
    d->status = kItemReadyToPlay;
    return kAudioNoErr;
}

bool MediaPlayer::hasItem() const { return d->hasItem; }
MediaPlayer::ItemStatus MediaPlayer::itemStatus() const { return d->status; }
int MediaPlayer::itemError() const { return d->error; }

MediaPlayer::Time MediaPlayer::itemDuration() const {
    return d->status == kItemReadyToPlay ? Time::at(d->duration) : Time::invalid();
}

void MediaPlayer::checkEnd() {
    if (d->playing && d->stream.ended()) {
        d->stream.stop();
        d->playing = false;
    }
}

void MediaPlayer::play() {
    checkEnd();
    if (d->status != kItemReadyToPlay || d->playing || d->stream.ended()) return;
    const int err = d->stream.start();
    // Copied before the error check, so the reason is kept whether or not the start succeeded.
    d->deviceError = d->stream.deviceError();
    if (err != kAudioNoErr) return;
    d->playing = true;
}

void MediaPlayer::pause() {
    if (!d->playing) return;
    d->stream.stop();
    d->playing = false;
}

// Asks the stream too, so the rate is already 0 at the end while the flag still waits for
// checkEnd().
float MediaPlayer::rate() const { return d->playing && !d->stream.ended() ? 1.0f : 0.0f; }

bool MediaPlayer::reachedEnd() const { return d->stream.ended(); }

std::string MediaPlayer::deviceError() const { return d->deviceError; }

int MediaPlayer::seek(double seconds) {
    if (d->status != kItemReadyToPlay) return kAudioUnitCannotDoNow;
    // Run before the flag is read: a seek made after the item ran out finds the player stopped and
    // does not resume it.
    checkEnd();
    const bool wasPlaying = d->playing;
    pause();
    // NaN and infinity go to the start, and 75 on a 60 s item becomes 60.
    seconds = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, d->duration);
    d->stream.seek(seconds);
    if (wasPlaying) play();
    return kAudioNoErr;
}

MediaPlayer::Time MediaPlayer::currentTime() const {
    return d->status == kItemReadyToPlay ? Time::at(d->timeNow()) : Time::invalid();
}

MediaPlayer::TimeObserverHandle MediaPlayer::addPeriodicTimeObserver(double interval, QObject *owner,
                                                                     std::function<void(Time)> block) {
    if (!(interval > 0) || !block) return nullptr;
    auto o = std::make_shared<TimeObserver>();
    o->player = this;
    o->block = std::move(block);
    // The timer belongs to the observer, so capturing the shared pointer in its block would make a
    // cycle that keeps both alive.
    TimeObserver *raw = o.get();
    o->timer.start(owner, interval, true, [raw] {
        MediaPlayer *p = raw->player;
        if (!p) return;
        const bool wasPlaying = p->d->playing;
        p->checkEnd();   // the tick that finds the end still reports the end time
        if (!wasPlaying) return;
        const auto block = raw->block;   // the block may remove its own observer
        block(p->currentTime());
    });
    d->observers.push_back(o);
    return o;
}

void MediaPlayer::removeTimeObserver(const TimeObserverHandle &observer) {
    if (!observer) return;
    // An observer of another player, or one already removed, is not in the list and is left alone.
    auto it = std::find(d->observers.begin(), d->observers.end(), observer);
    if (it == d->observers.end()) return;
    observer->timer.invalidate();
    observer->player = nullptr;
    d->observers.erase(it);
}

int MediaPlayer::timeObserverCount() const { return int(d->observers.size()); }

}  // namespace media
