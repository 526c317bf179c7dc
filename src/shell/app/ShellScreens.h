#pragma once
// Registers the shell's own screens and the stand-ins of the other areas with ScreenFactory.

class ShellScreens {
public:
    ShellScreens() = delete;
    static void registerAll();
};
