#include "SocketUser.h"

#include "ModelSupport.h"
#include "SocketDecodeContext.h"
#include "Value.h"

SocketUser::SocketUser() : banzou(std::make_shared<SocketBanzou>()) {}

void SocketUser::decoderSocketUser(const fnd::Value &d, const SocketDecodeContext &context) {
    uid = d.QVMStringForKey(QStringLiteral("uid"));
    name = d.QVMStringForKey(QStringLiteral("name"));
    if (d.contains(QStringLiteral("full")))
        name = d.QVMStringForKey(QStringLiteral("full"));
    if (context.isMe(uid))
        name = QStringLiteral("我");
    onmic = d.boolForKey(QStringLiteral("onmic"));
    micorder = d.QVMStringForKey(QStringLiteral("micorder"));
    admin = d.boolForKey(QStringLiteral("admin"));
    face = context.faceURL(uid);
    rid = d.QVMStringForKey(QStringLiteral("room"));
    media = d.QVMStringForKey(QStringLiteral("mt"));
    mid = d.QVMStringForKey(QStringLiteral("mid"));
    gender = int(d.integerForKey(QStringLiteral("gender")));
    const fnd::Value &b = d.value(QStringLiteral("banzou"));
    if (b.isDictionary())
        banzou->decoderSocketBanzou(b);
    level = d.QVMStringForKey(QStringLiteral("level"));
    levelName = d.QVMStringForKey(QStringLiteral("levelname"));
    score = d.QVMStringForKey(QStringLiteral("msg"));
    auth = d.QVMStringForKey(QStringLiteral("auth"));
}

void SocketUser::fillFromOwner(const fnd::Value &d) {
    face = d.QVMStringForKey("face");
    gender = int(d.integerForKey("gender"));
    name = d.QVMStringForKey("nickname");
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
    q.set("lid", level.isNull() ? QStringLiteral("") : level);
    q.set("size", "s");
    return ModelSupport::staticURL(QStringLiteral("content.level.levelimg"), q);
}
