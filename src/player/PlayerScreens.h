#pragma once
// Registers this area's screens with the shell's screen factory.

class PlayerScreens {
public:
    PlayerScreens() = delete;
    static void registerAll();
};
