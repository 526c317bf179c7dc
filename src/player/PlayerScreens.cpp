#include "PlayerScreens.h"

#include "ScreenFactory.h"
#include "WeiboDetailViewControllerV3.h"

void PlayerScreens::registerAll() {
    ScreenFactory::registerScreen(QStringLiteral("WeiboDetailViewControllerV3"), [](const fnd::Value &) -> KBaseViewController * { return new WeiboDetailViewControllerV3; });
}
