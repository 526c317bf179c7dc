/*
 * Gives the shell's screen factory a way to make this area's screens. Some register by type alone;
 * two register a maker that reads the opener's setup dictionary and returns a screen already fed
 * from it. The same call installs the camera path for video mode.
 */
#include "RecordScreens.h"

#include "CameraVideoPath.h"
#include "UploadSongProgressViewController.h"
#include "InviteSongViewController.h"
#include "IpodMusicViewController.h"
#include "ModelFactory.h"
#include "RecordRoomViewController.h"
#include "RecordRoomViewControllerV5.h"
#include "ScreenFactory.h"
#include "Song.h"

void RecordScreens::registerAll() {
    ScreenFactory::registerScreen<RecordRoomViewControllerV5>();
    ScreenFactory::registerScreen(QStringLiteral("InviteSongViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new InviteSongViewController;
        const QString url = setup.QVMStringForKey("url");
        // Without a url the bare screen is returned and no list is made. With one,
        // "simplePageList" picks the page list, and a missing or different "list" the timeline.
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
    // The older record room sings the song its opener gives ("song": the song's dictionary with
    // its local file as "fileURL").
    ScreenFactory::registerScreen(QStringLiteral("RecordRoomViewController"), [](const fnd::Value &setup) -> KBaseViewController * {
        auto *screen = new RecordRoomViewController;
        const fnd::Value s = setup.value("song");
        if (s.isDictionary()) {
            auto song = ModelFactory::make<Song>();
            song->fromDict(s);
            const QString file = s.QVMStringForKey("fileURL");
            if (!file.isEmpty())
                song->setFileURL(file.startsWith(QLatin1String("file:")) ? QUrl(file) : QUrl::fromLocalFile(file));
            screen->setSong(song);
        }
        return screen;
    });
}
