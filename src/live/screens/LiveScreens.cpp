#include "LiveScreens.h"

#include "CoinScreens.h"
#include "ScreenFactory.h"
#include "VideoLivingViewController.h"
#include "LiveRoomViewTypesController.h"
#include "LiveRoomFindViewController.h"
#include "LiveRoomViewController.h"
#include "FamilyViewController.h"
#include "CropImageViewController.h"
#include "LiveRoomAllowMicUsersViewController.h"
#include "NewManageRoomViewController.h"

void LiveScreens::registerAll() {
    ScreenFactory::registerScreen<VideoLivingViewController>();
    LiveRoomViewTypesController::registerMaker();
    LiveRoomFindViewController::registerMaker();
    ScreenFactory::registerScreen<LiveRoomViewController>();
    ScreenFactory::registerScreen<FamilyViewController>();
    ScreenFactory::registerScreen<NewManageRoomViewController>();
    ScreenFactory::registerScreen<CropImageViewController>();
    ScreenFactory::registerScreen<LiveRoomAllowMicUsersViewController>();
    CoinScreens::registerAll();
}
