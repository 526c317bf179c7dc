#pragma once
// The announcement of a newly made room on the SNS platforms whose sign-in is valid (QQ zone,
// Tencent Weibo, Sina Weibo, in this order): the share texts' "room_new" message with the room's
// name, id and play link (its share parameter scrambled), and the room's picture link.

#include <QString>

#include <memory>

class Room;
class SNSCenter;

class RoomAnnouncement {
public:
    // The share parameter before scrambling: "rid=R&type=T".
    static QString shareParameter(const QString &rid, int platform);
    // Sends the announcements through a new hub (kept by the caller while they go out); the
    // hub, or null for a room without an id.
    static std::unique_ptr<SNSCenter> send(const Room &room);
};
