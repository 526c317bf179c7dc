#pragma once
// Registers the room panels with the shell's screen factory (the room opens them by name).

#include <memory>

class Room;
namespace fnd {
class Value;
}

class LivePanels {
public:
    LivePanels() = delete;
    static void registerAll();
    // The room a panel's set-up names ({"room": the room's dictionary}).
    static std::shared_ptr<Room> roomOf(const fnd::Value &setup);
};
