#pragma once
// Registers this area's screens with the shell's screen factory.

class LiveScreens {
public:
    LiveScreens() = delete;
    static void registerAll();
};
