/*
 * Turns one decoded JSON object of the room connection into the plain fields and linked objects of
 * a message. decoderResult reads the known top-level keys in one pass, copies the simple values,
 * then decodes the nested objects in an order where later steps refine earlier ones: the acting
 * user replaces uid and name, and the room's own anchor comes after the top-level one. The user
 * page, room and accompaniment are reached through socketResult() and socketBanzou(), which create
 * them on demand. messagesIn is the receiving end and takes the message list back out of a
 * notification.
 */
#include "SVSocketMessage.h"

#include "GiftShowRule.h"
#include "MediaParameter.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "Room.h"
#include "SocketBanzou.h"
#include "SocketDecodeContext.h"
#include "SocketResult.h"
#include "SocketUser.h"
#include "SlotCache.h"
#include "SocketUserList.h"
#include "Value.h"
#include "ValueFields.h"

#include <QHashFunctions>


namespace {
QString str(const fnd::Value &d, const QString &key) { return d.QVMStringForKey(key); }
// Gives a reference, not a copy, so the result must not be kept longer than the value it was read
// from.
const fnd::Value &val(const fnd::Value &d, const QString &key) { return d.value(key); }
// An empty object counts as absent here: "rtmp": {} makes no MediaParameter and "anchor": {} sets
// no singer.
bool hasEntries(const fnd::Value &v) { return v.isDictionary() && v.count() > 0; }

// The top-level keys a message may carry, walked once per line (the socket queue decodes every
// line of a busy room).
enum Key {
    // Each enumerator is the position of its text in messageKeys(): kCmd is 0 for "cmd", kUid is 2
    // for "uid". A key added to only one of the two lists shifts every field after it.
    kCmd, kType, kUid, kRid, kTouid, kText, kMessage, kPanel, kMsgType, kMsg, kGender, kName, kNickname, kFull,
    kUser, kFlag, kError, kGid, kCount, kLeft, kContent, kMax, kMid, kCdata, kMt, kEscaped, kTEscaped, kAction,
    kOp, kResult, kSrc, kFid, kFamilyName, kFamilyOwner, kRtmp, kPropertys, kUsers, kAnchor, kRoom, kBanzou,
    kFrom, kTo, kUp, kDown, kValue,
};
const ValueFields &messageKeys() {
    static const ValueFields keys{
        "cmd", "type", "uid", "rid", "touid", "text", "message", "panel", "msgtype", "msg", "gender", "name",
        "nickname", "full", "user", "flag", "error", "gid", "count", "left", "content", "max", "mid", "cdata", "mt",
        "escaped", "t_escaped", "action", "op", "result", "src", "fid", "family_name", "family_owner", "rtmp",
        "propertys", "users", "anchor", "room", "banzou", "from", "to", "up", "down", "value",
    };
    return keys;
}

// Full types repeat (a few dozen kinds in a room): one per-thread slot per hash keeps the joined
// text, so a busy room's lines share it instead of joining it again. The table never grows.
QString fullTypeFor(bool server, const QString &type) {
    // The lookup key only borrows the type, so a hit copies no text; Sent owns its copy because a
    // slot outlives the call that filled it.
    struct Asked {
        bool server;
        const QString &type;
    };
    struct Sent {
        bool server = false;
        QString type;
        bool operator==(const Asked &a) const { return server == a.server && type == a.type; }
        Sent &operator=(const Asked &a) {
            server = a.server;
            type = a.type;
            return *this;
        }
    };
    thread_local fnd::SlotCache<Sent, QString, 64> cache;
    // XOR with the flag changes the lowest bit, so one type sent by server and by client has two
    // different hashes. Type "gift" gives "kSVSocketServerSendgift" or "kSVSocketClientSendgift".
    return cache.get(qHash(type) ^ size_t(server), Asked{server, type}, [&] {
        return (server ? QStringLiteral("kSVSocketServerSend") : QStringLiteral("kSVSocketClientSend")) + type;
    });
}

// A user object of the message ("from", "to", "up", ...), or null when the message has none.
std::shared_ptr<SocketUser> userOf(const fnd::Value &v, const SocketDecodeContext &ctx) {
    // An empty object still yields a user; only a missing value or one of another kind gives null.
    if (!v.isDictionary())
        return nullptr;
    auto u = std::make_shared<SocketUser>();
    u->decoderSocketUser(v, ctx);
    return u;
}
}  // namespace

SVSocketMessage::SVSocketMessage() = default;

SVSocketMessage::~SVSocketMessage() = default;

// Creates the part inside a const getter through a mutable member and takes no lock, so only one
// thread at a time may call it. The same holds for socketBanzou().
const std::shared_ptr<SocketResult> &SVSocketMessage::socketResult() const {
    if (!socketResult_)
        socketResult_ = std::make_shared<SocketResult>();
    return socketResult_;
}

