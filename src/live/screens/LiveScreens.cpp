/*
 * Puts the live area's screens within reach of the shell through one call, registerAll, which
 * keeps no state of its own. Three classes bring a registerMaker of their own, while the others go
 * through the ScreenFactory::registerScreen template, which needs the complete class and so its
 * header here. The call ends by passing on to the coin, gift and panel groups, which register in
 * their own registerAll.
 */
#include "LiveScreens.h"

#include "CoinScreens.h"
#include "ScreenFactory.h"
#include "VideoLivingViewController.h"
#include "LiveRoomViewTypesController.h"
#include "LiveRoomFindViewController.h"
#include "LiveRoomViewController.h"
#include "LivePanels.h"
#include "FamilyViewController.h"
#include "GiftScreens.h"
#include "CropImageViewController.h"
#include "LiveRoomAllowMicUsersViewController.h"
#include "LiveRoomAllowMicSearchUsersViewController.h"
#include "NewManageRoomViewController.h"
#include "ManageRoomViewController.h"
#include "VideoSubmitViewController.h"
#include "FamilyApplyViewController.h"
#include "FamilyMemberViewController.h"

void LiveScreens::registerAll() {
    VideoLivingViewController::registerMaker();
    LiveRoomViewTypesController::registerMaker();
    LiveRoomFindViewController::registerMaker();
    ScreenFactory::registerScreen<LiveRoomViewController>();
    ScreenFactory::registerScreen<FamilyViewController>();
    ScreenFactory::registerScreen<NewManageRoomViewController>();
    ScreenFactory::registerScreen<CropImageViewController>();
    ScreenFactory::registerScreen<LiveRoomAllowMicUsersViewController>();
    ScreenFactory::registerScreen<ManageRoomViewController>();
    ScreenFactory::registerScreen<VideoSubmitViewController>();
    ScreenFactory::registerScreen<LiveRoomAllowMicSearchUsersViewController>();
    ScreenFactory::registerScreen<FamilyApplyViewController>();
    ScreenFactory::registerScreen<FamilyMemberViewController>();
    // A screen belonging to one of these three groups is added in that group's registerAll, not in
    // the list above.
    CoinScreens::registerAll();
    GiftScreens::registerAll();
    LivePanels::registerAll();
}
