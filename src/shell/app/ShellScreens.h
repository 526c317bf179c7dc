#pragma once
// Registers the shell's own screens and the stand-ins of the other areas with ScreenFactory.

class QString;

class ShellScreens {
public:
    ShellScreens() = delete;
    static void registerAll();
    // Shows a new screen of a registered class in the selected tab, in place of whatever was
    // pushed there: the tab goes back to its first screen and pushes it. `request` is the class's
    // name, optionally followed by a space and the screen's set-up as a JSON object. False when
    // nothing is registered under that name, the set-up is not an object, or no tab shows.
    static bool openRegistered(const QString &request);
};
