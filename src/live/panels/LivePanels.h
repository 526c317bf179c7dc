#pragma once
// Registers the room panels with the shell's screen factory (the room opens them by name).

class LivePanels {
public:
    LivePanels() = delete;
    static void registerAll();
};
