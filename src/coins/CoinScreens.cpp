/*
 * Wires the coin screens into the application: it fills the screen factory and installs the
 * handler that takes the payment app's return URL to the application delegate.
 */
#include "CoinScreens.h"

#include "AlixPay.h"
#include "Application.h"
#include "ApplicationDelegate.h"
#include "GiftViewController.h"
#include "RecharegJailbreakViewController.h"
#include "RechargeListViewController.h"
#include "RechargeViewController.h"
#include "ScreenFactory.h"
#include "rechargeHistoryJailbreakViewController.h"
#include "WDPurchaseManage.h"

void CoinScreens::registerAll() {
    // The lambda delays the call: registering does not itself touch the purchase object.
    ScreenFactory::purchaseInstance = [] { WDPurchaseManage::purchaseInstance(); };
    ScreenFactory::registerScreen<RechargeViewController>();
    ScreenFactory::registerScreen<rechargeHistoryJailbreakViewController>();
    ScreenFactory::registerScreen<RecharegJailbreakViewController>();
    ScreenFactory::registerScreen<RechargeListViewController>();
    GiftViewController::registerMaker();
    // The payment app comes back the way any app opens this one: through the application's
    // URL handling.
    AlixPay::setReturnHandler([](const QUrl &url) {
        // Looked up at each return, not at registration; with no application or delegate the
        // handler answers false.
        ui::Application *app = ui::Application::sharedApplication();
        ui::ApplicationDelegate *delegate = app ? app->delegate() : nullptr;
        return delegate && delegate->openURL(app, url, QStringLiteral("com.alipay.iphoneclient"));
    });
}
