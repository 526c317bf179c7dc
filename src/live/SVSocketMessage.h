#pragma once
// One JSON object of the room's signalling connection, decoded: who acts, on whom, with which
// text, song, gift, room state or mic turn. Made on the socket queue, read on the main thread;
// after it is handed over only the room screen changes it.

#include <QString>

#include <memory>
#include <vector>

class GiftShowRule;
class MediaParameter;
class SocketBanzou;
class SocketDecodeContext;
class SocketResult;
class SocketUser;
namespace fnd {
class Value;
struct Notification;
}

class SVSocketMessage;
using SVSocketMessageList = std::vector<std::shared_ptr<SVSocketMessage>>;

class SVSocketMessage {
public:
    SVSocketMessage();
    ~SVSocketMessage();

    QString fullType;   // "kSVSocketServerSend" + type for "cmd" "server", else "kSVSocketClientSend" + type
    QString type, uid, rid, touid, text, nickName, level, levelName, face, flag;
    int gender = 0;
    // The acting user ("user", sharing the message's accompaniment), the chat's two ends and the
    // mic turn's singers: each null when the message has no such object.
    std::shared_ptr<SocketUser> sockerUser, sockerUserFrom, sockerUserTo;
    std::shared_ptr<SocketUser> sockerUserUp, sockerUserDown;
    int errorCode = 0;
    QString gid;
    int count = 0;
    QString cmd;
    int left = 0;
    int max = 0;
    QString content, mid, cdata, media, escape, totalEscape;
    int socketCancelType = 0;
    QString rtmpChecksum, rtmpParams, rtmpUrlaud, rtmpUrlpub, rtmpUrlAudio, rtmpUrlVideo;
    QString panel, msgType;
    std::vector<fnd::Value> roomTypeChanges;
    QString auth, familyModifyStr, familyResult, familySrc, familyName, familyOwner, fid, toastMsg;
    std::shared_ptr<MediaParameter> mediaParameter;   // made when "rtmp" has entries
    std::shared_ptr<GiftShowRule> giftShowRule;       // made only when the message changes it

    // The user page and room the message carries, and the accompaniment it names (shared with
    // the acting user). Most lines carry neither, so each is made on first use: a caller never
    // sees null, and every call returns the same object. Main thread once handed over.
    const std::shared_ptr<SocketResult> &socketResult() const;
    const std::shared_ptr<SocketBanzou> &socketBanzou() const;
    bool hasRoom() const;   // a room was decoded, without making the parts

    // Fills the message, `fullType` included, from one decoded object (numbers may be numbers or text).
    void decoderResult(const fnd::Value &d, const SocketDecodeContext &context);

    bool isAck() const { return flag == QLatin1String("ack"); }
    bool isBroadCast() const { return flag == QLatin1String("broadcast"); }
    bool isServerCmd() const { return flag == QLatin1String("server"); }
    bool isClientCmd() const { return flag == QLatin1String("client"); }
    bool isVideo() const { return media == QLatin1String("video"); }
    bool isMale() const { return gender == 1; }
    bool isFemale() const { return gender == 2; }
    bool isAuthAccount() const { return !auth.isEmpty(); }

    // Addresses of the URL table; main thread. An empty uid means the message's own.
    QString getFace(const QString &uid = QString()) const;
    QString getSystemFace() const;
    QString getLevelImageUrl(const QString &level) const;

    // The messages a "notif_socket" notification carries (its user info holds their count
    // under "msgs"); empty for any other notification.
    static const SVSocketMessageList &messagesIn(const fnd::Notification &n);

private:
    mutable std::shared_ptr<SocketResult> socketResult_;
    mutable std::shared_ptr<SocketBanzou> socketBanzou_;
};
