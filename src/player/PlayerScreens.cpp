#include "PlayerScreens.h"

#include "ScreenFactory.h"
#include "WeiboDetailViewControllerV3.h"

void PlayerScreens::registerAll() {
    ScreenFactory::registerScreen<WeiboDetailViewControllerV3>();
}
