#include "LogRedactor.h"

#include <QRegularExpression>

namespace {
const QString kMask = QStringLiteral("***");

// Names of secrets as they appear in forms, queries and replies (URL-escaped brackets too).
const char *kNamePattern =
    R"re((?:__API__(?:\[|%5B)(?:app_secret|password)(?:\]|%5D)|sig|password|passwd|[A-Za-z_]*token|verification|verfication|authStr|auth|app_secret|secret|sessionKey|receipt-data))re";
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
