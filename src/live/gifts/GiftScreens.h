#pragma once
// Registers the gift screens with the shell's screen factory.

class GiftScreens {
public:
    GiftScreens() = delete;
    static void registerAll();
};
