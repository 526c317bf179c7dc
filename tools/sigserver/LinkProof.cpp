/*
 * Makes and checks the HMAC proofs two servers exchange over each other's nonces. Both kinds of
 * proof come from one helper and differ in the role word that opens the signed text, so a proof of
 * one kind does not pass as the other. The checking side computes the digest afresh and compares
 * it with the one received.
 */
#include "LinkProof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QRandomGenerator>

namespace sv::sig {

namespace {
// Empty when HMAC fails, otherwise 64 hex digits for the 32-byte digest.
QByteArray hmacHex(const QString &key, QByteArrayView role, QByteArrayView first, QByteArrayView second) {
    const QByteArray k = key.toUtf8();
    QByteArray text;
    text.reserve(role.size() + first.size() + second.size() + 2);
    text.append(role).append('\n').append(first).append('\n').append(second);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), k.constData(), int(k.size()), reinterpret_cast<const unsigned char *>(text.constData()),
              size_t(text.size()), digest, &length))
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
}  // namespace

QByteArray LinkProof::nonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes), reinterpret_cast<quint32 *>(bytes + sizeof bytes));
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex();
}

QByteArray LinkProof::sigProof(const QString &key, QByteArrayView apiNonce, QByteArrayView sigNonce) {
    return hmacHex(key, "sigserver", apiNonce, sigNonce);
}

QByteArray LinkProof::apiProof(const QString &key, QByteArrayView sigNonce, QByteArrayView command) {
    return hmacHex(key, "apiserver", sigNonce, command);
}

QByteArray LinkProof::signedLine(const QString &key, QByteArrayView sigNonce, QByteArrayView command) {
    return command.toByteArray() + "&proof=" + apiProof(key, sigNonce, command);
}

bool LinkProof::same(QByteArrayView given, QByteArrayView expected) {
    // A failed HMAC yields an empty expected digest, which an empty given one would otherwise
    // equal; sizes must match before CRYPTO_memcmp reads that many bytes of both.
    return !expected.isEmpty() && given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), size_t(given.size())) == 0;
}

bool LinkProof::isNonce(QByteArrayView nonce) {
    // Lowercase hex leaves no newline that could shift the fields of the signed text.
    if (nonce.size() < 16 || nonce.size() > 64)
        return false;
    for (const char ch : nonce)
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
            return false;
    return true;
}

}  // namespace sv::sig
