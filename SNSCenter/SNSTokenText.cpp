/*
 * Turns token text from a server or a stored dictionary into a checked Token, and makes shortened
 * forms of it for display in logs. parse limits the length and decodes the JSON, then hands over
 * to fromEntry, which reads the members and runs problemOf on them. A refusal at any step gives a
 * Token whose valid is false and whose problem holds the reason. The redacting functions work
 * separately from this, and two of them share one recursive mask that recognises secrets by key
 * name.
 */
#include "SNSTokenText.h"

#include <QRegularExpression>

#include <cmath>

namespace {

bool snsHasControl(const QString &s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// A text member: a string, or a number written as text.
bool snsTextOf(const fnd::Value &v, QString *out) {
    if (v.isString()) {
        *out = v.toString();
        return true;
    }
    if (v.isInteger()) {
        *out = v.description();
        return true;
    }
    // A null value is accepted and leaves the output untouched, so a null secret or session key
    // stays empty. A null token also gets through here and is refused later by problemOf as "no
    // token".
    return v.isNull();
}

bool snsNumberOf(const fnd::Value &v, double *out) {
    if (v.isInteger() || v.isReal()) {
        *out = v.toDouble();
        return true;
    }
    // Text is accepted as well as numbers: " 3600 " gives 3600, while empty text or "soon" gives
    // false.
    if (v.isString()) {
        bool ok = false;
        *out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    return false;
}

bool snsIsSecretKey(const QString &key) {
    // The ^ belongs to auth alone: "authCode" and "access_token" match, but "oauth_uid" does not.
    static const QRegularExpression re(QStringLiteral("token|secret|sessionkey|^auth|password"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(key).hasMatch();
}

fnd::Value snsMasked(const fnd::Value &v) {
    if (v.isDictionary()) {
        fnd::Value out = fnd::Value::dictionary();
        // The key is tested before its value is descended into, so a dictionary or array under a
        // secret key is shortened as one text instead of being masked member by member.
        for (const auto &e : v.entries())
            out.set(e.first, snsIsSecretKey(e.first) ? fnd::Value(SNSTokenText::shortened(e.second.isString() ? e.second.toString()
                                                                                                          : e.second.description()))
                                                  : snsMasked(e.second));
        return out;
    }
    if (v.isArray()) {
        fnd::Value out = fnd::Value::array();
        for (const fnd::Value &item : v.items())
            out.append(snsMasked(item));
        return out;
    }
    return v;
}

}  // namespace

QString SNSTokenText::problemOf(const QString &token, const QString &userId, double expiry) {
    if (token.isEmpty())
        return QStringLiteral("no token");
    if (token.size() > 4096 || snsHasControl(token))
        return QStringLiteral("malformed token");
    if (userId.size() > 256 || snsHasControl(userId))
        return QStringLiteral("malformed user id");
    // Finiteness is tested first because NaN would pass both comparisons, and text such as "nan"
    // can convert to a double without an error.
    if (!std::isfinite(expiry) || expiry < 0 || expiry > kFarFuture)
        return QStringLiteral("expiry out of range");
    return QString();
}

SNSTokenText::Token SNSTokenText::fromEntry(const fnd::Value &entry, const QString &idKey) {
    Token t;
    if (!entry.isDictionary()) {
        t.problem = QStringLiteral("not an object");
        return t;
    }
    if (!snsTextOf(entry.value(QStringLiteral("token")), &t.token) || !snsTextOf(entry.value(idKey), &t.userId) ||
        !snsTextOf(entry.value(QStringLiteral("secret")), &t.secret) ||
        !snsTextOf(entry.value(QStringLiteral("sessionKey")), &t.sessionKey)) {
        t.problem = QStringLiteral("a member of the wrong type");
        return t;
    }
    if (!snsNumberOf(entry.value(QStringLiteral("expire_in")), &t.expiry)) {
        t.problem = QStringLiteral("no expiry");
        return t;
    }
    t.problem = problemOf(t.token, t.userId, t.expiry);
    // Unlike the token, the secret and session key may be empty; they are checked only for length
    // and control characters.
    if (t.problem.isEmpty() && (snsHasControl(t.secret) || snsHasControl(t.sessionKey) || t.secret.size() > 4096 || t.sessionKey.size() > 4096))
        t.problem = QStringLiteral("malformed session");
    t.valid = t.problem.isEmpty();
    // A token that fails these checks is wiped down to its reason, so none of the refused text
    // travels on with it.
    if (!t.valid)
        t = Token{false, t.problem, {}, {}, {}, {}, 0};
    return t;
}

SNSTokenText::Token SNSTokenText::parse(const QString &json, const QString &idKey) {
    if (json.size() > 65536) {
        Token t;
        t.problem = QStringLiteral("too long");
        return t;
    }
    const fnd::Value v = fnd::Value::fromJson(json.toUtf8());
    if (!v.isDictionary()) {
        Token t;
        t.problem = QStringLiteral("not a JSON object");
        return t;
    }
    return fromEntry(v, idKey);
}

qint64 SNSTokenText::wholeSeconds(double s) {
    if (!std::isfinite(s) || s <= 0)
        return 0;
    // The cap comes before the cast because converting a double too large for qint64 is undefined.
    // 12.9 gives 12, and 1e20 gives 64092211200.
    return qint64(std::floor(std::min(s, kFarFuture)));
}

QString SNSTokenText::shortened(const QString &secret) {
    if (secret.isEmpty())
        return QStringLiteral("");
    // The prefix is at most a quarter of the text, so short secrets show less: 3 characters show
    // none, 10 show two, and 16 or more show four.
    return QStringLiteral("%1…(%2)").arg(secret.left(std::min<qsizetype>(4, secret.size() / 4))).arg(secret.size());
}

QString SNSTokenText::redacted(const QString &tokenString) {
    if (tokenString.isNull())
        return QStringLiteral("(null)");
    const fnd::Value v = fnd::Value::fromJson(tokenString.toUtf8());
    // Text that is not a JSON object may itself be a bare token, so only its length is given.
    if (!v.isDictionary())
        return QStringLiteral("(%1 characters)").arg(tokenString.size());
    return QString::fromUtf8(snsMasked(v).toJson());
}

QString SNSTokenText::redactedKeys(const fnd::Value &dict) {
    if (!dict.isDictionary())
        return QStringLiteral("{}");
    QStringList parts;
    for (const auto &e : dict.entries())
        parts << QStringLiteral("%1: %2 characters").arg(e.first).arg((e.second.isString() ? e.second.toString() : e.second.description()).size());
    return QStringLiteral("{%1}").arg(parts.join(QStringLiteral(", ")));
}

QString SNSTokenText::redactedValue(const fnd::Value &value) { return snsMasked(value).description(); }
