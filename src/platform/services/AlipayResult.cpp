/*
 * Splits the URL a payment app opens into status, message and result text, and checks the RSA
 * signature inside that text with OpenSSL. fromURL() fills the strings without judging them, so a
 * parsed result proves nothing until verify() has returned true for the expected key.
 */
#include "AlipayResult.h"

#include "Value.h"

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/x509.h>

std::optional<AlipayResult> AlipayResult::fromURL(const QUrl &url) {
    const QString encoded = url.toString(QUrl::FullyEncoded);
    const int q = encoded.indexOf(QLatin1Char('?'));
    if (q < 0)
        return std::nullopt;
    const QByteArray json = QByteArray::fromPercentEncoding(encoded.mid(q + 1).toUtf8());
    const fnd::Value root = fnd::Value::fromJson(json);
    const fnd::Value memo = root.dictionaryForKey(QStringLiteral("memo"));
    if (!memo.isDictionary() || !memo.contains(QStringLiteral("ResultStatus")))
        return std::nullopt;
    AlipayResult r;
    r.statusCode = int(memo.integerForKey(QStringLiteral("ResultStatus")));
    r.statusMessage = memo.QVMStringForKey(QStringLiteral("memo"));
    r.resultString = memo.QVMStringForKey(QStringLiteral("result"));
    const int signType = r.resultString.indexOf(QStringLiteral("&sign_type="));
    // For a result of success="true"&sign_type="RSA"&sign="QUJD" the signed content is
    // success="true". Without the marker it stays empty, and verify() then answers false.
    r.signedContent = signType >= 0 ? r.resultString.left(signType) : QString();
    const int sign = r.resultString.indexOf(QStringLiteral("&sign=\""));
    if (sign >= 0) {
        // The marker &sign=" is 7 characters long. When the closing quote is missing, end is
        // negative and the rest of the text is taken.
        const int start = sign + 7;
        const int end = r.resultString.indexOf(QLatin1Char('"'), start);
        r.signString = r.resultString.mid(start, end < 0 ? -1 : end - start);
    }
    return r;
}

bool AlipayResult::verify(const QString &publicKeyBase64) const {
    if (signedContent.isEmpty() || signString.isEmpty() || publicKeyBase64.isEmpty())
        return false;
    const QByteArray der = QByteArray::fromBase64(publicKeyBase64.toLatin1());
    const QByteArray sig = QByteArray::fromBase64(signString.toLatin1());
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_PUBKEY moves the pointer it is given, so it gets p and der keeps its own start.
    EVP_PKEY *key = d2i_PUBKEY(nullptr, &p, long(der.size()));
    if (!key)
        return false;
    bool ok = false;
    if (EVP_MD_CTX *ctx = EVP_MD_CTX_new()) {
        const QByteArray content = signedContent.toUtf8();
        if (EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, key) == 1 &&
            EVP_DigestVerifyUpdate(ctx, content.constData(), size_t(content.size())) == 1) {
            // The final step answers 0 for a mismatch and may answer a negative value for an
            // error, so only 1 counts as verified.
            ok = EVP_DigestVerifyFinal(ctx, reinterpret_cast<const unsigned char *>(sig.constData()),
                                       size_t(sig.size())) == 1;
        }
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(key);
    return ok;
}
