#pragma once
// Digests and encodings: MD5 (OpenSSL EVP), Base64, UUIDs, URL escaping and query parsing.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace fnd {

QByteArray md5(const QByteArray &bytes);            // 16 raw bytes
QString md5Hex(const QByteArray &bytes);            // 32 lower-case hex digits
QString md5Hex(const QString &text);                // of the UTF-8 bytes

QByteArray base64Encode(const QByteArray &bytes);   // RFC 4648, "=" padding, no line breaks
// Strict decode; false on characters outside the alphabet or bad padding.
bool base64Decode(const QByteArray &text, QByteArray *out);

QString uuidString();                               // "3F2504E0-4F89-11D3-9A0C-0305E82C3301" (upper-case, as the app's UUIDs)

// Percent-encodes the UTF-8 form of `text` as a URL argument: everything but unreserved
// characters (A-Z a-z 0-9 - _ . ~), so the reserved "!*'();:@&=+$,/?%#[]" and blanks are escaped.
QString escapeURLArgument(const QString &text);
QString unescapeURL(const QString &text);
// "a=1&b=x%20y" -> {("a","1"), ("b","x y")} in order, decoded; pieces without "=" give an empty value.
std::vector<std::pair<QString, QString>> parseQuery(const QString &query);

}  // namespace fnd
