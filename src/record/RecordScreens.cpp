#include "RecordScreens.h"

#include "ScreenFactory.h"
#include "RecordRoomViewControllerV5.h"
#include "UploadSongProgressViewController.h"
#include "InviteSongViewController.h"
#include "IpodMusicViewController.h"

void RecordScreens::registerAll() {
    ScreenFactory::registerScreen<RecordRoomViewControllerV5>();
    ScreenFactory::registerScreen<UploadSongProgressViewController>();
    ScreenFactory::registerScreen<InviteSongViewController>();
    ScreenFactory::registerScreen<IpodMusicViewController>();
}
