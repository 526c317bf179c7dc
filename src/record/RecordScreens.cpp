#include "RecordScreens.h"

#include "ScreenFactory.h"
#include "RecordRoomViewControllerV5.h"
#include "InviteSongViewController.h"
#include "IpodMusicViewController.h"

void RecordScreens::registerAll() {
    ScreenFactory::registerScreen(QStringLiteral("RecordRoomViewControllerV5"), [](const fnd::Value &) -> KBaseViewController * { return new RecordRoomViewControllerV5; });
    ScreenFactory::registerScreen(QStringLiteral("InviteSongViewController"), [](const fnd::Value &) -> KBaseViewController * { return new InviteSongViewController; });
    ScreenFactory::registerScreen(QStringLiteral("IpodMusicViewController"), [](const fnd::Value &) -> KBaseViewController * { return new IpodMusicViewController; });
}
