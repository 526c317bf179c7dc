#include "PasswordHash.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace sv::dev {

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray derive(const QString &digest, const QByteArray &salt, int iterations) {
    const QByteArray secret = digest.trimmed().toLower().toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}
}  // namespace

QString PasswordHash::make(const QString &digest) {
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray hash = derive(digest, salt, kIterations);
    if (hash.isEmpty())
        return {};
    return QStringLiteral("%1$%2$%3$%4").arg(kScheme).arg(kIterations).arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool PasswordHash::isHash(const QString &kept) { return kept.startsWith(kScheme + u'$'); }

bool PasswordHash::matches(const QString &kept, const QString &digest) {
    const QStringList parts = kept.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromHex(parts[3].toLatin1());
    if (!ok || iterations < 1 || iterations > 10 * kIterations || salt.isEmpty() || hash.size() != kHashBytes)
        return false;
    const QByteArray made = derive(digest, salt, iterations);
    return made.size() == hash.size() && CRYPTO_memcmp(made.constData(), hash.constData(), size_t(hash.size())) == 0;
}

bool PasswordHash::same(const QString &a, const QString &b) {
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

}  // namespace sv::dev
