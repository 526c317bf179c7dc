#pragma once
// The room's signalling commands. One connection per process (getRoomSocket / closeRoomSocket);
// each command builds its text and hands it to the connection, which tags and writes it. Replies
// come back as "notif_socket" messages. User texts, names, passwords and targets are
// percent-encoded, so no value can add a key or end the line. Main thread.

#include <QString>

class SocketOperateions;

class SocketClient {
public:
    // Creates the connection when there is none and connects it to host:port (a decimal text;
    // anything else fails with "socketErrorOccurred"); an open connection is kept.
    static SocketOperateions *getRoomSocket(const QString &host, const QString &port);
    static void closeRoomSocket();
    static SocketOperateions *roomSocket();

    static void sendLoginMessage(const QString &uid, const QString &liveSig);
    static void sendJoinRoomMessage(const QString &uid, const QString &name, const QString &room, int gender,
                                    const QString &face, const QString &passwd, const QString &liveSig);
    static void sendLeaveRoomMessage(const QString &uid, const QString &room);
    static void sendChatMessage(const QString &uid, const QString &room, const QString &msg, const QString &touid);
    static void sendChatPrivateMessage(const QString &uid, const QString &room, const QString &msg, const QString &touid);
    static void sendReqmicMessage(const QString &uid, const QString &room, const QString &bzid, const QString &cData,
                                  const QString &media);
    static void sendReqmicMessage(const QString &uid, const QString &room, const QString &bzid, const QString &cData,
                                  const QString &name, const QString &singer, const QString &bztime, const QString &media);
    static void sendCancelmicMessage(const QString &uid, const QString &room, const QString &mid, const QString &toUid,
                                     int action);
    static void sendChangeSongBanzouMessage(const QString &uid, const QString &room, const QString &bzid, const QString &mid);
    static void sendHeartBeatMessage(const QString &uid, const QString &room);
    static void sendKickSomeoneMessage(const QString &uid, const QString &room, const QString &toUid, int time = 3600);
    static void sendAdjustmicMessage(const QString &uid, const QString &room, const QString &toUid, const QString &order,
                                     const QString &mid);
    static void sendVideoMessage(const QString &uid, const QString &room, const QString &netWork);
    static void sendAudionMessage(const QString &uid, const QString &room, const QString &netWork);
    static void sendLogoutMessage(const QString &uid);
    static void sendGiftMessage(const QString &uid, const QString &room, const QString &toUid, const QString &gift, int count);
    static void sendGiveupOwnMicMessage(const QString &uid, const QString &room);
    static void sendGetusersMessage(const QString &uid, const QString &room, const QString &page, const QString &limit);
    static void sendGetusersMoreMessage(const QString &uid, const QString &room, const QString &page, const QString &limit);
    static void sendGetmicsMessage(const QString &uid, const QString &room);
    static void sendQuietSomeoneMessage(const QString &uid, const QString &room, const QString &toUid, const QString &time);
    static void sendKeepSocketOnlineHeartBeat();

    // The command texts (without tag), as the senders above write them.
    static QString loginText(const QString &uid, const QString &liveSig);
    static QString joinText(const QString &uid, const QString &name, const QString &room, int gender,
                            const QString &passwd, const QString &liveSig);
    static QString chatText(const char *cmd, const QString &uid, const QString &room, const QString &msg,
                            const QString &touid);
    // Percent-encodes UTF-8 bytes except letters, digits and "-._~" (upper-case hex); nil gives
    // "(null)".
    static QString URLEncodedString(const QString &value);

private:
    static void send(const QString &text);
};
