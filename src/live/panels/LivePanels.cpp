/*
 * Puts the makers of the room panels into the screen factory, so that a panel can be created from
 * its name and a set-up dictionary alone. pushShare writes such a dictionary and carries the
 * picture beside it as a property; roomOf turns the "room" entry back into an object on the
 * receiving side.
 */
#include "LivePanels.h"

#include "Image.h"
#include "KBaseViewController.h"
#include "LiveRoomRankViewController.h"
#include "LivingShareViewController.h"
#include "LiveUser.h"
#include "Room.h"
#include "ScreenCommon.h"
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
    LiveRoomRankViewController::registerMaker();
    LivingShareViewController::registerMaker();
}

KBaseViewController *LivePanels::pushShare(KBaseViewController *host, ShareType type, const ui::Image &picture,
                                           const std::shared_ptr<Room> &room, const std::shared_ptr<LiveUser> &user) {
    if (!host)
        return nullptr;
    fnd::Value setup = fnd::Value::dictionary();
    setup.set("shareType", int(type));
    if (room)
        setup.set("room", room->toDict());
    if (user) {
        fnd::Value u = fnd::Value::dictionary();
        u.set("uid", user->uid);
        u.set("name", user->name);
        u.set("rank_str", user->rankStr);
        setup.set("liveuser", u);
    }
    KBaseViewController *share = ScreenFactory::create(QStringLiteral("LivingShareViewController"), setup);
    // The picture is not part of the set-up. It has to be in place before the push, because the
    // share screen reads the property while it builds its view.
    share->setProperty("shareImage", QVariant::fromValue(picture.qimage()));
    common::pushView(host, share);
    return share;
}

// Builds a fresh Room from the dictionary, so the panel does not share the object its opener
// holds.
std::shared_ptr<Room> LivePanels::roomOf(const fnd::Value &setup) {
    auto room = RequestObj::makeShared<Room>();
    room->fromDict(setup.dictionaryForKey(QStringLiteral("room")));
    return room;
}
