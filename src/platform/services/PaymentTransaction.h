#pragma once
// One payment of the store stand-in: the product, its state and, once purchased, its receipt.

#include <QByteArray>
#include <QString>

struct PaymentTransaction {
    enum State { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3 };
    QString transactionIdentifier;
    QString productIdentifier;
    int quantity = 1;
    int transactionState = Purchasing;
    QByteArray transactionReceipt;   // Purchased and Restored only
    int errorCode = 0;               // Failed only: 2 means the user cancelled
    QString errorDescription;
};
