#pragma once
// One Alipay coin order: asks the signed order string, then the order's outcome.

#include "RequestObj.h"

class AlixPayOrderSonvela : public RequestObj {
    Q_OBJECT
public:
    explicit AlixPayOrderSonvela(QObject *parent = nullptr);

    QString subject, body, total_fee, order, payId, uid, pay_platform, balance, amount, text, payPlatform;
    double time = 0;
    int status = 0;   // 1 failed, 2 paid, 3 still being processed

    void getAlixPayOrder();          // "content.live.trade_pay"
    void checkAlixPayOrderStatus();  // "content.live.trade_get_order_status"

    // An order reply: "error" "0" is no error; any other "error" fails. Returns false then.
    bool fillFromReply(const QString &key, const fnd::Value &d);
    // One order record (the order list's elements, "listEdit").
    void fillFromRecord(const QString &key, const fnd::Value &d);

private:
    static void installRow();
};
