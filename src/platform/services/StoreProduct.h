#pragma once
// A product as the store describes it.

#include <QString>

struct StoreProduct {
    QString productIdentifier;
    QString localizedTitle;
    QString localizedDescription;
    double price = 0;
};