const std::shared_ptr<SocketBanzou> &SVSocketMessage::socketBanzou() const {
    if (!socketBanzou_)
        socketBanzou_ = std::make_shared<SocketBanzou>();
    return socketBanzou_;
}

// Tests the member directly, since a call to socketResult() would create the part just by asking.
bool SVSocketMessage::hasRoom() const { return socketResult_ && socketResult_->hasRoom(); }

void SVSocketMessage::decoderResult(const fnd::Value &d, const SocketDecodeContext &ctx) {
    if (!d.isDictionary()) {
        // A value that is not an object still gets a full type, the bare "kSVSocketClientSend";
        // the other fields stay as they were.
        fullType = fullTypeFor(false, QString());
        return;
    }
    const ValueFields::Read f = messageKeys().read(d);
    cmd = f.text(kCmd);
    type = f.text(kType);
    // Only "server" selects the server prefix, so a message without "cmd" counts as a client one.
    // isServerCmd() looks at flag, not at this key.
    fullType = fullTypeFor(cmd == QLatin1String("server"), type);
    uid = f.text(kUid);
    rid = f.text(kRid);
    touid = f.text(kTouid);
    text = f.has(kText) ? f.text(kText) : f.text(kMessage);
    panel = f.text(kPanel);
    msgType = f.text(kMsgType);
    toastMsg = f.text(kMsg);
    gender = int(f.integer(kGender));
    // Top-level names in rising rank are "nickname", "name" and "full": with "a", "b" and "c" the
    // result is "c". The user object below may still replace it.
    nickName = f.has(kName) ? f.text(kName) : f.text(kNickname);
    if (f.has(kFull))
        nickName = f.text(kFull);

    // The acting user: his record names him ("full" over "name", "我" for the signed-in user)
    // and carries the accompaniment of the message.
    const fnd::Value &user = f.value(kUser);
    // The record's uid, auth and level replace the message's even when empty, but its name only
    // when it has one. This must precede the isMe test and the face, which both work from the
    // final uid.
    if (user.isDictionary()) {
        sockerUser = userOf(user, ctx);
        // Message and user hold the same object, so the "banzou" blocks decoded further down show
        // up in sockerUser too.
        sockerUser->banzou = socketBanzou();
        auth = sockerUser->auth;
        uid = sockerUser->uid;
        level = sockerUser->level;
        levelName = sockerUser->levelName;
        if (!sockerUser->name.isEmpty())
            nickName = sockerUser->name;
    }
    if (ctx.isMe(uid))
        nickName = QStringLiteral("我");
    face = sockerUser ? sockerUser->face : ctx.faceURL(uid);   // the same uid: built once

    flag = f.text(kFlag);
    errorCode = int(f.integer(kError));
    gid = f.text(kGid);
    count = int(f.integer(kCount));
    left = int(f.integer(kLeft));
    content = f.text(kContent);
    max = int(f.integer(kMax));
    mid = f.text(kMid);
    cdata = f.text(kCdata);
    media = f.text(kMt);
    escape = f.text(kEscaped);
    totalEscape = f.text(kTEscaped);
    socketCancelType = int(f.integer(kAction));
    familyModifyStr = f.text(kOp);
    familyResult = f.text(kResult);
    familySrc = f.text(kSrc);
    fid = f.text(kFid);
    familyName = f.text(kFamilyName);
    familyOwner = f.text(kFamilyOwner);

    const fnd::Value &rtmp = f.value(kRtmp);
    if (hasEntries(rtmp)) {
        rtmpChecksum = str(rtmp, QStringLiteral("checksum"));
        rtmpParams = str(rtmp, QStringLiteral("params"));
        rtmpUrlaud = str(rtmp, QStringLiteral("urlaud"));
        rtmpUrlpub = str(rtmp, QStringLiteral("urlpub"));
        const fnd::Value &urls = val(rtmp, QStringLiteral("urls"));
        // Only the first entry supplies addresses; further ones are ignored.
        if (urls.isArray() && urls.count() > 0) {
            rtmpUrlAudio = str(urls.at(0), QStringLiteral("a"));
            rtmpUrlVideo = str(urls.at(0), QStringLiteral("v"));
        }
        // Made before "prop" is looked at, so a non-null mediaParameter does not prove that
        // parameters were decoded.
        mediaParameter = std::make_shared<MediaParameter>();
        const fnd::Value &prop = val(rtmp, QStringLiteral("prop"));
        if (prop.isDictionary())
            mediaParameter->decodeMediaParameter(prop);
    }
    const fnd::Value &props = f.value(kPropertys);
    if (props.isArray())
        roomTypeChanges = props.items();

    const fnd::Value &users = f.value(kUsers);
    // "users" comes in two shapes: an object is decoded by the list itself, a bare array is added
    // user by user.
    if (users.isDictionary()) {
        socketResult()->userList->decodeSocketUserList(users, ctx);
    } else if (users.isArray()) {
        for (const fnd::Value &e : users.items()) {
            auto u = std::make_shared<SocketUser>();
            // An element that is not an object still adds a blank user, so the added users keep
            // the array's length and order.
            if (e.isDictionary())
                u->decoderSocketUser(e, ctx);
            socketResult()->userList->userList.push_back(u);
        }
    }

    // The singer on the mic, with the accompaniment he sings.
    auto takeAnchor = [&](const fnd::Value &anchor) {
        // Runs first for the top-level "anchor", then for the one inside "room". Each run puts in
        // a new singer, so the room's wins when both are sent.
        auto singer = std::make_shared<SocketUser>();
        singer->decoderSocketUser(anchor, ctx);
        socketResult()->room()->anchorSocketUser = singer;
        const fnd::Value &b = val(anchor, QStringLiteral("banzou"));
        if (b.isDictionary())
            socketBanzou()->decoderSocketBanzou(b);
    };
    const fnd::Value &anchor = f.value(kAnchor);
    if (hasEntries(anchor))
        takeAnchor(anchor);

    const fnd::Value &room = f.value(kRoom);
    if (room.isDictionary()) {
        auto r = socketResult()->room();
        r->decoderRoom(room);
        const fnd::Value &admins = val(room, QStringLiteral("admins"));
        // A missing or empty "admins" leaves the list as decoderRoom left it.
        if (admins.isArray() && admins.count() > 0) {
            r->admins.clear();
            for (const fnd::Value &a : admins.items())
                r->admins << (a.isString() ? a.toString() : a.description());
        }
        const fnd::Value &owner = val(room, QStringLiteral("owner"));
        if (owner.isDictionary()) {
            auto o = userOf(owner, ctx);
            // The owner's online state comes from the room's "isonline", and he counts as admin
            // whatever his record says. Both are set after decoding so that these values stay.
            o->isOnline = room.boolForKey(QStringLiteral("isonline"));
            o->admin = true;
            r->ownerSocketUser = o;
            r->owner = o->uid;
        }
        const fnd::Value &roomAnchor = val(room, QStringLiteral("anchor"));
        if (hasEntries(roomAnchor))
            takeAnchor(roomAnchor);
    }

    const fnd::Value &banzou = f.value(kBanzou);
    if (banzou.isDictionary())
        socketBanzou()->decoderSocketBanzou(banzou);

    sockerUserFrom = userOf(f.value(kFrom), ctx);
    sockerUserTo = userOf(f.value(kTo), ctx);
    sockerUserUp = userOf(f.value(kUp), ctx);
    // The singer going up is marked online whatever his record says; the one stepping down keeps
    // his decoded state.
    if (sockerUserUp)
        sockerUserUp->isOnline = true;
    sockerUserDown = userOf(f.value(kDown), ctx);

    const fnd::Value &value = f.value(kValue);
    // Without a "value" object the reference binds to the shared null value, so the rule test
    // needs no case of its own.
    const fnd::Value &result = value.isDictionary() ? val(value, QStringLiteral("result")) : fnd::nullValue();
    // A "roomparam" push: the room's gift rule is made only when the message changes it.
    if (GiftShowRule::messageChangesRule(result)) {
        if (!giftShowRule)
            giftShowRule = ModelSupport::makeModel<GiftShowRule>();
        giftShowRule->fillFromMessage(result);
    }
}

// A temporary user carrying just the uid lets SocketUser build the address, as it does for decoded
// users.
QString SVSocketMessage::getFace(const QString &who) const {
    SocketUser u;
    u.uid = who.isEmpty() ? uid : who;
    return u.getFace();
}

QString SVSocketMessage::getSystemFace() const {
    return ModelSupport::staticURL(QStringLiteral("content.user.getface_sys"), fnd::Value::dictionary());
}

QString SVSocketMessage::getLevelImageUrl(const QString &lvl) const { return SocketUser::getLevelImageUrl(lvl); }

const SVSocketMessageList &SVSocketMessage::messagesIn(const fnd::Notification &n) {
    static const SVSocketMessageList none;
    if (n.name != QLatin1String("notif_socket") || !n.object)
        return none;
    // The cast is not checked at run time: whoever posts "notif_socket" must pass an
    // SVSocketMessageList. The reference is good only while the poster's list lives.
    return *static_cast<const SVSocketMessageList *>(n.object);
}
