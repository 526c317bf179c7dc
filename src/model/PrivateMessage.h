#pragma once
// One private message (or, in the conversation list, the newest message of a conversation with
// its unread count).

#include "Value.h"

#include <QString>

class PrivateMessage {
public:
    // Faces the no-face picture, nicknames "Unknown".
    PrivateMessage();
    // A message to send: only the text and the type "text" are set.
    static PrivateMessage messageWithText(const QString &text);

    QString messageId;
    QString fromUid, toUid;
    QString fromNickname, toNickname;
    QString fromFace, toFace;
    QString message;
    QString createTime;
    QString type;
    QString fromDel, toDel;
    bool isRead = false;
    int newCount = 0;

    // The sender is the current user (and a real one, id above 0).
    bool isFromMe() const;
    bool isToMe() const { return !isFromMe(); }
    QString description() const;

    // A message object of a reply; keys that are missing leave the field none.
    void fillFromReply(const fnd::Value &m);
    fnd::Value toDict() const;
    void fromDict(const fnd::Value &d);

    // The face shown for users without one.
    static QString noFaceImage();

private:
    struct Plain {};
    explicit PrivateMessage(Plain) {}
};
