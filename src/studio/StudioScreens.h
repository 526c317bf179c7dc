#pragma once
// Registers this area's screens with the shell's screen factory.

class StudioScreens {
public:
    StudioScreens() = delete;
    static void registerAll();
};
