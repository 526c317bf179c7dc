#pragma once
// The visitor's own choices for the current room visit, kept for the process: the users whose
// chat lines he has hidden, and whether free gifts are shown and gift sounds played. Main thread only.

#include <QString>

class VideoLivingSession {
public:
    VideoLivingSession() = delete;

    // Empties the hidden list and turns both display flags on (at every room entry).
    static void clearSession();
    static bool isForbidden(const QString &uid);
    static void addForbiddenUser(const QString &uid);
    static void removeForbiddenUser(const QString &uid);
    // Key 0 "IsShowFreeGift", key 1 "IsPlayGiftSound"; other keys change nothing.
    static void configRestrictKey(int key, bool isOn);
    // NO for both keys until the first clearSession.
    static bool showConfigRestrictKey(int key);
};
