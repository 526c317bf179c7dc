#include "SocketDecodeContext.h"

#include "Crypto.h"
#include "ModelSupport.h"
#include "Value.h"

namespace {
// Stands for the uid while the address is built once; letters and digits pass the encoder as they are.
const QString kUidMark = QStringLiteral("SVUIDMARK7Q3Z");
}  // namespace

SocketDecodeContext SocketDecodeContext::current() {
    SocketDecodeContext c;
    c.myUid = ModelSupport::currentUid();
    fnd::Value q = fnd::Value::dictionary();
    q.set("uid", kUidMark);
    q.set("size", "s");
    const QString url = ModelSupport::staticURL(QStringLiteral("content.user.getface"), q);
    const int at = url.indexOf(kUidMark);
    if (at >= 0) {
        c.facePrefix_ = url.left(at);
        c.faceSuffix_ = url.mid(at + kUidMark.size());
    }
    return c;
}

QString SocketDecodeContext::faceURL(const QString &uid) const {
    if (uid.isEmpty() || facePrefix_.isEmpty())
        return QString();
    return facePrefix_ + fnd::escapeURLArgument(uid) + faceSuffix_;
}
