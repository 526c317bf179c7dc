#pragma once
// Whether a public chat line may go out now. Family owners and deputies, the room owner and the
// room's deputies always may; others are held by the room's level limit (0 = none) and by its
// talk interval (whole seconds since my last public line). Private lines are never limited.

#include <QString>

class Room;

class RoomTalkRules {
public:
    // The refusal text, or an empty string when the line may go out. `family` may be null;
    // `now` and `lastSend` are seconds (fractional) of the same clock.
    static QString refusal(const Room &room, const Room *family, const QString &uid, int myLevel, double now, double lastSend);
};
