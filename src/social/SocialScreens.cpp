#include "SocialScreens.h"

#include "ScreenFactory.h"
#include "FindFriendViewController.h"
#include "MyZoneViewController.h"
#include "UserDetailViewController.h"
#include "PersonTableViewController.h"
#include "UserTotalRankingViewController.h"

void SocialScreens::registerAll() {
    ScreenFactory::registerScreen(QStringLiteral("FindFriendViewController"), [](const fnd::Value &) -> KBaseViewController * { return new FindFriendViewController; });
    ScreenFactory::registerScreen(QStringLiteral("MyZoneViewController"), [](const fnd::Value &) -> KBaseViewController * { return new MyZoneViewController; });
    ScreenFactory::registerScreen(QStringLiteral("UserDetailViewController"), [](const fnd::Value &) -> KBaseViewController * { return new UserDetailViewController; });
    ScreenFactory::registerScreen(QStringLiteral("PersonTableViewController"), [](const fnd::Value &) -> KBaseViewController * { return new PersonTableViewController; });
    ScreenFactory::registerScreen(QStringLiteral("UserTotalRankingViewController"), [](const fnd::Value &) -> KBaseViewController * { return new UserTotalRankingViewController; });
}
