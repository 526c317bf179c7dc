#pragma once
// One in-app purchase product: its offer, the receipt sent for checking and the check's outcome.

#include "RequestObj.h"

class IAPProduct : public RequestObj {
    Q_OBJECT
public:
    explicit IAPProduct(QObject *parent = nullptr);

    QString productId, productName, productIcon, productDesc, productPrice, productCoinCount;
    QString productReceipt;   // sent as "receipt-data"
    QString productSig;       // filled from "id", sent as "sid"
    int productStatus = 0;

    void sendReceipt();   // "content.live.iap_send"
    void checkReceipt();  // "content.live.iap_check"

    void fillFromRecord(const QString &key, const fnd::Value &d);

private:
    static void installRow();
};
