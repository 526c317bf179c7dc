#pragma once
// Now-playing information and remote-control events. The desktop's media keys would arrive over
// MPRIS on the session bus; this build has no D-Bus module, so the information is kept here (for
// whoever shows it) and remote-control events are injected by the command line or tests.
// Event subtypes: 100 play, 101 pause, 102 stop, 103 toggle, 104 next, 105 previous.

#include "Value.h"

#include <functional>

class NowPlaying {
public:
    NowPlaying() = delete;

    // Keys: "title", "albumTitle", "artist", "artwork" (image data or a name).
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
