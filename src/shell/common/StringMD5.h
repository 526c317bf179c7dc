#pragma once
// MD5 digests of texts (UTF-8 bytes up to the first zero byte) as 32 lower-case hex digits.

#include <QString>

namespace md5 {

QString MD5StringLowercase(const QString &text);   // the digest of zero bytes for an empty text
QString MD5StringUppercase(const QString &text);   // the same lower-case text (callers rely on it)
QString stringFromMD5(const QString &text);        // a null string for an empty text

}  // namespace md5
