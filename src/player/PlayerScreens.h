#pragma once
// Registers this area's screens with the shell's screen factory and answers the shell's hooks
// about play lists and downloads.

class PlayerScreens {
public:
    PlayerScreens() = delete;
    static void registerAll();
    // Once after the launch, on the main thread: starts reading the player page's pictures on the
    // preload worker and makes the shared player, so the first open of a work draws at once.
    // Opening the player before the pictures are read stays correct (each is taken when read).
    static void warmUp();
    // A remote-control command for the shared player: 0 toggle play and pause, 1 next, 2 previous.
    static void remoteCommand(int command);
};
