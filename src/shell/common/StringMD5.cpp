/*
 * Routes three entry points through MD5StringLowercase; a text beginning with a zero character is
 * not empty, so stringFromMD5 still returns the digest of no bytes.
 */
#include "StringMD5.h"

#include "Crypto.h"

namespace md5 {

QString MD5StringLowercase(const QString &text) {
    QByteArray bytes = text.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return fnd::md5Hex(bytes);
}

QString MD5StringUppercase(const QString &text) { return MD5StringLowercase(text); }

QString stringFromMD5(const QString &text) {
    if (text.isEmpty())
        return {};
    return MD5StringLowercase(text);
}

}  // namespace md5
