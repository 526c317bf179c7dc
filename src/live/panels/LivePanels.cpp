#include "LivePanels.h"

#include "Room.h"
#include "ScreenFactory.h"
#include "Value.h"
#include "AudienceViewController.h"
#include "TempChatViewController.h"
#include "VideoDiangeViewController.h"
#include "WaitMicViewController.h"

void LivePanels::registerAll() {
    WaitMicViewController::registerMaker();
    AudienceViewController::registerMaker();
    VideoDiangeViewController::registerMaker();
    TempChatViewController::registerMaker();
}

std::shared_ptr<Room> LivePanels::roomOf(const fnd::Value &setup) {
    auto room = std::make_shared<Room>();
    room->fromDict(setup.dictionaryForKey(QStringLiteral("room")));
    return room;
}
