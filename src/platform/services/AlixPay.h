#pragma once
// AlixPay: the payment app stand-in. The desktop has no payment app, so what "the app" does with
// a signed order is scripted by the setting SV_PAYAPP:
//   "missing" (default)  pay() answers 1, the app is not installed;
//   "badsign"            pay() answers 2, the order's signature was refused;
//   "approve"            pay() answers 0; the app tells the merchant server the order is paid
//                        (SV_PAYAPP_NOTIFY, the server's notify address, with "out_trade_no" and
//                        the order's "sign") and then opens this program again through the return
//                        scheme with status 9000 and the order signed by the app's key;
//   "cancel"             pay() answers 0; the app comes back with 6001, nothing paid.
// The app's key is SV_PAYAPP_KEY (Base64 DER PKCS#8 RSA private key); the program checks the
// return with the matching public key (the Info value "RSA public key"). Without a key the
// return carries no signature, which the program refuses.
// The return reaches the program through the handler the program installs (its URL opener).

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

class AlixPay : public QObject {
    Q_OBJECT
public:
    enum Result { Handled = 0, NotInstalled = 1, SignatureError = 2 };

    static AlixPay *shared();
    // Hands the signed order to the app; the app returns through `scheme`.
    int pay(const QString &order, const QString &scheme);

    // Where the app's return goes (the program's URL handling); none drops it.
    static void setReturnHandler(std::function<bool(const QUrl &)> handler);
    // The "out_trade_no" of an order string, without its quotation marks (empty when none).
    static QString field(const QString &order, const QString &name);
    // The return URL for `order` with status `code`, its result signed with `privateKeyBase64`
    // (RSA over SHA-1, as the program checks it); unsigned when the key is empty or unusable.
    static QUrl returnURL(const QString &scheme, int code, const QString &memo, const QString &order,
                          const QString &privateKeyBase64);

private:
    AlixPay();
    void finish(const QString &scheme, int code, const QString &memo, const QString &order);

    QNetworkAccessManager *network_ = nullptr;
};
