#pragma once
// A media player with one periodic time callback for a host that shows a song list's progress.
// The URL it is made with is not used (the player starts without an item; an item is given
// through the media player's replaceCurrentItem), and nothing fills its item list.

#include "MediaPlayer.h"

#include <functional>
#include <string>
#include <vector>

class QObject;

class SongListPlayer : public media::MediaPlayer {
public:
    explicit SongListPlayer(const std::string &url);   // initWithURL:
    ~SongListPlayer() override;

    // The current item's duration when it is ready to play, otherwise the invalid time.
    Time playerItemDuration() const;
    // Registers, when none is kept yet and the duration is valid and finite, an observer that
    // calls `selector` every `interval` seconds on the main thread while playing (`receiver` is
    // weak: nothing is called after it is gone), and keeps it. Answers the kept observer, or
    // null when the duration is not usable.
    TimeObserverHandle addPeriodicTimeObserverForInterval(double interval, QObject *receiver,
                                                          std::function<void()> selector);
    void removePlayerTimeObserver();
    void playItemByIndex(int index);
    void playNextItem();

    TimeObserverHandle mTimeObserver() const { return mTimeObserver_; }
    const std::vector<std::string> &playerItems() const { return playerItems_; }

private:
    TimeObserverHandle mTimeObserver_;
    std::vector<std::string> playerItems_;
};
