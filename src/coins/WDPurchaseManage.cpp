/*
 * Forwards the static purchase calls to one lazily created WDPurchase, so callers share its queue
 * and its delegate.
 */
#include "WDPurchaseManage.h"

#include "WDPurchase.h"

#include <QPointer>

namespace {
// Turns null by itself when the object is deleted, so after resetForTests() the next
// purchaseInstance() call makes a fresh one.
QPointer<WDPurchase> g_purchase;
}

WDPurchase *WDPurchaseManage::purchaseInstance() {
    if (!g_purchase)
        g_purchase = new WDPurchase;
    return g_purchase;
}

void WDPurchaseManage::setPurchaseDelegate(WDPurchaseDelegate *delegate) { purchaseInstance()->setDelegate(delegate); }
bool WDPurchaseManage::requestProduct(const QString &identifier) { return purchaseInstance()->requestProduct(identifier); }
bool WDPurchaseManage::purchaseProduct(const StoreProduct *product) { return purchaseInstance()->purchaseProduct(product); }
bool WDPurchaseManage::restorePurchase() { return purchaseInstance()->restorePurchase(); }

void WDPurchaseManage::resetForTests() { delete g_purchase.data(); }
