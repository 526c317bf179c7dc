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
#include "SocketUserList.h"
#include "Value.h"

namespace {
// Keys are QStringLiterals: static data, so a lookup allocates nothing.
QString str(const fnd::Value &d, const QString &key) { return d.QVMStringForKey(key); }
int integer(const fnd::Value &d, const QString &key) { return int(d.integerForKey(key)); }
const fnd::Value &val(const fnd::Value &d, const QString &key) { return d.value(key); }
bool hasEntries(const fnd::Value &v) { return v.isDictionary() && v.count() > 0; }
}  // namespace

SVSocketMessage::SVSocketMessage()
    : socketResult(std::make_shared<SocketResult>()),
      sockerUser(std::make_shared<SocketUser>()),
      sockerUserFrom(std::make_shared<SocketUser>()),
      sockerUserTo(std::make_shared<SocketUser>()),
      socketBanzou(std::make_shared<SocketBanzou>()) {}

SVSocketMessage::~SVSocketMessage() = default;

QString SVSocketMessage::fullTypeOf(const fnd::Value &d) {
    const QString t = str(d, QStringLiteral("type"));
    return (str(d, QStringLiteral("cmd")) == QLatin1String("server") ? QStringLiteral("kSVSocketServerSend")
                                                      : QStringLiteral("kSVSocketClientSend")) + t;
}

