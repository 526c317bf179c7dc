#include "CoinScreens.h"

#include "RechargeViewController.h"
#include "ScreenFactory.h"
#include "rechargeHistoryJailbreakViewController.h"
#include "WDPurchaseManage.h"

void CoinScreens::registerAll() {
    ScreenFactory::purchaseInstance = [] { WDPurchaseManage::purchaseInstance(); };
    ScreenFactory::registerScreen<RechargeViewController>();
    ScreenFactory::registerScreen<rechargeHistoryJailbreakViewController>();
}
