#include "RecordScreens.h"

#include "CameraVideoPath.h"
#include "UploadSongProgressViewController.h"
#include "InviteSongViewController.h"
#include "IpodMusicViewController.h"
#include "RecordRoomViewController.h"
#include "RecordRoomViewControllerV5.h"
#include "ScreenFactory.h"

void RecordScreens::registerAll() {
    ScreenFactory::registerScreen<RecordRoomViewControllerV5>();
    ScreenFactory::registerScreen(QStringLiteral("InviteSongViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new InviteSongViewController;
        const QString url = setup.QVMStringForKey("url");
        if (!url.isEmpty()) {
            const QStringList params = setup.stringArrayForKey(QStringLiteral("appendParams"));
            if (setup.QVMStringForKey("list") == QLatin1String("simplePageList"))
                screen->createSimplePageList(url, params);
            else
                screen->createSimpleTimelineList(url, params);
        }
        return screen;
    });
    CameraVideoPath::install();   // video mode films through the filter camera
    ScreenFactory::registerScreen<UploadSongProgressViewController>();
    ScreenFactory::registerScreen<IpodMusicViewController>();
    ScreenFactory::registerScreen<RecordRoomViewController>();
}
