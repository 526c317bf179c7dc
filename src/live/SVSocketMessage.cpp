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
QString str(const fnd::Value &d, const char *key) { return d.QVMStringForKey(QLatin1String(key)); }
int integer(const fnd::Value &d, const char *key) { return int(d.integerForKey(QLatin1String(key))); }
const fnd::Value &val(const fnd::Value &d, const char *key) { return d.value(QLatin1String(key)); }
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
    const QString t = str(d, "type");
    return (str(d, "cmd") == QLatin1String("server") ? QStringLiteral("kSVSocketServerSend")
                                                      : QStringLiteral("kSVSocketClientSend")) + t;
}

void SVSocketMessage::decoderResult(const fnd::Value &d, const SocketDecodeContext &ctx) {
    if (!d.isDictionary())
        return;
    cmd = str(d, "cmd");
    type = str(d, "type");
    uid = str(d, "uid");
    rid = str(d, "rid");
    touid = str(d, "touid");
    text = d.contains(QStringLiteral("text")) ? str(d, "text") : str(d, "message");
    panel = str(d, "panel");
    msgType = str(d, "msgtype");
    toastMsg = str(d, "msg");
    gender = integer(d, "gender");
    nickName = d.contains(QStringLiteral("name")) ? str(d, "name") : str(d, "nickname");
    if (d.contains(QStringLiteral("full")))
        nickName = str(d, "full");

    const fnd::Value &user = val(d, "user");
    if (user.isDictionary()) {
        SocketUser acting;
        acting.decoderSocketUser(user, ctx);
        auth = acting.auth;
        uid = str(user, "uid");
        level = str(user, "level");
        levelName = str(user, "levelname");
        if (!acting.name.isEmpty())
            nickName = acting.name;
    }
    if (ctx.isMe(uid))
        nickName = QStringLiteral("我");
    face = ctx.faceURL(uid);

    flag = str(d, "flag");
    errorCode = integer(d, "error");
    gid = str(d, "gid");
    count = integer(d, "count");
    left = integer(d, "left");
    content = str(d, "content");
    max = integer(d, "max");
    mid = str(d, "mid");
    cdata = str(d, "cdata");
    media = str(d, "mt");
    escape = str(d, "escaped");
    totalEscape = str(d, "t_escaped");
    socketCancelType = integer(d, "action");
    familyModifyStr = str(d, "op");
    familyResult = str(d, "result");
    familySrc = str(d, "src");
    fid = str(d, "fid");
    familyName = str(d, "family_name");
    familyOwner = str(d, "family_owner");

    const fnd::Value &rtmp = val(d, "rtmp");
    if (hasEntries(rtmp)) {
        rtmpChecksum = str(rtmp, "checksum");
        rtmpParams = str(rtmp, "params");
        rtmpUrlaud = str(rtmp, "urlaud");
        rtmpUrlpub = str(rtmp, "urlpub");
        const fnd::Value &urls = val(rtmp, "urls");
        if (urls.isArray() && urls.count() > 0) {
            rtmpUrlAudio = str(urls.at(0), "a");
            rtmpUrlVideo = str(urls.at(0), "v");
        }
        mediaParameter = std::make_shared<MediaParameter>();
        const fnd::Value &prop = val(rtmp, "prop");
        if (prop.isDictionary())
            mediaParameter->decodeMediaParameter(prop);
    }
    const fnd::Value &props = val(d, "propertys");
    if (props.isArray())
        roomTypeChanges = props.items();

    const fnd::Value &users = val(d, "users");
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
        const fnd::Value &b = val(anchor, "banzou");
        if (b.isDictionary())
            socketBanzou->decoderSocketBanzou(b);
    };
    const fnd::Value &anchor = val(d, "anchor");
    if (hasEntries(anchor))
        takeAnchor(anchor);

    const fnd::Value &room = val(d, "room");
    if (room.isDictionary()) {
        auto r = socketResult->room();
        r->decoderRoom(room);
        const fnd::Value &admins = val(room, "admins");
        if (admins.isArray() && admins.count() > 0) {
            r->admins.clear();
            for (const fnd::Value &a : admins.items())
                r->admins << (a.isString() ? a.toString() : a.description());
        }
        const fnd::Value &owner = val(room, "owner");
        if (owner.isDictionary()) {
            auto o = std::make_shared<SocketUser>();
            o->decoderSocketUser(owner, ctx);
            o->isOnline = room.boolForKey(QStringLiteral("isonline"));
            o->admin = true;
            r->ownerSocketUser = o;
            r->owner = o->uid;
        }
        const fnd::Value &roomAnchor = val(room, "anchor");
        if (hasEntries(roomAnchor))
            takeAnchor(roomAnchor);
    }

    const fnd::Value &banzou = val(d, "banzou");
    if (banzou.isDictionary())
        socketBanzou->decoderSocketBanzou(banzou);

    if (user.isDictionary()) {
        sockerUser->decoderSocketUser(user, ctx);
        sockerUser->banzou = socketBanzou;
        auth = sockerUser->auth;
        uid = str(user, "uid");
        if (ctx.isMe(uid))
            nickName = QStringLiteral("我");
        level = str(user, "level");
        levelName = str(user, "levelname");
    }
    const fnd::Value &from = val(d, "from");
    if (from.isDictionary())
        sockerUserFrom->decoderSocketUser(from, ctx);
    const fnd::Value &to = val(d, "to");
    if (to.isDictionary())
        sockerUserTo->decoderSocketUser(to, ctx);
    const fnd::Value &up = val(d, "up");
    if (up.isDictionary()) {
        sockerUserUp = std::make_shared<SocketUser>();
        sockerUserUp->decoderSocketUser(up, ctx);
        sockerUserUp->isOnline = true;
    }
    const fnd::Value &down = val(d, "down");
    if (down.isDictionary()) {
        sockerUserDown = std::make_shared<SocketUser>();
        sockerUserDown->decoderSocketUser(down, ctx);
    }

    const fnd::Value &value = val(d, "value");
    const fnd::Value &result = value.isDictionary() ? val(value, "result") : fnd::nullValue();
    const fnd::Value &gift = val(result, "gift");
    if (hasEntries(gift)) {
        if (!giftShowRule)
            giftShowRule = ModelSupport::makeModel<GiftShowRule>();
        giftShowRule->giftShowRestrictChange = true;
        giftShowRule->ruleType = integer(gift, "mode");
        giftShowRule->showTime = float(gift.floatForKey(QStringLiteral("time")));
        giftShowRule->moneyLimit = int(gift.floatForKey(QStringLiteral("minmoney")));
    }
    const QString freq = result.isDictionary() ? str(result, "freegift_freq") : QString();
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
