#pragma once
// What the purchase object tells the screen that follows a purchase (main thread). Every method
// has an empty default.

#include <QByteArray>
#include <QString>

class WDPurchase;

class WDPurchaseDelegate {
public:
    virtual ~WDPurchaseDelegate() = default;
    // A product request's answer; all four are null when the store knows no such product.
    virtual void requestedProduct(WDPurchase *, const QString & /*identifier*/, const QString & /*name*/,
                                  const QString & /*price*/, const QString & /*description*/) {}
    virtual void successfulPurchase(WDPurchase *, bool /*restored*/, const QString & /*identifier*/,
                                    const QByteArray & /*receipt*/) {}
    virtual void failedPurchase(WDPurchase *, int /*code*/, const QString & /*message*/) {}
    virtual void incompleteRestore(WDPurchase *) {}
    virtual void failedRestore(WDPurchase *, int /*code*/, const QString & /*message*/) {}
    // The server's verdict: 1 credited, 2 refused, 0 not settled.
    virtual void checkPurchaseFromServer(int /*verdict*/) {}
};
