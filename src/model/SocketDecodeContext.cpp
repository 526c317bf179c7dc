#include "SocketDecodeContext.h"

#include "Crypto.h"
#include "ModelSupport.h"
#include "SlotCache.h"
#include "Value.h"

#include <QHashFunctions>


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

namespace {
// What the URL encoder leaves as it is: a uid made only of these (the usual digits) goes in
// unchanged, without the round trip through UTF-8 and percent encoding.
bool passesEncoderUnchanged(const QString &text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' || u == '.' ||
              u == '_' || u == '~'))
            return false;
    }
    return true;
}
}  // namespace

QString SocketDecodeContext::faceURL(const QString &uid) const {
    if (uid.isEmpty() || facePrefix_.isEmpty())
        return QString();
    // A room's lines name the same few users again and again ("from" and "user" of one line are
    // usually the same): one per-thread slot per uid hash keeps the last address built. A slot
    // holds its own copies of the prefix and suffix, so the same text buffers mean the same
    // snapshot. The table never grows.
    struct Asked {
        const QString &uid, &prefix, &suffix;
    };
    struct Face {
        QString uid, prefix, suffix;
        bool operator==(const Asked &a) const {
            return uid == a.uid && prefix.constData() == a.prefix.constData() && suffix.constData() == a.suffix.constData();
        }
        Face &operator=(const Asked &a) {
            uid = a.uid;
            prefix = a.prefix;
            suffix = a.suffix;
            return *this;
        }
    };
    thread_local fnd::SlotCache<Face, QString, 64> cache;
    return cache.get(qHash(uid), Asked{uid, facePrefix_, faceSuffix_}, [&] {
        const QString escaped = passesEncoderUnchanged(uid) ? uid : fnd::escapeURLArgument(uid);
        QString url;
        url.reserve(facePrefix_.size() + escaped.size() + faceSuffix_.size());
        url.append(facePrefix_).append(escaped).append(faceSuffix_);
        return url;
    });
}
