#pragma once
// Registers this area's screens with the shell's screen factory.

class SocialScreens {
public:
    SocialScreens() = delete;
    static void registerAll();
};
