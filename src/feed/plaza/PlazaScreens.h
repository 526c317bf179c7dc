#pragma once
// Registers the plaza's screens with the screen factory.

class PlazaScreens {
public:
    PlazaScreens() = delete;
    static void registerAll();
};
