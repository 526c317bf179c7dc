#pragma once
// The payment app's return: a URL of the scheme "AlixPaySonvela" whose query is the
// percent-encoded JSON {"memo": {"ResultStatus": code, "memo": message, "result": text}}. The
// result text is the signed order ("...&sign_type=\"RSA\"&sign=\"<base64>\""): the signed content
// is everything before "&sign_type=", the signature the value of sign. verify() checks it with
// RSA over SHA-1 and the public key (Base64 DER, as the Info value "RSA public key" holds it).

#include <QString>
#include <QUrl>

#include <optional>

struct AlipayResult {
    int statusCode = 0;
    QString statusMessage;
    QString resultString;
    QString signString;     // Base64 signature
    QString signedContent;  // the part of resultString the signature covers

    // Nothing when the URL holds no parsable result.
    static std::optional<AlipayResult> fromURL(const QUrl &url);
    // RSA-SHA1 check of signedContent against signString with the key; false on any error.
    bool verify(const QString &publicKeyBase64) const;
};
