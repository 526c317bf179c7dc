#pragma once
// Registers the room panels with the shell's screen factory (the room opens them by name).

#include <memory>

class KBaseViewController;
class LiveUser;
class Room;
namespace fnd {
class Value;
}
namespace ui {
class Image;
}

class LivePanels {
public:
    LivePanels() = delete;
    static void registerAll();
    // The room a panel's set-up names ({"room": the room's dictionary}).
    static std::shared_ptr<Room> roomOf(const fnd::Value &setup);

    // The live share screen's two kinds: the room's ranking and one's own match result.
    enum ShareType { ShareRanking = 0, ShareMatch = 1 };
    // Pushes the live share screen from `host` with the picture (its property "shareImage"), the
    // room and the singer whose place the post names: the scored one of a match result, the
    // ranked user himself for the ranking ({"shareType", "room", "liveuser"}).
    static KBaseViewController *pushShare(KBaseViewController *host, ShareType type, const ui::Image &picture,
                                          const std::shared_ptr<Room> &room, const std::shared_ptr<LiveUser> &user);
};
