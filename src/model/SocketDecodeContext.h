#pragma once
// What decoding a room message needs of the rest of the app, taken once on the main thread: the
// signed-in user's uid (his own lines read "我") and the face-picture address of a user. Decoding
// runs on the socket queue, so it reads this snapshot instead of the session and the URL table.

#include <QString>

class SocketDecodeContext {
public:
    QString myUid;

    // The snapshot of the signed-in user and the URL table; main thread.
    static SocketDecodeContext current();

    // "content.user.getface" with "uid" and "size" = "s"; empty for an empty uid.
    QString faceURL(const QString &uid) const;
    bool isMe(const QString &uid) const { return !uid.isEmpty() && uid == myUid; }

private:
    QString facePrefix_, faceSuffix_;
};
