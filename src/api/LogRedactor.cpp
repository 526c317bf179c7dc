#include "LogRedactor.h"

#include <QRegularExpression>

namespace {
const QString kMask = QStringLiteral("***");

// Names of secrets as they appear in forms, queries and replies (URL-escaped brackets too).
const char *kNamePattern =
    R"re((?:__API__(?:\[|%5B)(?:app_secret|password)(?:\]|%5D)|sig|password|passwd|[A-Za-z_]*token|verification|verfication|authStr|auth|app_secret|secret|sessionKey|receipt-data))re";

// Whether `text` holds a word every secret name contains (the name pattern above, case aside):
// a line without one has nothing to redact. Most lines have none, and the patterns below are
// compiled on their first match, which cost the first line written on an open screen
// milliseconds.
bool mayNameASecret(const QString &text) {
    static const QLatin1String words[] = {QLatin1String("sig"),          QLatin1String("passw"),
                                          QLatin1String("token"),        QLatin1String("verification"),
                                          QLatin1String("verfication"),  QLatin1String("auth"),
                                          QLatin1String("secret"),       QLatin1String("sessionkey"),
                                          QLatin1String("receipt-data")};
    for (const QLatin1String &word : words)
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

bool LogRedactor::isSecretName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^%1$").arg(QLatin1String(kNamePattern)),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

fnd::Value LogRedactor::redactDictionary(const fnd::Value &dict) {
    if (!dict.isDictionary())
        return dict;
    fnd::Value out = dict;
    for (const auto &e : dict.entries()) {
        if (isSecretName(e.first))
            out.set(e.first, kMask);
        else if (e.second.isDictionary())
            out.set(e.first, redactDictionary(e.second));
    }
    return out;
}

QString LogRedactor::redactText(const QString &text) {
    if (!mayNameASecret(text))
        return text;
    static const QString n = QLatin1String(kNamePattern);
    // JSON members: "name" : "value" (or a bare scalar).
    static const QRegularExpression json(
        QStringLiteral(R"re(("%1"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re").arg(n),
        QRegularExpression::CaseInsensitiveOption);
    // Query and form pairs: name=value up to the next separator.
    static const QRegularExpression pair(QStringLiteral(R"re((^|[?&\s;,(])(%1)=([^&\s;,)]*))re").arg(n),
                                         QRegularExpression::CaseInsensitiveOption);
    // Diagnostic listings: "name:value", "name = value;" and "name: value".
    static const QRegularExpression listing(QStringLiteral(R"re((^|[\s{(,"])(%1)"?(\s*[:=]\s*)([^;\n,)}]*))re").arg(n),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(json, QStringLiteral("\\1\"***\""));
    out.replace(pair, QStringLiteral("\\1\\2=***"));
    out.replace(listing, QStringLiteral("\\1\\2\\3***"));
    return out;
}

QString LogRedactor::redactReply(const QString &apiKey, const QString &text) {
    if (apiKey == QLatin1String("content.common.validate"))
        return QStringLiteral("(%1 characters, not shown)").arg(text.size());
    return redactText(text);
}
