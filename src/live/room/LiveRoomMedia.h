#pragma once
// The room's media seam: the live engine (the singer's mix, the listener's player) and the RTMP
// side (connections, streams and their packet-hub keys). The room screen decides what to connect
// (a LiveMediaPlan) and when; an implementation carries it out. The room makes its media through
// `make`, so tests run the room with a recording stand-in and the app with the RTMP one.
// Main thread; an implementation hands its own threads' events back to the main queue.

#include "LiveMediaPlan.h"
#include "SingingSettings.h"

#include <functional>
#include <memory>
#include <mutex>

class Song;
namespace ui {
class View;
}

class LiveRoomMedia {
public:
    virtual ~LiveRoomMedia() = default;

    // The engine made (once) or switched to `mode` (0 singing, 1 listening) on `port`, then started;
    // an engine already running in that mode goes on as it is.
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
    // Whether the audio connection (or the backup video connection) stands and carries its
    // stream: one whose publish the server refused does not, so the room's watchdog ends a turn
    // that reaches nobody and the singer is told.
    virtual bool isConnected(bool backup) const = 0;

    // The singer's accompaniment for the next start of the engine (null: none).
    virtual void attachSong(const std::shared_ptr<Song> &) {}
    // The camera (mode 0) or the singer's pictures (mode 1) at this size and rate; `front` picks
    // the camera. Stopped by `stopCamera` and by shutDown levels 1 to 3.
    virtual void startCamera(int, bool, int, int, int) {}
    virtual void stopCamera() {}
    // The view that shows the camera or the singer's pictures (null when the media has none).
    virtual ui::View *videoView() { return nullptr; }
    // Where the camera's pictures also go as stills, and the room text sent with them.
    virtual void setImageSend(const QString &, int, const QString &) {}

    // A listener's video switch. `createVideoStream` plays the singer's video on the connection
    // that stands (re-attaching a closed stream); false when there is none and the room must
    // connect again. `closeVideoStream` stops playing it (the audio goes on).
    virtual bool createVideoStream() { return false; }
    virtual void closeVideoStream() {}

    // The singer's tone, kept for the engine: an engine made later (a reconnection makes a new
    // one) starts with the last values set here. Bus 0 is the accompaniment, 1 the voice.
    virtual void setVolume(int, float) {}
    virtual void setBassLevel(float) {}
    virtual void enableEffect(bool) {}
    virtual void setEffectParam(const SingingSettings::ReverbPreset &) {}
    // The engine player's position in seconds (0 without an engine).
    virtual double currentTime() const { return 0; }

    // What the media tells the room, always on the main thread: the engine's status ("status" of
    // its observer: 2 recording, 3 stopped, ...) and that the played video stream was created.
    struct Events {
        std::function<void(int status)> engineStatus;
        std::function<void()> videoStreamCreated;
    };
    void setEvents(Events events);

    // Makes the room's media; never null.
    static std::unique_ptr<LiveRoomMedia> make();
    static void setMaker(std::function<std::unique_ptr<LiveRoomMedia>()> maker);

protected:
    // From any thread: queued for the main thread, dropped when the media is gone by then.
    void postEngineStatus(int status);
    void postVideoStreamCreated();

private:
    std::shared_ptr<const Events> events() const;
    mutable std::mutex eventsLock_;
    std::shared_ptr<const Events> events_ = std::make_shared<const Events>();
    // Alive while the media is: a queued event checks it before it runs.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
