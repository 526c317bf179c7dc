/*
 * Stateless helpers over OpenSSL's MD5 and Qt's Base64, UUID and percent coding. Text is turned
 * into UTF-8 bytes before it is hashed or escaped, and parseQuery decodes both halves of each
 * piece through unescapeURL.
 */
#include "Crypto.h"

#include <QUrl>
#include <QUuid>

#include <openssl/evp.h>

namespace fnd {

QByteArray md5(const QByteArray &bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failed digest gives an empty array, and md5Hex then gives an empty string.
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), out, &len, EVP_md5(), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

QString md5Hex(const QByteArray &bytes) { return QString::fromLatin1(md5(bytes).toHex()); }
QString md5Hex(const QString &text) { return md5Hex(text.toUtf8()); }

QByteArray base64Encode(const QByteArray &bytes) { return bytes.toBase64(); }

bool base64Decode(const QByteArray &text, QByteArray *out) {
    auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    *out = *r;
    return true;
}

QString uuidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString escapeURLArgument(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString unescapeURL(const QString &text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

std::vector<std::pair<QString, QString>> parseQuery(const QString &query) {
    std::vector<std::pair<QString, QString>> out;
    const auto pieces = query.split('&', Qt::SkipEmptyParts);
    for (const QString &p : pieces) {
        // The first "=" splits the piece, so "a=b=c" gives the key "a" and the value "b=c".
        int eq = p.indexOf('=');
        QString k = eq < 0 ? p : p.left(eq);
        QString v = eq < 0 ? QString() : p.mid(eq + 1);
        // Plus signs turn into blanks before percent-decoding; the other way round, an escaped
        // plus would be lost. "a+b%2Bc" gives "a b+c".
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.emplace_back(unescapeURL(k), unescapeURL(v));
    }
    return out;
}

}  // namespace fnd
