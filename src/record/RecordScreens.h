#pragma once
// Registers this area's screens with the shell's screen factory.

class RecordScreens {
public:
    RecordScreens() = delete;
    static void registerAll();
};
