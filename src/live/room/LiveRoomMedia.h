#pragma once
// The room's media seam: the live engine (the singer's mix, the listener's player) and the RTMP
// side (connections, streams and their packet-hub keys). The room screen decides what to connect
// (a LiveMediaPlan) and when; an implementation carries it out. The room makes its media through
// `make`, so tests run the room with a recording stand-in and the app with the RTMP one.
// Main thread; an implementation hands its own threads' events back to the main queue.

#include "LiveMediaPlan.h"

#include <functional>
#include <memory>

class Song;
namespace ui {
class View;
}

class LiveRoomMedia {
public:
    virtual ~LiveRoomMedia() = default;

    // The engine made (once) or switched to `mode` (0 singing, 1 listening) on `port`, then started.
    virtual void startEngine(int port, int mode) = 0;
    virtual void setEngineMode(int port, int mode) = 0;
    // Stops the engine, waiting a bounded time (about 2 s) for it to report stopped.
    virtual void stopEngine() = 0;
    // Starts a fresh RTMP client and connects what the plan names; streams play (mode 1) or
    // publish (mode 0) once their connection stands.
    virtual void connect(const LiveMediaPlan &plan) = 0;
    // Closes streams, then connections, then stops the RTMP client (levels as the room's
    // shutDownRTMP: 0 RTMP only, 1 also the camera, 2 back to listening, 3 everything).
    virtual void shutDown(int level) = 0;
    // Whether the audio connection (or the backup video connection) stands.
    virtual bool isConnected(bool backup) const = 0;

    // The singer's accompaniment for the next start of the engine (null: none).
    virtual void attachSong(const std::shared_ptr<Song> &) {}
    // The camera (mode 0) or the singer's pictures (mode 1) at this size and rate; `front` picks
    // the camera. Stopped by `stopCamera` and by shutDown levels 1 to 3.
    virtual void startCamera(int, bool, int, int, int) {}
    virtual void stopCamera() {}
    // The view that shows the camera or the singer's pictures (null when the media has none).
    virtual ui::View *videoView() { return nullptr; }

    // Makes the room's media; never null.
    static std::unique_ptr<LiveRoomMedia> make();
    static void setMaker(std::function<std::unique_ptr<LiveRoomMedia>()> maker);
};
