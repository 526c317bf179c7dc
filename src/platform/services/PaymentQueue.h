#pragma once
// PaymentQueue: the store stand-in's payment queue. A payment added to it is "purchasing" and is
// then answered by the store's policy: approved (purchased, with a receipt), declined (failed),
// or left for a test to settle with complete(). Observers hear every change on the main thread.
// A transaction stays in the queue until finishTransaction, across runs too: a settled but
// unfinished one is kept in Library/Store/transactions.json and offered again to the first
// observer of the next run. The desktop has no store account, so
// runs decline payments unless configured otherwise ("SV_STORE_POLICY" in the environment:
// "approve", "decline" or "manual").
//
// The store's products come from the bundle's "store_config.json" ("products": identifier,
// title, description, price) unless a test sets its own. A receipt is a JSON object
// {"purchase-info": Base64 of {"transaction-id", "product-id", "quantity", "purchase-date"},
// "signature": hex HMAC-SHA256 of those bytes}; the key is the setting SV_STORE_KEY, else the
// config file's "receipt key", and the server that checks receipts is given the same value.
// Transaction ids are random ("sv-" and 32 hex digits), so they never repeat across runs.

#include "PaymentTransaction.h"
#include "StoreProduct.h"

#include <QList>
#include <QObject>

class PaymentTransactionObserver;

class PaymentQueue : public QObject {
    Q_OBJECT
public:
    enum Policy { Manual = 0, Approve = 1, Decline = 2 };

    static PaymentQueue *defaultQueue();
    static bool canMakePayments();
    static void setCanMakePayments(bool can);

    void addTransactionObserver(PaymentTransactionObserver *observer);
    void removeTransactionObserver(PaymentTransactionObserver *observer);
    // Answers the new transaction's identifier.
    QString addPayment(const QString &productIdentifier, int quantity = 1);
    void restoreCompletedTransactions();
    void finishTransaction(const QString &transactionIdentifier);
    QList<PaymentTransaction> transactions() const { return transactions_; }

    // ---- the store's side (runs and tests) ----
    static void setPolicy(Policy policy);
    static Policy policy();
    static void setCatalogue(const QList<StoreProduct> &products);
    static QList<StoreProduct> catalogue();
    // The key receipts are signed with (empty when none is configured: receipts go unsigned).
    static QByteArray receiptKey();
    // The receipt the store hands over for a purchased transaction.
    static QByteArray makeReceipt(const PaymentTransaction &t);
    // Settles a purchasing transaction: Purchased (a receipt is made up) or Failed with the code.
    bool complete(const QString &transactionIdentifier, int state, int errorCode = 0);
    // Tests: drops the queue object (as a new run would); the kept transactions go too unless
    // `keepStore`.
    static void resetForTests(bool keepStore = false);

private:
    PaymentQueue();
    void notify(const QList<PaymentTransaction> &changed);
    void save() const;
    void load();
    static QString storePath();

    QList<PaymentTransaction> transactions_;
    QList<PaymentTransactionObserver *> observers_;
    QList<PaymentTransaction> finishedPurchases_;   // what a restore brings back
    bool offeredAgain_ = false;   // the kept transactions went to an observer
};
