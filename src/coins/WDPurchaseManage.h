#pragma once
// WDPurchaseManage: the front of the one purchase object of the process, made on first use and
// kept until exit.

#include <QString>

class WDPurchase;
class WDPurchaseDelegate;
struct StoreProduct;

class WDPurchaseManage {
public:
    WDPurchaseManage() = delete;

    static WDPurchase *purchaseInstance();
    static void setPurchaseDelegate(WDPurchaseDelegate *delegate);
    static bool requestProduct(const QString &identifier);
    static bool purchaseProduct(const StoreProduct *product);
    static bool restorePurchase();

    // Tests: drops the purchase object (the next use makes a new one, as a new run would).
    static void resetForTests();
};
