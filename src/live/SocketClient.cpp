/*
 * Builds the room's signalling commands as "cmd=...&key=value" texts and passes them to the one
 * connection of the process. The senders encode their values, put them into a fixed template and
 * end in send(), which does nothing when there is no connection, so getRoomSocket has to come
 * first. Login and join also append the common request parameters. loginText, joinText and
 * chatText return their text without sending it.
 */
#include "SocketClient.h"

#include "Crypto.h"
#include "KURL.h"
#include "SocketOperateions.h"
#include "Value.h"

namespace {
// Owned here: getRoomSocket creates it and closeRoomSocket deletes it. Pointers handed out earlier
// dangle after the close, so ask roomSocket() again instead of storing one.
SocketOperateions *g_room = nullptr;

// A missing value reads "(null)", as the server has always received it.
QString v(const QString &s) { return s.isNull() ? QStringLiteral("(null)") : s; }

// "&key=value" for each common request parameter, keys and values encoded.
QString commonParameters() {
    QString out;
    // Held in a named variable so that it outlives the loop over its entries.
    const fnd::Value params = KURL().fullGetParameter();
    // Every pair starts with "&", so the result can be appended straight to a command. A key "k"
    // with value "a b" gives "&k=a%20b".
    for (const auto &e : params.entries())
        out += QLatin1Char('&') + SocketClient::URLEncodedString(e.first) + QLatin1Char('=') +
               SocketClient::URLEncodedString(e.second.isString() ? e.second.toString() : e.second.description());
    return out;
}

// Null leaves the field out, while an empty but non-null text still sends "&touid=".
QString target(const QString &touid) {
    return touid.isNull() ? QString() : QStringLiteral("&touid=") + SocketClient::URLEncodedString(touid);
}
}  // namespace

// The "(null)" text bypasses the encoder, so its parentheses go out as they are. Other text is
// encoded byte by byte: "a&b" becomes "a%26b" and "我" becomes "%E6%88%91".
QString SocketClient::URLEncodedString(const QString &value) { return value.isNull() ? v(value) : fnd::escapeURLArgument(value); }

SocketOperateions *SocketClient::getRoomSocket(const QString &host, const QString &port) {
    if (!g_room)
        g_room = new SocketOperateions();
    bool ok = false;
    // Blanks around the number are accepted: " 9000 " gives 9000. "9000x" or an empty text gives
    // 0, and the failure is left to initSocket.
    const int number = port.trimmed().toInt(&ok);
    // Called for an existing object too; whether an open connection is kept is decided inside
    // initSocket.
    g_room->initSocket(host, ok ? number : 0);
    return g_room;
}

void SocketClient::closeRoomSocket() {
    if (!g_room)
        return;
    // The streams are closed before the object goes. Clearing the pointer afterwards makes later
    // sends and a second close do nothing, and lets getRoomSocket start afresh.
    g_room->closeSocketStreams();
    delete g_room;
    g_room = nullptr;
}

// Null before the first getRoomSocket and after closeRoomSocket.
SocketOperateions *SocketClient::roomSocket() { return g_room; }

// Gives the caller no sign when the text goes nowhere; one that must know checks roomSocket()
// first.
void SocketClient::send(const QString &text) {
    if (g_room)
        g_room->sendMessages(text);
}

QString SocketClient::loginText(const QString &uid, const QString &liveSig) {
    // A null liveSig is sent as an empty field here, whereas joinText passes it through the
    // encoder and sends "(null)".
    const QString sig = liveSig.isNull() ? QString() : URLEncodedString(liveSig);
    QString text = uid.isNull() ? QStringLiteral("cmd=login&uid=0&livesig=%1").arg(sig)
                                : QStringLiteral("cmd=login&uid=%1&livesig=%2").arg(URLEncodedString(uid), sig);
    return text + commonParameters();
}

