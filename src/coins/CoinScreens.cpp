#include "CoinScreens.h"

#include "RechargeViewController.h"
#include "ScreenFactory.h"
#include "WDPurchaseManage.h"

void CoinScreens::registerAll() {
    ScreenFactory::purchaseInstance = [] { WDPurchaseManage::purchaseInstance(); };
    ScreenFactory::registerScreen<RechargeViewController>();
}
