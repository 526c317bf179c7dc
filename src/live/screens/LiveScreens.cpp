#include "LiveScreens.h"

#include "ScreenFactory.h"
#include "VideoLivingViewController.h"
#include "LiveRoomViewTypesController.h"
#include "FamilyViewController.h"
#include "NewManageRoomViewController.h"
#include "RechargeViewController.h"

void LiveScreens::registerAll() {
    ScreenFactory::registerScreen(QStringLiteral("VideoLivingViewController"), [](const fnd::Value &) -> KBaseViewController * { return new VideoLivingViewController; });
    ScreenFactory::registerScreen(QStringLiteral("LiveRoomViewTypesController"), [](const fnd::Value &) -> KBaseViewController * { return new LiveRoomViewTypesController; });
    ScreenFactory::registerScreen(QStringLiteral("FamilyViewController"), [](const fnd::Value &) -> KBaseViewController * { return new FamilyViewController; });
    ScreenFactory::registerScreen(QStringLiteral("NewManageRoomViewController"), [](const fnd::Value &) -> KBaseViewController * { return new NewManageRoomViewController; });
    ScreenFactory::registerScreen(QStringLiteral("RechargeViewController"), [](const fnd::Value &) -> KBaseViewController * { return new RechargeViewController; });
}
