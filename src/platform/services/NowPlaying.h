#pragma once
// Now-playing information and remote-control events. While the app receives remote-control
// events it is an MPRIS player on the session bus (MprisService): the desktop's media keys arrive
// as events and the desktop shows the info. Without a bus the info is only kept here, and events
// come from the command line or tests.
// Keys: "title", "albumTitle", "artist", "artwork" (image data or a web address), and optionally
// "playbackRate" (0 shows as paused).

#include "Value.h"

#include <functional>

class NowPlaying {
public:
    NowPlaying() = delete;

    enum Subtype { kPlay = 100, kPause = 101, kStop = 102, kTogglePlayPause = 103, kNextTrack = 104, kPreviousTrack = 105 };

    static void setNowPlayingInfo(const fnd::Value &info);   // Null clears
    static fnd::Value nowPlayingInfo();
    static int changeCount();

    using RemoteHandler = std::function<void(int type, int subtype)>;
    static void beginReceivingRemoteControlEvents(RemoteHandler handler);
    static void endReceivingRemoteControlEvents();
    static bool isReceiving();
    // Type 2 is a remote-control event.
    static void sendRemoteControlEvent(int subtype, int type = 2);
    static void reset();
};
