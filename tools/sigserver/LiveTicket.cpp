/*
 * Makes signed tickets and reads back whom they name. Making and checking share the body text and
 * MAC helpers, so a ticket is checked by rebuilding its body from the parsed parts and signing
 * that again. Nothing is stored here: a ticket whose session ended early still passes holder(),
 * and the caller must look up sessionOf() among the ended ones.
 */
#include "LiveTicket.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <openssl/crypto.h>

namespace sv::sig {

namespace {
// "UID.EXPIRY[.SESSION]": the session part of a ticket, and what it is signed over.
#define SV_SESSION_SHAPE "([0-9A-Za-z_-]{1,32})\\.([0-9]{1,12})(?:\\.([0-9a-f]{1,32}))?"
// Captures 1 to 4 are uid, expiry, session (empty when absent) and MAC; a session has at most 32
// digits, so the 64-digit MAC is not taken for one.
const QRegularExpression &ticketShape() {
    static const QRegularExpression shape(QStringLiteral("^" SV_SESSION_SHAPE "\\.([0-9a-f]{64})$"));
    return shape;
}
const QRegularExpression &sessionShape() {
    static const QRegularExpression shape(QStringLiteral("^" SV_SESSION_SHAPE "$"));
    return shape;
}
#undef SV_SESSION_SHAPE

// Leading zeros of a parsed expiry go: 0100 and 100 give the same text.
QByteArray sessionText(const QString &uid, qint64 expiresAt, const QString &session) {
    return uid.toUtf8() + '.' + QByteArray::number(expiresAt) + (session.isEmpty() ? QByteArray() : '.' + session.toLatin1());
}

QByteArray macOf(const QString &key, const QByteArray &body) {
    return QMessageAuthenticationCode::hash(body, key.toUtf8(), QCryptographicHash::Sha256).toHex();
}
}  // namespace

QString LiveTicket::make(const QString &key, const QString &uid, qint64 expiresAt, const QString &session) {
    const QByteArray body = sessionText(uid, expiresAt, session);
    return QString::fromUtf8(body) + QLatin1Char('.') + QString::fromLatin1(macOf(key, body));
}

QString LiveTicket::make(const QString &key, const QString &uid) {
    return make(key, uid, QDateTime::currentSecsSinceEpoch() + kLifetimeSeconds);
}

std::optional<QString> LiveTicket::holder(const QString &key, const QString &ticket, qint64 now) {
    const QRegularExpressionMatch m = ticketShape().match(ticket);
    // Anybody could compute a MAC under an empty key.
    if (!m.hasMatch() || key.isEmpty())
        return std::nullopt;
    // Twelve digits at most, so the number fits. A ticket expiring at 1000 is good at 999 and
    // refused at 1000.
    const qint64 expiresAt = m.captured(2).toLongLong();
    const QByteArray given = m.captured(4).toLatin1(), expected = macOf(key, sessionText(m.captured(1), expiresAt, m.captured(3)));
    // Compared in a time that does not tell how much of it was right.
    if (expiresAt <= now || given.size() != expected.size() ||
        CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) != 0)
        return std::nullopt;
    return m.captured(1);
}

std::optional<QString> LiveTicket::holder(const QString &key, const QString &ticket) {
    return holder(key, ticket, QDateTime::currentSecsSinceEpoch());
}

// Reads the shape alone, neither MAC nor expiry, so the answer proves nothing until holder()
// accepts the ticket.
QString LiveTicket::sessionOf(const QString &ticket) {
    const QRegularExpressionMatch m = ticketShape().match(ticket);
    return m.hasMatch() ? QString::fromUtf8(sessionText(m.captured(1), m.captured(2).toLongLong(), m.captured(3))) : QString();
}

bool LiveTicket::isSession(const QString &session) {
    return sessionShape().match(session).hasMatch();
}

bool LiveTicket::allows(const QString &holderUid, const QString &claimedUid) {
    return claimedUid == QLatin1String("0") || claimedUid == holderUid;
}

}  // namespace sv::sig