QString SocketClient::joinText(const QString &uid, const QString &name, const QString &room, int gender,
                               const QString &passwd, const QString &liveSig) {
    QString text;
    // Without a uid the line carries uid=0 and the room, but no name, gender or password.
    if (uid.isNull()) {
        text = QStringLiteral("cmd=join&uid=0&room=%1").arg(URLEncodedString(room));
    } else {
        // Gender is reduced to two values: 2 stays 2, and everything else, 0 included, is sent as
        // 1.
        text = QStringLiteral("cmd=join&uid=%1&room=%2&name=%3&gender=%4")
                   .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(name),
                        QString::number(gender == 2 ? 2 : 1));
        // A null password leaves the field out; an empty one still sends "&password=".
        if (!passwd.isNull())
            text += QStringLiteral("&password=") + URLEncodedString(passwd);
    }
    text += QStringLiteral("&livesig=") + URLEncodedString(liveSig);
    return text + commonParameters();
}

// The cmd is inserted without encoding, so it must be a plain literal such as "talk" or "talkto".
QString SocketClient::chatText(const char *cmd, const QString &uid, const QString &room, const QString &msg,
                               const QString &touid) {
    // All values go into one arg() call because encoded text can look like a placeholder. A "+" in
    // the room becomes "%2B", and a separate arg() for the message would fill that "%2" instead of
    // "%4". The same applies to the other templates, and it is why optional fields are appended
    // with "+".
    return QStringLiteral("cmd=%1&uid=%2&room=%3&msg=%4")
               .arg(QLatin1String(cmd), URLEncodedString(uid), URLEncodedString(room), URLEncodedString(msg)) +
           target(touid);
}

void SocketClient::sendLoginMessage(const QString &uid, const QString &liveSig) { send(loginText(uid, liveSig)); }

void SocketClient::sendJoinRoomMessage(const QString &uid, const QString &name, const QString &room, int gender,
                                       const QString &, const QString &passwd, const QString &liveSig) {
    send(joinText(uid, name, room, gender, passwd, liveSig));
}

void SocketClient::sendLeaveRoomMessage(const QString &uid, const QString &room) {
    send(QStringLiteral("cmd=leave&uid=%1&room=%2").arg(URLEncodedString(uid), URLEncodedString(room)));
}

void SocketClient::sendChatMessage(const QString &uid, const QString &room, const QString &msg, const QString &touid) {
    send(chatText("talk", uid, room, msg, touid));
}

void SocketClient::sendChatPrivateMessage(const QString &uid, const QString &room, const QString &msg, const QString &touid) {
    send(chatText("talkto", uid, room, msg, touid));
}

void SocketClient::sendReqmicMessage(const QString &uid, const QString &room, const QString &bzid, const QString &cData,
                                     const QString &media) {
    // Only a null media becomes "audio", which keeps "(null)" out of the line; an empty text is
    // sent as given.
    send(QStringLiteral("cmd=reqmic&uid=%1&room=%2&bzid=%3&cdata=%4&media=%5")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(bzid), URLEncodedString(cData),
                  URLEncodedString(media.isNull() ? QStringLiteral("audio") : media)));
}

// Adds name, singer and bztime to the fields of the shorter form; the singer is a fixed label.
void SocketClient::sendReqmicMessage(const QString &uid, const QString &room, const QString &bzid, const QString &cData,
                                     const QString &name, const QString &, const QString &bztime, const QString &media) {
    // cdata (a device-library address) is encoded like every other value: an address holding
    // "&" or a line feed must not add fields or commands to the line.
    send(QStringLiteral("cmd=reqmic&uid=%1&room=%2&bzid=%3&cdata=%4&name=%5&singer=%6&bztime=%7&media=%8")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(bzid), URLEncodedString(cData), URLEncodedString(name),
                  URLEncodedString(QStringLiteral("手机伴奏")), URLEncodedString(bztime),
                  URLEncodedString(media.isNull() ? QStringLiteral("audio") : media)));
}

void SocketClient::sendCancelmicMessage(const QString &uid, const QString &room, const QString &mid, const QString &toUid,
                                        int action) {
    // The action goes out as a plain number, and touid is added only when toUid is not null.
    send(QStringLiteral("cmd=cancelmic&uid=%1&room=%2&mid=%3&action=%4")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(mid), QString::number(action)) +
         target(toUid));
}

// No field is optional here: a null bzid or mid is sent as "(null)", not left out.
void SocketClient::sendChangeSongBanzouMessage(const QString &uid, const QString &room, const QString &bzid, const QString &mid) {
    send(QStringLiteral("cmd=banzou&uid=%1&room=%2&bzid=%3&mid=%4")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(bzid), URLEncodedString(mid)));
}

