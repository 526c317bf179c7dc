/*
 * Fills a user record from two differently shaped sources and builds picture addresses. Room
 * messages take the face address from the decode context passed in, while the two static address
 * methods ask the URL table directly.
 */
#include "SocketUser.h"

#include "ModelSupport.h"
#include "SocketDecodeContext.h"
#include "Value.h"
#include "ValueFields.h"

// The record starts with an accompaniment object, so the decoder can fill it without a null check.
SocketUser::SocketUser() : banzou(std::make_shared<SocketBanzou>()) {}

namespace {
// The order must match the names in userKeys() below, since each enumerator is used as an index:
// kFull is 2 and "full" is the third name. A new key goes into both at the same place.
enum Key { kUid, kName, kFull, kOnmic, kMicorder, kAdmin, kRoom, kMt, kMid, kGender, kBanzou, kLevel, kLevelName, kMsg, kAuth };
// Every user object of a room message passes here: one walk over its keys.
const ValueFields &userKeys() {
    static const ValueFields keys{"uid", "name", "full", "onmic", "micorder", "admin", "room", "mt",
                                  "mid", "gender", "banzou", "level", "levelname", "msg", "auth"};
    return keys;
}
}  // namespace

void SocketUser::decoderSocketUser(const fnd::Value &d, const SocketDecodeContext &context) {
    const ValueFields::Read f = userKeys().read(d);
    uid = f.text(kUid);
    name = f.has(kFull) ? f.text(kFull) : f.text(kName);
    if (context.isMe(uid))
        name = QStringLiteral("我");
    onmic = f.flag(kOnmic);
    micorder = f.text(kMicorder);
    admin = f.flag(kAdmin);
    face = context.faceURL(uid);
    rid = f.text(kRoom);
    media = f.text(kMt);
    mid = f.text(kMid);
    gender = int(f.integer(kGender));
    const fnd::Value &b = f.value(kBanzou);
    // A message without a banzou object keeps the accompaniment decoded earlier. The object is
    // filled in place, so other holders of the shared pointer see the change.
    if (b.isDictionary())
        banzou->decoderSocketBanzou(b);
    level = f.text(kLevel);
    levelName = f.text(kLevelName);
    score = f.text(kMsg);
    auth = f.text(kAuth);
}

void SocketUser::fillFromOwner(const fnd::Value &d) {
    face = d.QVMStringForKey("face");
    gender = int(d.integerForKey("gender"));
    name = d.QVMStringForKey("nickname");
    // Presence decides, not content: an empty "full" still replaces the nickname.
    if (d.contains(QStringLiteral("full")))
        name = d.QVMStringForKey("full");
    uid = d.QVMStringForKey("uid");
    level = d.QVMStringForKey("level");
    levelName = d.QVMStringForKey("levelname");
    auth = d.QVMStringForKey("auth");
}

QString SocketUser::faceOf(const QString &uid) {
    if (uid.isEmpty())
        return QString();
    fnd::Value q = fnd::Value::dictionary();
    q.set("uid", uid);
    q.set("size", "s");
    return ModelSupport::staticURL(QStringLiteral("content.user.getface"), q);
}

QString SocketUser::getLevelImageUrl(const QString &level) {
    fnd::Value q = fnd::Value::dictionary();
    // A null level is sent as an empty text, so "lid" is set in either case.
    q.set("lid", level.isNull() ? QStringLiteral("") : level);
    q.set("size", "s");
    return ModelSupport::staticURL(QStringLiteral("content.level.levelimg"), q);
}
