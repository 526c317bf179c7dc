#pragma once
// Registers the shell's own screens and the stand-ins of the other areas with ScreenFactory.

class QString;

class ShellScreens {
public:
    ShellScreens() = delete;
    static void registerAll();
    // Shows a new screen of the registered class `className` in the selected tab, in place of
    // whatever was pushed there: the tab goes back to its first screen and pushes it. False when
    // nothing is registered under that name or no tab shows.
    static bool openRegistered(const QString &className);
};
