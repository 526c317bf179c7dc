#pragma once
// Registers this area's screens with the shell's screen factory and answers the shell's hooks
// about play lists and downloads.

class PlayerScreens {
public:
    PlayerScreens() = delete;
    static void registerAll();
    // A remote-control command for the shared player: 0 toggle play and pause, 1 next, 2 previous.
    static void remoteCommand(int command);
};
