/*
 * Keeps at most one periodic time observer on top of the media player, registered on request and
 * removed on request or at destruction.
 */
#include "SongListPlayer.h"

#include <QObject>
#include <QPointer>

SongListPlayer::SongListPlayer(const std::string &) {}

SongListPlayer::~SongListPlayer() { removePlayerTimeObserver(); }

media::MediaPlayer::Time SongListPlayer::playerItemDuration() const {
    return itemStatus() == kItemReadyToPlay ? itemDuration() : Time::invalid();
}

media::MediaPlayer::TimeObserverHandle SongListPlayer::addPeriodicTimeObserverForInterval(
    double interval, QObject *receiver, std::function<void()> selector) {
    // A second call gets the first observer back; its own interval, receiver and selector are
    // ignored.
    if (mTimeObserver_) return mTimeObserver_;
    if (!playerItemDuration().isNumeric() || !selector) return nullptr;
    QPointer<QObject> weak(receiver);
    // A QPointer is null both for no receiver and for a destroyed one, so this flag tells them
    // apart: without a receiver the selector still runs.
    const bool hasReceiver = receiver != nullptr;
    mTimeObserver_ = addPeriodicTimeObserver(interval, receiver, [weak, hasReceiver, selector](Time) {
        if (hasReceiver && !weak) return;
        selector();
    });
    return mTimeObserver_;
}

void SongListPlayer::removePlayerTimeObserver() {
    if (!mTimeObserver_) return;
    removeTimeObserver(mTimeObserver_);
    mTimeObserver_.reset();
}

void SongListPlayer::playItemByIndex(int) {}

void SongListPlayer::playNextItem() {}
