#pragma once
// The singing engine facade: the one object a screen creates in order to sing. It sets up the
// audio session for playback with capture, creates one player and turns the host's requests
// (preview, record, commit, redo, cancel, attach a song) into player operations through a
// small control state machine. It forwards volume, effect and equaliser settings, relays
// interruptions and route changes, and names the voice and mix files.
//
// Control states: 0 song attached / cancelled, 1 previewing the accompaniment, 2 recorded,
// 3 previewed or effect applied, 4 committed. A trigger only makes its event pending; the state
// follows when the player confirms with a status change (on the engine's control queue).
//
// Notifications (default centre): "notif_audio_interrupt" with user info {"state": 1 began,
// 0 ended}; "Msg_Headphone_Plugged" with the user info true when the route is headphones;
// "DareVizozuObjectPlaybackStateDidChangeNotification" (object: the engine) when the old output
// device went away.

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Effect;
class EngineSession;
class EngineSong;
class PlayerProtocol;
namespace fnd {
class Observable;
}

class DareVizozu : public QObject {
public:
    static constexpr int kStates = 5;
    static constexpr int kEvents = 8;

    // initWithSession:version:tcpPort:mode:. tcpPort -1 gives the file player; any value other
    // than -1 and -2 the player over a local TCP PCM peer on that port (bound to 127.0.0.1); -2 the
    // live room's player over the packet hub.
    DareVizozu(std::shared_ptr<EngineSession> session, float version, int tcpPort, int mode);
    // With a player of the caller's (tests and special hosts).
    DareVizozu(std::shared_ptr<EngineSession> session, float version, std::unique_ptr<PlayerProtocol> player, int mode);
    ~DareVizozu() override;

    void setupAudioSession();
    void installListeners();
    void setTcpPort(int port, int mode);

    // Control.
    void attachSong(std::shared_ptr<EngineSong> song);
    void preview();
    void record();
    void redo();
    void commit();
    void cancel();
    void pause();
    void resume();
    void stop();
    void triggerEvent(int event);
    int nextAction(int event) const;
    void doAction(int action);
    void stateSwitch(int event);

    // Settings forwarded to the player (bus 1 is the voice).
    void setVolume(int bus, float volume);
    float getVolume(int bus) const;
    void selectEffect(int index);
    void soundEffect(int ignored);
    void setEffectParam(float roomsize, float wet, float dry, float mode, float width, float damp);
    void enableEffect(bool enable);
    void setEQParam(int band, float gain);
    void setBassLevel(float level);

    // Queries.
    int status() const { return status_.load(); }
    int pendingEvent() const { return pendingEvent_.load(); }
    bool isPlaying() const { return playing_.load(); }
    bool isPaused() const { return paused_.load(); }
    PlayerProtocol *playerDelegate() const { return player_.get(); }
    fnd::Observable *getObserver() const;
    std::shared_ptr<EngineSong> mixer() const;
    std::shared_ptr<EngineSong> song() const;
    std::shared_ptr<EngineSong> recorder() const;
    int mode() const { return mode_; }
    float version() const { return version_; }
    double graphSampleRate() const { return graphSampleRate_; }
    double duration() const;
    const std::vector<std::string> &effectNameArray() const { return effectNames_; }
    std::shared_ptr<Effect> effect() const { return effect_; }
    static float durationOfSong(const EngineSong &song);

    // The route kind of the session's current route: 0 speaker, receiver or none; 1 headphones
    // or headset; 3 USB; 2 anything else.
    int audioRouteKind() const;
    static int routeKindForName(const std::string &route);

    // The transition table: the destination state (-1 no change) and the action names.
    static int transition(int state, int event);
    static const char *actionName(int action);

private:
    void init(std::shared_ptr<EngineSession> session, float version, int mode);
    void onPlayerStatus();
    void handleInterruption(int type);
    void handleRouteChange(int reason);
    void changeHeadphoneRoute(bool headphone);
    std::string urlFor(int type, const std::string &file) const;

    std::unique_ptr<PlayerProtocol> player_;
    std::shared_ptr<EngineSession> session_;
    std::shared_ptr<EngineSong> song_, recorder_, mixer_;
    std::atomic<int> status_{0};
    std::atomic<int> pendingEvent_{-1};
    // Whether the pending event's action is under way: only then can a status change of the
    // player be its answer. One that arrives while the event is still being turned into an action
    // is an earlier change of the player and leaves the event pending.
    std::atomic<bool> eventInAction_{false};
    std::atomic<bool> playing_{false};
    double graphSampleRate_ = 44100;
    std::vector<std::string> effectNames_;
    std::shared_ptr<Effect> effect_;
    std::atomic<bool> paused_{false};
    int mode_ = -1;
    float version_ = 0;
    int routeToken_ = 0, interruptionToken_ = 0;
    mutable std::mutex songLock_;   // song_, recorder_, mixer_
};
