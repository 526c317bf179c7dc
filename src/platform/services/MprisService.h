#pragma once
// The desktop's side of now-playing information and remote-control events: an MPRIS player
// ("org.mpris.MediaPlayer2.sonvela") on the session bus. Media keys and desktop players call
// PlayPause/Play/Pause/Stop/Next/Previous, which arrive as remote-control events (type 2,
// subtypes 103/100/101/102/104/105); Metadata and PlaybackStatus show the now-playing info.
// Without a session bus every call is a no-op.

#include "Value.h"

#include <QObject>
#include <QVariantMap>

class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kServiceName = "org.mpris.MediaPlayer2.sonvela";
    static constexpr const char *kObjectPath = "/org/mpris/MediaPlayer2";

    // Registers on the session bus when there is one (or on the bus at `address`, for tests);
    // true when the service is on the bus.
    static bool start(const QString &address = {});
    static void stop();
    static bool isRegistered();
    // The now-playing info changed: desktop players are told through PropertiesChanged.
    static void infoChanged();

    // What the bus sees, from NowPlaying's info.
    static QVariantMap metadata();
    static QString playbackStatus();   // "Playing", "Paused" or "Stopped"

private:
    explicit MprisService(const QString &connectionName);
    ~MprisService() override;
    void announce();
    QString connectionName_;
    bool registered_ = false;
};
