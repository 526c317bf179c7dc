#include "CoinScreens.h"

#include "ScreenFactory.h"
#include "WDPurchaseManage.h"

void CoinScreens::registerAll() {
    ScreenFactory::purchaseInstance = [] { WDPurchaseManage::purchaseInstance(); };
}
