#pragma once
// PlayerPlayback: playback of the player page: starting the current item unless it already plays,
// the movie player's notifications, the 0.1 s ticks that move the lyrics, the slider and the time
// labels and pace the slideshow, play and pause, and the detail request of a work opened by its id.
// Part of PlayerViewController, which owns it and whose state it works on.

class PlayerViewController;
class QObject;
namespace fnd {
struct Notification;
class Timer;
}

class PlayerPlayback {
public:
    explicit PlayerPlayback(PlayerViewController &page) : page_(page) {}
    PlayerPlayback(const PlayerPlayback &) = delete;
    PlayerPlayback &operator=(const PlayerPlayback &) = delete;

    void readCurrentPlay();
    bool isVideoWeibo();
    void updateLyricView();
    void updatePlayer();
    void enablePlayerObserver(bool enable);
    void setPlayImage(bool playing);
    // The symbols after a stop: the pause symbol flashes and goes; with `offerPlay` the play
    // symbol stays instead, offering to play what the player holds.
    void fadeSymbolsAfterStop(bool offerPlay = false);
    void fadeVideoCover();
    void onPlayerEvent(const fnd::Notification &notification);
    void applyLoadState(int load);
    // Sets the spinner's rule from the player's present load state, without a load event; a
    // work that is to play (`playing`) and not yet loaded shows the spinner at once.
    void followLoadState(int load, bool playing);
    void applyPlaybackState(int state);
    void startTimer();
    void closeTimer();
    void onTimerUpdate(fnd::Timer *);
    void sliderValueChanged();
    void onUIEventSeek(QObject *, double schedule);
    void handleTap();
    void controlPlayOrPause();
    void stopPlayer();
    void getWeiboDetail();
    void onDetailStatus(int status);

private:
    PlayerViewController &page_;
};
