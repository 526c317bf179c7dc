#pragma once
// What the store's payment queue tells its observers (on the main thread).

#include "PaymentTransaction.h"

#include <QList>

class PaymentQueue;

class PaymentTransactionObserver {
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void updatedTransactions(PaymentQueue *queue, const QList<PaymentTransaction> &transactions) = 0;
    virtual void restoreCompletedTransactionsFinished(PaymentQueue *) {}
    virtual void restoreCompletedTransactionsFailedWithError(PaymentQueue *, int /*code*/, const QString & /*description*/) {}
};
