#pragma once
// The platform's media player: plays one audio item (any file AudioFile reads) on the sound
// device the audio session makes, with play, pause, seek and the current time, and periodic
// time observers called on the main thread. Used from the main thread only.
//
// Playback: a reader thread decodes the item into a lock-free ring buffer that the device's
// render callback drains; the callback never locks, allocates or waits. At the item's end the
// player stops by itself (rate 0, time at the end); play() at the end does nothing until a seek.
//
// Item status: no item (unknown), ready to play (the file opened and its length is known), or
// failed (itemError() gives the code). The duration is valid only while the item is ready.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace media {

class MediaPlayer {
public:
    enum ItemStatus { kItemUnknown = 0, kItemReadyToPlay = 1, kItemFailed = 2 };

    // A media time: invalid (no value), indefinite (a live stream), or a number of seconds.
    struct Time {
        double seconds = 0;
        bool valid = false;
        bool indefinite = false;
        bool isNumeric() const;
        static Time invalid() { return {}; }
        static Time at(double seconds) { return {seconds, true, false}; }
    };

    class TimeObserver;
    using TimeObserverHandle = std::shared_ptr<TimeObserver>;

    MediaPlayer();
    explicit MediaPlayer(const std::string &path);   // a player with that item
    virtual ~MediaPlayer();
    MediaPlayer(const MediaPlayer &) = delete;
    MediaPlayer &operator=(const MediaPlayer &) = delete;

    // Replaces the current item (an empty path leaves none); the player pauses first. Answers 0
    // or the code the file failed with.
    int replaceCurrentItem(const std::string &path);
    bool hasItem() const;
    ItemStatus itemStatus() const;
    int itemError() const;
    Time itemDuration() const;

    void play();
    void pause();
    float rate() const;                  // 1 while playing, 0 otherwise
    int seek(double seconds);            // clamped to the item; keeps playing when it was
    Time currentTime() const;            // invalid without a ready item
    bool reachedEnd() const;
    // Why the sound card could not be used (the player then plays on the file-backed device
    // without sound); empty when it opened or before the first play.
    std::string deviceError() const;

    // Calls `block` with the current time every `interval` seconds of the scheduler's clock
    // while the player plays, on the main thread. `owner` is weak: the observer stops when it
    // is destroyed (null: no owner). Answers the observer (null for a bad interval or block).
    TimeObserverHandle addPeriodicTimeObserver(double interval, QObject *owner, std::function<void(Time)> block);
    void removeTimeObserver(const TimeObserverHandle &observer);
    int timeObserverCount() const;

private:
    struct Impl;
    void checkEnd();
    std::unique_ptr<Impl> d;
};

}  // namespace media
