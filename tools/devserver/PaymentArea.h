#pragma once
// Coin purchases: store receipts and payment-app orders.
//
// "content.live.iap_send" takes a store receipt ("receipt-data", Base64 of the store's JSON
// receipt), checks its signature with the store key (SV_STORE_KEY, else the "receipt key" of the
// app's store configuration), its product (one of the "content.live.product" fixture's) and its
// transaction id, and answers the id of the check. "content.live.iap_check" ("sid") answers 0
// for the first N polls of a check (SV_DEVSERVER_IAP_PENDING, 2 when unset), then credits the
// product's coins once and answers 1. A receipt sent again while its check is pending answers the
// same check (an app restarted mid-poll); one sent again after its check settled is a replay and
// gets a check that answers 2 and credits nothing. A credited purchase is also a paid order record
// (platform "appStore"), so the records list holds every purchase.
//
// "content.live.trade_pay" makes an order for one of the offered amounts
// ("content.live.trade_get_trade_money" fixture, matched by "total_fee") and answers the signed
// order string the payment app takes. An order record is 1 unpaid, 2 paid, 3 in progress,
// 4 failed or 5 cancelled; "content.live.trade_get_order_status" answers 2 paid, 3 still
// processing (unpaid or in progress) or 1 failed (failed or cancelled). The payment-app stand-in's
// approval reaches "/dev/payapp/notify" (development only: "out_trade_no" and the order's
// "sign"), which marks the order paid and credits its coins once. "trade_get_user_order" pages
// the caller's orders, "trade_get_user_present" the gifts the caller sent.

#include "ApiArea.h"

#include <QHash>

namespace sv::dev {

class PaymentArea : public ApiArea {
public:
    static constexpr int kDefaultPendingPolls = 2;
    static constexpr int kMaxReceiptBytes = 16 * 1024;

    // `fixturesDir` holds the product and offered-amount fixtures.
    PaymentArea(ApiContext &context, const QString &fixturesDir);

    const char *schema() const override;
    void install(const Register &on) override;
    std::optional<DevServer::Reply> answerPath(const DevServer::Request &, qint64 caller) override;

    // The store key: SV_STORE_KEY, else the store configuration's "receipt key".
    static QByteArray storeKey();
    // The signature an order string carries (and the notify route checks).
    static QString orderSign(qint64 orderId);

private:
    DevServer::Reply sendReceipt(const DevServer::Request &r, qint64 me);
    DevServer::Reply checkReceipt(const DevServer::Request &r, qint64 me);
    DevServer::Reply makeOrder(const DevServer::Request &r, qint64 me);
    DevServer::Reply orderStatus(const DevServer::Request &r, qint64 me);
    DevServer::Reply orders(const DevServer::Request &r, qint64 me);
    DevServer::Reply presents(const DevServer::Request &r, qint64 me);
    DevServer::Reply notify(const DevServer::Request &r);
    bool credit(qint64 uid, qint64 coins);
    bool recordPurchase(qint64 uid, const QString &product, qint64 coins);

    ApiContext &c_;
    QHash<QString, qint64> productCoins_;   // product id -> coins
    QHash<QString, qint64> productCents_;   // product id -> price in cents (-1 when it has none)
    QHash<QString, qint64> offerCoins_;     // fee in cents ("600") -> coins
    QHash<QString, QString> giftName_;      // gid -> name, of the gift catalogue
    QHash<QString, qint64> giftPrice_;      // gid -> coins
};

}  // namespace sv::dev
