/*
 * Holds a message and translates it between two sets of keys. fillFromReply reads the server's
 * names, such as "from" and "crtime", while toDict and fromDict share another set, such as
 * "from_uid" and "create_time". A dictionary of one kind read by the other method would yield
 * neither sender nor time.
 */
#include "PrivateMessage.h"

#include "ApiConfig.h"
#include "ModelSupport.h"

PrivateMessage::PrivateMessage()
    : fromNickname(QStringLiteral("Unknown")), toNickname(QStringLiteral("Unknown")), fromFace(noFaceImage()),
      toFace(noFaceImage()) {}

QString PrivateMessage::noFaceImage() { return ApiConfig::apiHost() + QStringLiteral("/quon/images/no.gif"); }

PrivateMessage PrivateMessage::messageWithText(const QString &text) {
    // The Plain constructor skips the defaults, so nicknames and faces stay null instead of
    // "Unknown" and the no-face picture.
    PrivateMessage m{Plain{}};
    m.message = text;
    m.type = QStringLiteral("text");
    return m;
}

bool PrivateMessage::isFromMe() const {
    // Equality alone is not enough: if both ids were "0", the message would still not count as the
    // user's own. Text that is no number converts to 0 and fails too.
    return !fromUid.isEmpty() && fromUid == ModelSupport::currentUid() && fromUid.toLongLong() > 0;
}

QString PrivateMessage::description() const {
    return QStringLiteral("[mid:%1] [%2->%3] [time:%4]").arg(messageId, fromUid, toUid, createTime);
}

// Overwrites the constructor's defaults even where a key is missing, but leaves newCount alone,
// which the list sets before this call.
void PrivateMessage::fillFromReply(const fnd::Value &m) {
    createTime = m.QVMStringForKey("crtime");
    fromUid = m.QVMStringForKey("from");
    fromDel = m.QVMStringForKey("fromdel");
    messageId = m.QVMStringForKey("id");
    isRead = m.boolForKey("isread");
    message = m.QVMStringForKey("message");
    toUid = m.QVMStringForKey("to");
    toDel = m.QVMStringForKey("todel");
    type = m.QVMStringForKey("type");
    toFace = m.QVMStringForKey("to_face");
    fromFace = m.QVMStringForKey("from_face");
    toNickname = m.QVMStringForKey("to_nickname");
    fromNickname = m.QVMStringForKey("from_nickname");
    // Read after the plain nickname so that the full name, where the reply has one, replaces it.
    if (m.contains(QStringLiteral("to_full")))
        toNickname = m.QVMStringForKey("to_full");
    if (m.contains(QStringLiteral("from_full")))
        fromNickname = m.QVMStringForKey("from_full");
}

fnd::Value PrivateMessage::toDict() const {
    // Null texts are written as empty ones, so every key is present. The read and deletion marks
    // are not part of this form.
    auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    fnd::Value d = fnd::Value::dictionary();
    d.set("mid", text(messageId));
    d.set("from_uid", text(fromUid));
    d.set("to_uid", text(toUid));
    d.set("from_nickname", text(fromNickname));
    d.set("to_nickname", text(toNickname));
    d.set("from_face", text(fromFace));
    d.set("to_face", text(toFace));
    d.set("message", text(message));
    d.set("create_time", text(createTime));
    d.set("type", text(type));
    d.set("new_count", newCount);
    return d;
}

void PrivateMessage::fromDict(const fnd::Value &d) {
    messageId = d.QVMStringForKey("mid");
    fromUid = d.QVMStringForKey("from_uid");
    toUid = d.QVMStringForKey("to_uid");
    fromNickname = d.QVMStringForKey("from_nickname");
    toNickname = d.QVMStringForKey("to_nickname");
    fromFace = d.QVMStringForKey("from_face");
    toFace = d.QVMStringForKey("to_face");
    message = d.QVMStringForKey("message");
    createTime = d.QVMStringForKey("create_time");
    type = d.QVMStringForKey("type");
    newCount = int(d.integerForKey("new_count"));
}
