#pragma once
// The class-level observer of every movie player's notifications in the process: it starts
// playback once a loaded item's duration is known and, whenever playback starts, builds the
// now-playing information of the default list's current item ("notif_change_screen" with
// "image", "title", "artist" and "ablum_title") once its cover picture is fetched.

#include "Value.h"

#include <QString>

namespace fnd {
struct Notification;
}

class KPlayerNotification {
public:
    KPlayerNotification() = delete;

    static void enablePlayerObserver(bool enable);
    static bool isObserving();
    static void onPlayerEvent(const fnd::Notification &notification);
    static void setupScreen();
    // The user info of "notif_change_screen" for an item's texts (the image added by the caller).
    static fnd::Value screenInfo(const QString &singerName, const QString &singerName2, const QString &songName,
                                 const QString &titleContent);
};
