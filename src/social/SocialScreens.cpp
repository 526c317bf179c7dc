/*
 * Fills the screen factory with this area's controllers, so that other code can open them without
 * including their classes. Screens that need nothing from the caller are registered by type alone;
 * those that read a setup value get a name and a function that builds them from it. It has to run
 * before any of these screens is asked for.
 */
#include "SocialScreens.h"

#include "ScreenFactory.h"
#include "FindFriendViewController.h"
#include "FriendsSearchViewController.h"
#include "MyFriendsViewController.h"
#include "MyZoneViewController.h"
#include "PhotoViewController.h"
#include "QNPhotoBrowser.h"
#include "NewChatViewController.h"
#include "UserDetailViewController.h"
#include "PersonTableViewController.h"
#include "UserTotalRankingViewController.h"
#include "RecomViewController.h"
#include "ThirdPlatViewController.h"

void SocialScreens::registerAll() {
    ScreenFactory::registerScreen<FindFriendViewController>();
    ScreenFactory::registerScreen<FriendsSearchViewController>();
    // The setup flag is applied before the screen is handed over. The return type is spelled out
    // because the lambda would otherwise return the derived pointer type.
    ScreenFactory::registerScreen(QStringLiteral("MyZoneViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *zone = new MyZoneViewController;
        zone->setHasNoNotifCenter(setup.boolForKey(QStringLiteral("hasNoNotifCenter")));
        return zone;
    });
    // Built plain, then configured from the setup by the class itself.
    ScreenFactory::registerScreen(QStringLiteral("UserDetailViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *zone = new UserDetailViewController;
        UserDetailViewController::configure(zone, setup);
        return zone;
    });
    // Here the class's own fromSetup() both creates and configures the screen.
    ScreenFactory::registerScreen(QStringLiteral("PhotoViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        return PhotoViewController::fromSetup(setup);
    });
    ScreenFactory::registerScreen(QStringLiteral("QNPhotoBrowser"), [](const fnd::Value &setup) { return QNPhotoBrowser::fromSetup(setup); });
    ScreenFactory::registerScreen<NewChatViewController>();
    ScreenFactory::registerScreen<MyFriendsViewController>();
    ScreenFactory::registerScreen<PersonTableViewController>();
    ScreenFactory::registerScreen<UserTotalRankingViewController>();
    ScreenFactory::registerScreen<ThirdPlatViewController>();
    ScreenFactory::registerScreen<RecomViewController>();
}
