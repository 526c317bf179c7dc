#pragma once
// The room screen hands the panels the signalling messages they follow as notifications named by
// the message's full type ("kSVSocketClientSendreqmic", ...), the message itself as the sender
// object. Panels read it back here; post is the room's side (and the tests').

#include <QString>

class SVSocketMessage;
namespace fnd {
struct Notification;
}

class RoomMessageNotice {
public:
    RoomMessageNotice() = delete;
    // The message a notification carries, or null for one that carries none.
    static const SVSocketMessage *messageOf(const fnd::Notification &n);
    static void post(const SVSocketMessage &message);
};
