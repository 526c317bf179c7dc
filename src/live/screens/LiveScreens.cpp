#include "LiveScreens.h"

#include "CoinScreens.h"
#include "ScreenFactory.h"
#include "VideoLivingViewController.h"
#include "LiveRoomViewTypesController.h"
#include "FamilyViewController.h"
#include "NewManageRoomViewController.h"

void LiveScreens::registerAll() {
    ScreenFactory::registerScreen<VideoLivingViewController>();
    ScreenFactory::registerScreen<LiveRoomViewTypesController>();
    ScreenFactory::registerScreen<FamilyViewController>();
    ScreenFactory::registerScreen<NewManageRoomViewController>();
    CoinScreens::registerAll();
}
