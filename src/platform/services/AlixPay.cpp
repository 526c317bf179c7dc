/*
 * Plays the payment app for a signed order: pay() reads the scripted mode, answers at once with a
 * result code, and the outcome follows through finish(). That builds the return URL with
 * returnURL() and passes it to the one handler shared by the process, which has to be installed
 * before the outcome arrives or the URL is dropped with a log line. The result text is laid out so
 * that AlipayResult can cut it apart and verify it again.
 */
#include "AlixPay.h"

#include "Dispatch.h"
#include "SystemLog.h"
#include "Value.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

// The handler lives in a function-local static, built on first use, so setReturnHandler() works
// before shared() has created the object.
std::function<bool(const QUrl &)> &returnHandler() {
    static std::function<bool(const QUrl &)> handler;
    return handler;
}

// The order without its own signature fields: the app signs what it hands back.
QString withoutSign(const QString &order) {
    // The "=" in each prefix keeps the two tests apart: "sign=" does not match a sign_type field.
    // An order a="1"&sign="x"&sign_type="RSA" comes out as a="1", and the remaining fields keep
    // their order.
    QStringList kept;
    for (const QString &part : order.split(QLatin1Char('&'), Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1String("sign=")) && !part.startsWith(QLatin1String("sign_type=")))
            kept << part;
    return kept.join(QLatin1Char('&'));
}

// Returns the Base64 signature, or an empty string when the key can't be read or a signing step
// fails. returnURL() takes the empty string to mean that no signature fields are added.
QString rsaSign(const QByteArray &content, const QString &privateKeyBase64) {
    const QByteArray der = QByteArray::fromBase64(privateKeyBase64.toLatin1());
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    EVP_PKEY *key = der.isEmpty() ? nullptr : d2i_AutoPrivateKey(nullptr, &p, long(der.size()));
    if (!key)
        return {};
    QByteArray sig;
    if (EVP_MD_CTX *ctx = EVP_MD_CTX_new()) {
        size_t len = 0;
        // The first DigestSignFinal gets no buffer and only reports the largest size needed. The
        // second one writes the signature and sets len to its real length, to which the array is
        // then cut.
        if (EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key) == 1 &&
            EVP_DigestSignUpdate(ctx, content.constData(), size_t(content.size())) == 1 &&
            EVP_DigestSignFinal(ctx, nullptr, &len) == 1) {
            sig.resize(qsizetype(len));
            if (EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len) == 1)
                sig.resize(qsizetype(len));
            else
                sig.clear();
        }
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(key);
    return QString::fromLatin1(sig.toBase64());
}

}  // namespace

AlixPay::AlixPay() = default;

AlixPay *AlixPay::shared() {
    static AlixPay *app = new AlixPay;
    return app;
}

void AlixPay::setReturnHandler(std::function<bool(const QUrl &)> handler) { returnHandler() = std::move(handler); }

QString AlixPay::field(const QString &order, const QString &name) {
    // With the "=" included, a search for "sign" can't stop at sign_type. The first matching field
    // wins, and every quotation mark in its value is removed.
    const QString prefix = name + QLatin1Char('=');
    for (const QString &part : order.split(QLatin1Char('&'), Qt::SkipEmptyParts))
        if (part.startsWith(prefix))
            return part.mid(prefix.size()).remove(QLatin1Char('"'));
    return {};
}

QUrl AlixPay::returnURL(const QString &scheme, int code, const QString &memo, const QString &order,
                        const QString &privateKeyBase64) {
    // The success field goes in before signing, so the signature covers it, while sign_type and
    // sign are added afterwards. That order matches AlipayResult::fromURL(), which takes
    // everything before &sign_type= as the signed content.
    QString result = withoutSign(order) + QStringLiteral("&success=\"%1\"").arg(code == 9000 ? "true" : "false");
    const QString sign = rsaSign(result.toUtf8(), privateKeyBase64);
    if (!sign.isEmpty())
        result += QStringLiteral("&sign_type=\"RSA\"&sign=\"%1\"").arg(sign);
    const fnd::Value root{{"memo", fnd::Value{{"ResultStatus", QString::number(code)}, {"memo", memo}, {"result", result}}}};
    // The JSON holds quotes and "&", so it is percent-encoded as a whole; the reader decodes
    // everything after the "?" in one go.
    return QUrl(scheme + QStringLiteral("://safepay/?") + QString::fromLatin1(root.toJson().toPercentEncoding()));
}

// The mode is read from the environment on each call, so it can change between payments. Handled
// means only that the order was taken; whether it was paid is known when the return URL arrives.
int AlixPay::pay(const QString &order, const QString &scheme) {
    const QByteArray mode = qgetenv("SV_PAYAPP").trimmed().toLower();
    if (mode != "approve" && mode != "cancel" && mode != "badsign")
        return NotInstalled;
    // An order the merchant server did not sign is refused like a bad signature.
    if (mode == "badsign" || field(order, QStringLiteral("sign")).isEmpty() || field(order, QStringLiteral("out_trade_no")).isEmpty())
        return SignatureError;
    if (mode == "cancel") {
        // QPointer turns null when the object is destroyed, so a callback that runs after that
        // does nothing.
        QPointer<AlixPay> self(this);
        fnd::mainAsync([self, scheme, order] {
            if (self)
                self->finish(scheme, 6001, QStringLiteral("用户中途取消"), order);
        });
        return Handled;
    }
    const QUrl notify(qEnvironmentVariable("SV_PAYAPP_NOTIFY"));
    if (!notify.isValid() || notify.scheme().isEmpty()) {
        fnd::systemLog(QStringLiteral("payment app: no notify address (SV_PAYAPP_NOTIFY); the order stays unpaid"));
        QPointer<AlixPay> self(this);
        fnd::mainAsync([self, scheme, order] {
            if (self)
                self->finish(scheme, 9000, QString(), order);
        });
        return Handled;
    }
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("out_trade_no"), field(order, QStringLiteral("out_trade_no")));
    form.addQueryItem(QStringLiteral("sign"), field(order, QStringLiteral("sign")));
    QNetworkRequest request(notify);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The limit is in milliseconds. A server that stays silent for 15 seconds makes the reply
    // finish with an error, so the order still gets an answer, status 4000.
    request.setTransferTimeout(15000);
    QNetworkReply *reply = network_->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QPointer<AlixPay> self(this);
    connect(reply, &QNetworkReply::finished, this, [self, reply, scheme, order] {
        // The reply is still emitting its signal here, so it must not be deleted directly;
        // deleteLater() waits for the event loop.
        reply->deleteLater();
        if (!self)
            return;
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (!ok)
            fnd::systemLog(QStringLiteral("payment app: notify failed: %1").arg(reply->errorString()));
        // A notice the server did not take is a failed payment (4000), not a success.
        self->finish(scheme, ok ? 9000 : 4000, ok ? QString() : QStringLiteral("订单支付失败"), order);
    });
    return Handled;
}

// Cancelled, unannounced and announced orders all end here. The app's key is read at this point,
// not when pay() was called, and the handler runs inside this call.
void AlixPay::finish(const QString &scheme, int code, const QString &memo, const QString &order) {
    const QUrl url = returnURL(scheme, code, memo, order, qEnvironmentVariable("SV_PAYAPP_KEY"));
    if (returnHandler())
        returnHandler()(url);
    else
        fnd::systemLog(QStringLiteral("payment app: no return handler"));
}
