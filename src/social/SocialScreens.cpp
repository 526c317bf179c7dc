#include "SocialScreens.h"

#include "ScreenFactory.h"
#include "FindFriendViewController.h"
#include "MyZoneViewController.h"
#include "NewChatViewController.h"
#include "UserDetailViewController.h"
#include "PersonTableViewController.h"
#include "UserTotalRankingViewController.h"

void SocialScreens::registerAll() {
    ScreenFactory::registerScreen<FindFriendViewController>();
    ScreenFactory::registerScreen<MyZoneViewController>();
    ScreenFactory::registerScreen<NewChatViewController>();
    ScreenFactory::registerScreen<UserDetailViewController>();
    ScreenFactory::registerScreen<PersonTableViewController>();
    ScreenFactory::registerScreen<UserTotalRankingViewController>();
}
