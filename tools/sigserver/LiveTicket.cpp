#include "LiveTicket.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <openssl/crypto.h>

namespace sv::sig {

namespace {
const QRegularExpression &ticketShape() {
    static const QRegularExpression shape(QStringLiteral("^([0-9A-Za-z_-]{1,32})\\.([0-9]{1,12})\\.([0-9a-f]{64})$"));
    return shape;
}

QByteArray macOf(const QString &key, const QString &uid, qint64 expiresAt) {
    const QByteArray body = uid.toUtf8() + '.' + QByteArray::number(expiresAt);
    return QMessageAuthenticationCode::hash(body, key.toUtf8(), QCryptographicHash::Sha256).toHex();
}
}  // namespace

QString LiveTicket::make(const QString &key, const QString &uid, qint64 expiresAt) {
    return uid + QLatin1Char('.') + QString::number(expiresAt) + QLatin1Char('.') +
           QString::fromLatin1(macOf(key, uid, expiresAt));
}

QString LiveTicket::make(const QString &key, const QString &uid) {
    return make(key, uid, QDateTime::currentSecsSinceEpoch() + kLifetimeSeconds);
}

std::optional<QString> LiveTicket::holder(const QString &key, const QString &ticket, qint64 now) {
    const QRegularExpressionMatch m = ticketShape().match(ticket);
    if (!m.hasMatch() || key.isEmpty())
        return std::nullopt;
    const qint64 expiresAt = m.captured(2).toLongLong();
    const QByteArray given = m.captured(3).toLatin1(), expected = macOf(key, m.captured(1), expiresAt);
    // Compared in a time that does not tell how much of it was right.
    if (expiresAt <= now || given.size() != expected.size() ||
        CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) != 0)
        return std::nullopt;
    return m.captured(1);
}

std::optional<QString> LiveTicket::holder(const QString &key, const QString &ticket) {
    return holder(key, ticket, QDateTime::currentSecsSinceEpoch());
}

QString LiveTicket::sessionOf(const QString &ticket) {
    const QRegularExpressionMatch m = ticketShape().match(ticket);
    return m.hasMatch() ? m.captured(1) + QLatin1Char('.') + m.captured(2) : QString();
}

bool LiveTicket::allows(const QString &holderUid, const QString &claimedUid) {
    return claimedUid == QLatin1String("0") || claimedUid == holderUid;
}

}  // namespace sv::sig