void SVSocketMessage::decoderResult(const fnd::Value &d, const SocketDecodeContext &ctx) {
    if (!d.isDictionary())
        return;
    cmd = str(d, QStringLiteral("cmd"));
    type = str(d, QStringLiteral("type"));
    uid = str(d, QStringLiteral("uid"));
    rid = str(d, QStringLiteral("rid"));
    touid = str(d, QStringLiteral("touid"));
    text = d.contains(QStringLiteral("text")) ? str(d, QStringLiteral("text")) : str(d, QStringLiteral("message"));
    panel = str(d, QStringLiteral("panel"));
    msgType = str(d, QStringLiteral("msgtype"));
    toastMsg = str(d, QStringLiteral("msg"));
    gender = integer(d, QStringLiteral("gender"));
    nickName = d.contains(QStringLiteral("name")) ? str(d, QStringLiteral("name")) : str(d, QStringLiteral("nickname"));
    if (d.contains(QStringLiteral("full")))
        nickName = str(d, QStringLiteral("full"));

    const fnd::Value &user = val(d, QStringLiteral("user"));
    if (user.isDictionary()) {
        auth = str(user, QStringLiteral("auth"));
        uid = str(user, QStringLiteral("uid"));
        level = str(user, QStringLiteral("level"));
        levelName = str(user, QStringLiteral("levelname"));
        // The user record's own name: "full" over "name", "我" for the signed-in user.
        const QString actingName = ctx.isMe(uid) ? QStringLiteral("我")
                                   : user.contains(QStringLiteral("full")) ? str(user, QStringLiteral("full"))
                                                                           : str(user, QStringLiteral("name"));
        if (!actingName.isEmpty())
            nickName = actingName;
    }
    if (ctx.isMe(uid))
        nickName = QStringLiteral("我");
    face = ctx.faceURL(uid);

    flag = str(d, QStringLiteral("flag"));
    errorCode = integer(d, QStringLiteral("error"));
    gid = str(d, QStringLiteral("gid"));
    count = integer(d, QStringLiteral("count"));
    left = integer(d, QStringLiteral("left"));
    content = str(d, QStringLiteral("content"));
    max = integer(d, QStringLiteral("max"));
    mid = str(d, QStringLiteral("mid"));
    cdata = str(d, QStringLiteral("cdata"));
    media = str(d, QStringLiteral("mt"));
    escape = str(d, QStringLiteral("escaped"));
    totalEscape = str(d, QStringLiteral("t_escaped"));
    socketCancelType = integer(d, QStringLiteral("action"));
    familyModifyStr = str(d, QStringLiteral("op"));
    familyResult = str(d, QStringLiteral("result"));
    familySrc = str(d, QStringLiteral("src"));
    fid = str(d, QStringLiteral("fid"));
    familyName = str(d, QStringLiteral("family_name"));
    familyOwner = str(d, QStringLiteral("family_owner"));

    const fnd::Value &rtmp = val(d, QStringLiteral("rtmp"));
    if (hasEntries(rtmp)) {
        rtmpChecksum = str(rtmp, QStringLiteral("checksum"));
        rtmpParams = str(rtmp, QStringLiteral("params"));
        rtmpUrlaud = str(rtmp, QStringLiteral("urlaud"));
        rtmpUrlpub = str(rtmp, QStringLiteral("urlpub"));
        const fnd::Value &urls = val(rtmp, QStringLiteral("urls"));
        if (urls.isArray() && urls.count() > 0) {
            rtmpUrlAudio = str(urls.at(0), QStringLiteral("a"));
            rtmpUrlVideo = str(urls.at(0), QStringLiteral("v"));
        }
        mediaParameter = std::make_shared<MediaParameter>();
        const fnd::Value &prop = val(rtmp, QStringLiteral("prop"));
        if (prop.isDictionary())
            mediaParameter->decodeMediaParameter(prop);
    }
    const fnd::Value &props = val(d, QStringLiteral("propertys"));
    if (props.isArray())
        roomTypeChanges = props.items();

    const fnd::Value &users = val(d, QStringLiteral("users"));
    if (users.isDictionary()) {
        socketResult->userList->decodeSocketUserList(users, ctx);
    } else if (users.isArray()) {
        for (const fnd::Value &e : users.items()) {
            auto u = std::make_shared<SocketUser>();
            if (e.isDictionary())
                u->decoderSocketUser(e, ctx);
            socketResult->userList->userList.push_back(u);
        }
    }

    // The singer on the mic, with the accompaniment he sings.
    auto takeAnchor = [&](const fnd::Value &anchor) {
        auto singer = std::make_shared<SocketUser>();
        singer->decoderSocketUser(anchor, ctx);
        socketResult->room()->anchorSocketUser = singer;
        const fnd::Value &b = val(anchor, QStringLiteral("banzou"));
        if (b.isDictionary())
            socketBanzou->decoderSocketBanzou(b);
    };
    const fnd::Value &anchor = val(d, QStringLiteral("anchor"));
    if (hasEntries(anchor))
        takeAnchor(anchor);

    const fnd::Value &room = val(d, QStringLiteral("room"));
    if (room.isDictionary()) {
        auto r = socketResult->room();
        r->decoderRoom(room);
        const fnd::Value &admins = val(room, QStringLiteral("admins"));
        if (admins.isArray() && admins.count() > 0) {
            r->admins.clear();
            for (const fnd::Value &a : admins.items())
                r->admins << (a.isString() ? a.toString() : a.description());
        }
        const fnd::Value &owner = val(room, QStringLiteral("owner"));
        if (owner.isDictionary()) {
            auto o = std::make_shared<SocketUser>();
            o->decoderSocketUser(owner, ctx);
            o->isOnline = room.boolForKey(QStringLiteral("isonline"));
            o->admin = true;
            r->ownerSocketUser = o;
            r->owner = o->uid;
        }
        const fnd::Value &roomAnchor = val(room, QStringLiteral("anchor"));
        if (hasEntries(roomAnchor))
            takeAnchor(roomAnchor);
    }

    const fnd::Value &banzou = val(d, QStringLiteral("banzou"));
    if (banzou.isDictionary())
        socketBanzou->decoderSocketBanzou(banzou);

    if (user.isDictionary()) {
        sockerUser->decoderSocketUser(user, ctx);
        sockerUser->banzou = socketBanzou;
        auth = sockerUser->auth;
        uid = str(user, QStringLiteral("uid"));
        if (ctx.isMe(uid))
            nickName = QStringLiteral("我");
        level = str(user, QStringLiteral("level"));
        levelName = str(user, QStringLiteral("levelname"));
    }
    const fnd::Value &from = val(d, QStringLiteral("from"));
    if (from.isDictionary())
        sockerUserFrom->decoderSocketUser(from, ctx);
    const fnd::Value &to = val(d, QStringLiteral("to"));
    if (to.isDictionary())
        sockerUserTo->decoderSocketUser(to, ctx);
    const fnd::Value &up = val(d, QStringLiteral("up"));
    if (up.isDictionary()) {
        sockerUserUp = std::make_shared<SocketUser>();
        sockerUserUp->decoderSocketUser(up, ctx);
        sockerUserUp->isOnline = true;
    }
    const fnd::Value &down = val(d, QStringLiteral("down"));
    if (down.isDictionary()) {
        sockerUserDown = std::make_shared<SocketUser>();
        sockerUserDown->decoderSocketUser(down, ctx);
    }

    const fnd::Value &value = val(d, QStringLiteral("value"));
    const fnd::Value &result = value.isDictionary() ? val(value, QStringLiteral("result")) : fnd::nullValue();
    const fnd::Value &gift = val(result, QStringLiteral("gift"));
    if (hasEntries(gift)) {
        if (!giftShowRule)
            giftShowRule = ModelSupport::makeModel<GiftShowRule>();
        giftShowRule->giftShowRestrictChange = true;
        giftShowRule->ruleType = integer(gift, QStringLiteral("mode"));
        giftShowRule->showTime = float(gift.floatForKey(QStringLiteral("time")));
        giftShowRule->moneyLimit = int(gift.floatForKey(QStringLiteral("minmoney")));
    }
    const QString freq = result.isDictionary() ? str(result, QStringLiteral("freegift_freq")) : QString();
    if (!freq.isEmpty()) {
        if (!giftShowRule)
            giftShowRule = ModelSupport::makeModel<GiftShowRule>();
        giftShowRule->giftFreeRestrictChange = true;
        giftShowRule->freeGiftLimit = int(result.integerForKey(QStringLiteral("freegift_freq")));
    }
}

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
    return *static_cast<const SVSocketMessageList *>(n.object);
}
