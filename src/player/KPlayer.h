#pragma once
// The one player of works and accompaniments in the app. It owns one movie player that outlives
// every screen, plays the default play list's current item, steps through that list, toggles
// pause, and tells the screens about source changes ("kplayer_source_changed") and stops
// ("kplayer_stop_by_app", object: the list's current item). Every content switch turns the
// shared observation of movie-player notifications (KPlayerNotification) off for its length.
// Main thread, except stop(), which may come from any thread and then runs on the main thread.

#include "PlayItemDelegate.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace media {
class MoviePlayer;
}
namespace ui {
class View;
}

class KPlayer : public QObject {
public:
    // The shared player; the first call makes it and starts the default list's current item.
    static KPlayer *defaultPlayer();
    static bool exists();
    // Makes the shared player ahead of its first use (the launch's warm-up) without starting
    // anything: a launch plays nothing the user did not ask for, and the player page starts the
    // item it opens on. Main thread; nothing when the player exists.
    static void prepare();

    void play();                  // the default list's current item, from its start
    void play(const QUrl &url);
    void stop();
    void pause();                 // toggles between playing and paused; nothing in other states
    void nextTrack();
    void prevTrack();
    void stall();                 // loads the current item without starting it
    static QUrl songURL(const PlayItem &item);

    media::MoviePlayer *player() const { return player_.get(); }
    void setPlayer(std::unique_ptr<media::MoviePlayer> player);
    // The picture of the playing item, for a screen to embed (made on first use, owned here
    // until a screen takes it into its own view hierarchy).
    ui::View *view();

    // Tests: drops the shared player so that the next defaultPlayer() makes a fresh one.
    static void resetForTests();

private:
    static KPlayer *make(bool start);
    KPlayer();
    ~KPlayer() override;
    void switchTo(const QUrl &url, bool stopFirst, bool start, const char *logText);
    void stopOnMain();

    std::unique_ptr<media::MoviePlayer> player_;
    QPointer<QObject> view_;
};
