#pragma once
// Registers this area's screens with the shell's screen factory.

class AccountScreens {
public:
    AccountScreens() = delete;
    static void registerAll();
};
