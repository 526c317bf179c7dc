#include "RecordScreens.h"

#include "ScreenFactory.h"
#include "CameraVideoPath.h"
#include "RecordRoomViewControllerV5.h"
#include "UploadSongProgressViewController.h"
#include "InviteSongViewController.h"
#include "IpodMusicViewController.h"

void RecordScreens::registerAll() {
    ScreenFactory::registerScreen<RecordRoomViewControllerV5>();
    CameraVideoPath::install();   // video mode films through the filter camera
    ScreenFactory::registerScreen<UploadSongProgressViewController>();
    ScreenFactory::registerScreen<InviteSongViewController>();
    ScreenFactory::registerScreen<IpodMusicViewController>();
}
