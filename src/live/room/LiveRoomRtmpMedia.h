#pragma once
// The room's media over the in-process RTMP client, the live engine on the packet hub (port -2)
// and the hub-backed capture view.
//
// Connections and streams: `connect` starts a fresh RTMP client, one connection to the audio
// base and, when video goes too, a second one to the video base (even an equal one: nginx-rtmp
// gives every stream of a connection the same id, so each stream needs a connection of its own). On each connection's success the
// RTMP thread makes the streams it carries; once created they publish (singing) or play
// (listening). A published stream attaches its hub endpoint when the server reports
// "NetStream.Publish.Start" (audio under key 0, video under 16); a played one when its codec data
// come, only the kind the event names (audio 1, video 17): attaching a pair again rebuilds its
// decoder, and a rebuilt H.264 decoder has lost the parameter sets of the stream's header.
//
// Threads: the connection and stream handlers run on the RTMP thread and read the plan's names
// under a lock, the mode and connection status as atomics, the streams through atomic fields.
// Teardown closes the streams, then the connections, stops the client (its thread ends), and only
// then frees streams before the connections they point at. The capture view's threads ask the
// engine's clock; the view is stopped and let go of before the engine goes.

#include "LiveCaptureViewDelegate.h"
#include "LiveRoomMedia.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class DareVizozu;
class LiveStubCaptureView;
class PlayerProtocol;
class Variant;
namespace app_rtmpclient {
class NetConnection;
class NetStream;
}

class LiveRoomRtmpMedia : public LiveRoomMedia, public LiveCaptureViewDelegate {
public:
    LiveRoomRtmpMedia();
    ~LiveRoomRtmpMedia() override;

    void startEngine(int port, int mode) override;
    void setEngineMode(int port, int mode) override;
    void stopEngine() override;
    void connect(const LiveMediaPlan &plan) override;
    void shutDown(int level) override;
    bool isConnected(bool backup) const override;
    void attachSong(const std::shared_ptr<Song> &song) override;
    void startCamera(int mode, bool front, int width, int height, int fps) override;
    void stopCamera() override;
    ui::View *videoView() override;
    void setImageSend(const QString &host, int port, const QString &roomText) override;
    bool createVideoStream() override;
    void closeVideoStream() override;
    void setVolume(int bus, float volume) override;
    void setBassLevel(float level) override;
    void enableEffect(bool on) override;
    void setEffectParam(const SingingSettings::ReverbPreset &preset) override;
    double currentTime() const override;

    // The audio clock of the capture view: the engine's absolute time while singing, its
    // playing time while listening.
    bool isAudioOn() override { return true; }
    double audioTimestamp() override;

    DareVizozu *engine() const { return engine_.get(); }
    LiveStubCaptureView *captureView() const;
    // What the RTMP thread has done so far (counts of the events handled), for tests and logs.
    int publishStarts() const { return publishStarts_.load(); }
    // Publishes the server refused ("NetStream.Publish.BadName" for a stream somebody else
    // publishes, ...): the connection carrying it no longer counts as standing for the turn.
    int publishRefusals() const { return publishRefusals_.load(); }
    int codecAttaches() const { return codecAttaches_.load(); }
    int videoClosings() const { return videoClosings_.load(); }
    // The room's connects (each one a fresh client and fresh connections).
    int connects() const { return connects_.load(); }
    // How often the engine was told to start.
    int engineStarts() const { return engineStarts_.load(); }

    // Makes every room's media one of these (the app's start-up).
    static void install();
    // How long stopEngine waits for the engine to stop before it goes on.
    static constexpr int kStopWaitMs = 2000;

private:
    static void onConnectionStatus(app_rtmpclient::NetConnection *connection, Variant &event);
    static void onStreamStatus(app_rtmpclient::NetStream *stream, Variant &event);
    static void onStreamCreate(app_rtmpclient::NetStream *stream, Variant &event);
    static void onCodecData(app_rtmpclient::NetStream *stream, Variant &event);
    static void ignore(app_rtmpclient::NetStream *, Variant &) {}
    void openStream(app_rtmpclient::NetConnection *connection, bool video);
    void openStreamLocked(app_rtmpclient::NetConnection *connection, bool video, bool runNow);
    void freeRtmp();
    // Gives a fresh engine the tone set so far.
    void applyTone();

    // The singer's tone as last set (bass 0.2 and no effect until told otherwise).
    struct Tone {
        float volume[2] = {1.0f, 1.0f};
        float bass = 0.2f;
        bool effectOn = false;
        bool hasPreset = false;
        SingingSettings::ReverbPreset preset{};
    } tone_;

    std::unique_ptr<DareVizozu> engine_;
    QObject statusObserver_;   // the registration for the engine's "status"
    std::atomic<PlayerProtocol *> clock_{nullptr};   // the engine's player, for the view's threads
    QPointer<LiveStubCaptureView> view_;
    std::shared_ptr<Song> song_;

    std::atomic<app_rtmpclient::NetConnection *> connection_{nullptr}, backup_{nullptr};
    std::atomic<app_rtmpclient::NetStream *> stream_{nullptr}, streamVideo_{nullptr};
    std::atomic<int> mode_{1};
    std::atomic<int> connectionStatus_{0};
    std::atomic<int> publishStarts_{0}, codecAttaches_{0}, videoClosings_{0}, connects_{0}, engineStarts_{0}, publishRefusals_{0};
    // This connect's audio and video publishes the server refused.
    std::atomic<bool> audioRefused_{false}, videoRefused_{false};
    mutable std::mutex planLock_;   // plan_
    std::mutex streamLock_;         // making a stream: the RTMP thread's connect and the video switch
    LiveMediaPlan plan_;
};
