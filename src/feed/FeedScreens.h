#pragma once
// Registers this area's screens with the shell's screen factory.

class FeedScreens {
public:
    FeedScreens() = delete;
    static void registerAll();
};