void SocketClient::sendHeartBeatMessage(const QString &uid, const QString &room) {
    send(QStringLiteral("cmd=heartbeat&uid=%1&room=%2").arg(URLEncodedString(uid), URLEncodedString(room)));
}

// The time is a number here, 3600 unless the caller gives one, while sendQuietSomeoneMessage takes
// it as text and encodes it.
void SocketClient::sendKickSomeoneMessage(const QString &uid, const QString &room, const QString &toUid, int time) {
    send(QStringLiteral("cmd=kick&uid=%1&room=%2&touid=%3&time=%4")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(toUid), QString::number(time)));
}

void SocketClient::sendAdjustmicMessage(const QString &uid, const QString &room, const QString &toUid, const QString &order,
                                        const QString &mid) {
    send(QStringLiteral("cmd=adjustmic&uid=%1&room=%2&touid=%3&order=%4&mid=%5")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(toUid), URLEncodedString(order),
                  URLEncodedString(mid)));
}

// Differs from sendAudionMessage only in the fixed media value, so keep the two templates in step.
// A null netWork is sent as "wifi".
void SocketClient::sendVideoMessage(const QString &uid, const QString &room, const QString &netWork) {
    send(QStringLiteral("cmd=media&uid=%1&room=%2&media=video&network=%3")
             .arg(URLEncodedString(uid), URLEncodedString(room),
                  URLEncodedString(netWork.isNull() ? QStringLiteral("wifi") : netWork)));
}

void SocketClient::sendAudionMessage(const QString &uid, const QString &room, const QString &netWork) {
    send(QStringLiteral("cmd=media&uid=%1&room=%2&media=audio&network=%3")
             .arg(URLEncodedString(uid), URLEncodedString(room),
                  URLEncodedString(netWork.isNull() ? QStringLiteral("wifi") : netWork)));
}

// A null uid drops the field altogether, unlike login, which then sends uid=0.
void SocketClient::sendLogoutMessage(const QString &uid) {
    send(uid.isNull() ? QStringLiteral("cmd=logout") : QStringLiteral("cmd=logout&uid=%1").arg(URLEncodedString(uid)));
}

void SocketClient::sendGiftMessage(const QString &uid, const QString &room, const QString &toUid, const QString &gift, int) {
    send(QStringLiteral("cmd=gift&uid=%1&room=%2&touid=%3&gift=%4")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(toUid), URLEncodedString(gift)));
}

void SocketClient::sendGiveupOwnMicMessage(const QString &uid, const QString &room) {
    send(QStringLiteral("cmd=releasemic&uid=%1&room=%2").arg(URLEncodedString(uid), URLEncodedString(room)));
}

// The line names no page; sendGetusersMoreMessage does. A null limit becomes 1000 here but
// "(null)" there, so the later call must bring its own.
void SocketClient::sendGetusersMessage(const QString &uid, const QString &room, const QString &, const QString &limit) {
    send(QStringLiteral("cmd=getusers&uid=%1&room=%2&limit=%3")
             .arg(URLEncodedString(uid), URLEncodedString(room),
                  URLEncodedString(limit.isNull() ? QStringLiteral("1000") : limit)));
}

void SocketClient::sendGetusersMoreMessage(const QString &uid, const QString &room, const QString &page, const QString &limit) {
    send(QStringLiteral("cmd=getusers&uid=%1&room=%2&page=%3&limit=%4")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(page), URLEncodedString(limit)));
}

void SocketClient::sendGetmicsMessage(const QString &uid, const QString &room) {
    send(QStringLiteral("cmd=getmics&uid=%1&room=%2").arg(URLEncodedString(uid), URLEncodedString(room)));
}

void SocketClient::sendQuietSomeoneMessage(const QString &uid, const QString &room, const QString &toUid, const QString &time) {
    send(QStringLiteral("cmd=mute&uid=%1&room=%2&touid=%3&time=%4")
             .arg(URLEncodedString(uid), URLEncodedString(room), URLEncodedString(toUid), URLEncodedString(time)));
}

// Names neither user nor room, unlike sendHeartBeatMessage, so it needs nothing but the
// connection.
void SocketClient::sendKeepSocketOnlineHeartBeat() { send(QStringLiteral("cmd=socketOnline")); }
