/*
 * Turns the host's requests into player calls and follows the outcome in a table-driven state
 * machine. A request goes through triggerEvent, which claims the single pending slot, nextAction,
 * which picks an action from the state and event, and doAction, which calls the player. The
 * player's status change then comes back through onPlayerStatus, and stateSwitch moves the state
 * and frees the slot. Songs are shared between threads under songLock_, while the state, the
 * pending event and the play flags are atomics. The audio session must be set up before the player
 * is created, because the player is built with the resulting sample rate.
 */
#include "DareVizozu.h"

#include "AudioFile.h"
#include "AudioProcess.h"
#include "AudioSession.h"
#include "AudioStubProcess.h"
#include "AudioTcpProcess.h"

#include "Effect.h"
#include "EffectParam.h"
#include "EngineLog.h"
#include "EngineSession.h"
#include "EngineSong.h"
#include "NotificationCenter.h"
#include "Observable.h"
#include "PlayerProtocol.h"

#include <map>

namespace {

// Destination states by [state][event]; -1 = no change.
constexpr int kTable[DareVizozu::kStates][DareVizozu::kEvents] = {
    {1, 2, -1, -1, -1, 0, 0, 0},
    {1, 2, -1, -1, -1, 0, 0, 0},
    {2, 2, 3, 1, 4, 0, 0, 0},
    {3, 2, -1, 1, 4, 0, 0, 0},
    {3, 3, 3, 1, 4, 0, 0, 0},
};

// Shifted by one so that action -1 lands on the first name; actionName adds 1 and accepts -1 to 7.
const char *const kActionNames[] = {"noAction",    "actionPlaySong", "actionPlayAll", "actionRecord", "actionEffect",
                                    "actionCommit", "actionRedo",     "actionCancel",  "actionAttachSong"};

}  // namespace

// Events are 0 preview, 1 record, 3 redo, 4 commit, 5 cancel and 6 attach; 2 leads to the effect
// action. For example, preview in state 2 gives 3, while redo in state 0 gives -1. Arguments
// outside the table also give -1, so callers need no check of their own.
int DareVizozu::transition(int state, int event) {
    if (state < 0 || state >= kStates || event < 0 || event >= kEvents) return -1;
    return kTable[state][event];
}

const char *DareVizozu::actionName(int action) {
    if (action < -1 || action > 7) return "unknown";
    return kActionNames[action + 1];
}

// The order of the tests decides names that match more than one: a name with both "Receiver" and
// "Headset" counts as 0. Matching is case-sensitive, and an empty route counts as the speaker.
int DareVizozu::routeKindForName(const std::string &route) {
    auto has = [&](const char *s) { return route.find(s) != std::string::npos; };
    if (route.empty() || has("Receiver") || has("Speaker")) return 0;
    if (has("Headphone") || has("Headset")) return 1;
    if (has("USB")) return 3;
    return 2;
}

int DareVizozu::audioRouteKind() const { return routeKindForName(media::AudioSession::shared().currentRouteName()); }

DareVizozu::DareVizozu(std::shared_ptr<EngineSession> session, float version, int tcpPort, int mode) {
    // Passes -1 as the mode so that the setTcpPort call below sees a change and applies the real
    // one. This also fixes graphSampleRate_, which the player constructors need.
    init(std::move(session), version, -1);
    if (tcpPort == -1) {
        player_ = std::make_unique<AudioProcess>(graphSampleRate_);
    } else if (tcpPort == -2) {
        player_ = std::make_unique<AudioStubProcess>(graphSampleRate_, tcpPort);
    } else {
        player_ = std::make_unique<AudioTcpProcess>(graphSampleRate_, tcpPort);
    }
    player_->setVersion(version);
    setTcpPort(tcpPort, mode);
    player_->getObserver()->addObserver(
        this, QStringLiteral("status"),
        [this](const fnd::KeyChange &c) {
            // The player was registered as the context, so only changes carrying that pointer are
            // taken as its status.
            if (c.context == player_.get()) onPlayerStatus();
        },
        player_.get());
    // Comes last because the listeners use player_ without testing it.
    installListeners();
}

// Takes ownership of the player, which must not be null. Port -1 means that setTcpPort only
// records the mode and does not call setMode on it.
DareVizozu::DareVizozu(std::shared_ptr<EngineSession> session, float version, std::unique_ptr<PlayerProtocol> player,
                       int mode) {
    init(std::move(session), version, -1);
    player_ = std::move(player);
    player_->setVersion(version);
    setTcpPort(-1, mode);
    player_->getObserver()->addObserver(
        this, QStringLiteral("status"),
        [this](const fnd::KeyChange &c) {
            if (c.context == player_.get()) onPlayerStatus();
        },
        player_.get());
    installListeners();
}

void DareVizozu::init(std::shared_ptr<EngineSession> session, float version, int mode) {
    // A null session is replaced by a fresh one, so urlFor can use session_ without a test.
    session_ = session ? std::move(session) : std::make_shared<EngineSession>();
    status_ = 0;
    eventInAction_ = false;
    pendingEvent_ = -1;
    effectNames_ = Effect::getAllEffectNames();
    setupAudioSession();
    version_ = version;
    mode_ = mode;
}

// The callbacks capture this, so they are all removed before the player goes. The player is reset
// by hand because player_ is the first member and would otherwise be destroyed last, after the
// lock and the songs.
DareVizozu::~DareVizozu() {
    engine::engineLog("darevizozu dealloc............");
    auto &s = media::AudioSession::shared();
    if (routeToken_) s.removeListener(routeToken_);
    if (interruptionToken_) s.removeListener(interruptionToken_);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (player_) {
        player_->getObserver()->removeObserver(this, QStringLiteral("status"));
        player_.reset();   // stops on the control queue and waits
    }
}

// A nonzero result is an error and ends the setup early, leaving graphSampleRate_ at 44100. The
// speaker override is applied only when the route is kind 0, so headphones keep their output.
void DareVizozu::setupAudioSession() {
    auto &s = media::AudioSession::shared();
    if (s.setCategory(media::AudioSession::kCategoryPlayAndRecord)) {
        engine::engineLog("Error setting audio session category.");
        return;
    }
    if (audioRouteKind() == 0) s.overrideOutputToSpeaker(true);
    graphSampleRate_ = 44100;
    if (s.setPreferredSampleRate(44100)) {
        engine::engineLog("Error setting preferred hardware sample rate.");
        return;
    }
    if (s.setPreferredIOBufferDuration(0.005)) {
        engine::engineLog("Error setting preferred IO buffer duration.");
        return;
    }
    if (s.setActive(true)) {
        engine::engineLog("Error activating audio session during initial setup.");
        return;
    }
    // The 44100 above is only a preference; the rate in force is read once the session is active,
    // and the player and the effects are created with it.
    graphSampleRate_ = s.currentSampleRate();
}

// The session's listeners go in once the engine is whole (its player exists); the destructor
// removes them first, and removal waits for a listener running on another thread.
void DareVizozu::installListeners() {
    auto &s = media::AudioSession::shared();
    // A token of 0 means not registered, so calling this again adds no second listener. The
    // notification observer gets the same result by being removed before it is added.
    if (!interruptionToken_) interruptionToken_ = s.addInterruptionListener([this](int type) { handleInterruption(type); });
    if (!routeToken_) routeToken_ = s.addRouteChangeListener([this](int reason, const std::string &) { handleRouteChange(reason); });
    fnd::NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("Msg_Headphone_Plugged"));
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("Msg_Headphone_Plugged"),
                                                         [this](const fnd::Notification &n) {
                                                             changeHeadphoneRoute(n.userInfo.toBool());
                                                         });
}

void DareVizozu::setTcpPort(int port, int mode) {
    // The mode alone decides whether anything happens: with an unchanged mode the port is not
    // looked at.
    if (mode == mode_) return;
    const int s = player_->status();
    // The mode may change only while the player is idle, stopped or ended; otherwise the request
    // is logged and dropped, and mode_ keeps its value.
    if (s != PlayerProtocol::kIdle && s != PlayerProtocol::kStopped && s != PlayerProtocol::kEnded) {
        engine::engineLog("Cannot change mode when songstudio is busy, status %d", s);
        return;
    }
    mode_ = mode;
    // Port -1 belongs to the plain file player, for which only mode_ is recorded.
    if (port > 0 || port == -2) player_->setMode(mode, port);
}

// ---- control ----------------------------------------------------------------------------------

void DareVizozu::attachSong(std::shared_ptr<EngineSong> song) {
    {
        // Both songs are set before the trigger because doAction reads them from these members.
        // The lock is released first, since doAction takes it again and the mutex is not
        // recursive.
        std::lock_guard<std::mutex> lock(songLock_);
        song_ = song;
        recorder_ = std::make_shared<EngineSong>(urlFor(3, "record.caf"));
    }
    triggerEvent(6);
    // Attaching does not wait for the player to confirm: the state becomes 0 and the slot is freed
    // at once.
    stateSwitch(6);
}

void DareVizozu::preview() {
    engine::engineLog("DareVizozu play");
    triggerEvent(0);
}
void DareVizozu::record() {
    engine::engineLog("DareVizozu record");
    triggerEvent(1);
}
void DareVizozu::redo() { triggerEvent(3); }
void DareVizozu::commit() { triggerEvent(4); }
void DareVizozu::cancel() { triggerEvent(5); }

// Works as a toggle: a second call while paused resumes. It bypasses the state machine, as do
// resume and stop.
void DareVizozu::pause() {
    if (paused_.load()) player_->resume();
    else player_->pause();
}

void DareVizozu::resume() {
    if (paused_.load()) player_->resume();
}

void DareVizozu::stop() {
    engine::engineLog("DareVizozu stop");
    player_->stop();
}

void DareVizozu::triggerEvent(int event) {
    // A second trigger before the player answered cancels the first and is dropped itself.
    int expected = -1;
    // The exchange claims the slot only if it holds -1, so two threads cannot both start an
    // action. The event is stored before the action runs, so that the player's answer finds it.
    if (!pendingEvent_.compare_exchange_strong(expected, event)) {
        stateSwitch(-1);
        engine::engineLog("DareVizozu doAction skip action:%d", -1);
        return;
    }
    doAction(nextAction(event));
}

// Picks the action from the destination state, then from the event where several lead there.
// Preview in state 0 leads to 1 and plays the song alone (action 0); preview in state 2 leads to 3
// and plays song and voice (action 1). Commit in state 0 has no destination and gives -1.
int DareVizozu::nextAction(int event) const {
    if (event == -1) return -1;
    if (event == 2) return 3;
    const int d = transition(status_.load(), event);
    engine::engineLog("destStatus %d, event %d", d, event);
    switch (d) {
    case 0: return event == 5 ? 6 : 7;
    case 1: return event == 3 ? 5 : 0;
    case 2:
    case 3: return event == 0 ? 1 : event == 1 ? 2 : -1;
    case 4: return 4;
    default: return -1;
    }
}

void DareVizozu::doAction(int action) {
    // From here on the player's next status change answers the event (even when the action is
    // none: the event then waits for that change).
    eventInAction_ = true;
    engine::engineLog("DareVizozu doAction %s", actionName(action));
    // The pointers are copied under the lock and used after it is released, so no player call runs
    // with songLock_ held and the songs stay alive even if attachSong replaces them meanwhile.
    std::shared_ptr<EngineSong> song, recorder;
    {
        std::lock_guard<std::mutex> lock(songLock_);
        song = song_;
        recorder = recorder_;
    }
    switch (action) {
    case 0:
        // Bus 1 is the voice; detaching it leaves the accompaniment alone, whereas action 1
        // attaches the recording so that both are heard.
        player_->attachAudio(1, nullptr);
        player_->play();
        break;
    case 1:
        player_->attachAudio(1, recorder);
        player_->play();
        break;
    case 2: {
        // The headphone flag is refreshed before recording starts, so the player works with the
        // current route.
        player_->setIsHeadphone(audioRouteKind() == 1);
        player_->attachAudio(1, nullptr);
        // The mix starts from a copy of the song, which then gets its own file name. Without a
        // song an empty one serves, so mix is never null here.
        auto mix = song ? song->copy() : std::make_shared<EngineSong>();
        mix->fileURL = urlFor(4, "mixer_tmp.mp4");
        {
            std::lock_guard<std::mutex> lock(songLock_);
            // Published before recording starts, so mixer() already names the target file when the
            // player reports a change.
            mixer_ = mix;
        }
        player_->record(recorder, mix->fileURL);
        break;
    }
    case 3:
        selectEffect(0);
        break;
    case 4: {
        // Commit needs the voice attached before saveAudio. It writes a new file, mixer_tmp.aac,
        // and mixer_ then points to that instead of the mix made while recording.
        player_->attachAudio(1, recorder);
        auto mix = song ? song->copy() : std::make_shared<EngineSong>();
        mix->fileURL = urlFor(4, "mixer_tmp.aac");
        {
            std::lock_guard<std::mutex> lock(songLock_);
            engine::engineLog("dareVizozu mixer %s", mixer_ ? mixer_->fileURL.c_str() : "(null)");
            mixer_ = mix;
        }
        player_->saveAudio(mix->fileURL);
        break;
    }
    case 5:
        // Redo stops the player and drops the old voice but does not start playback itself.
        player_->stop();
        player_->attachAudio(1, nullptr);
        break;
    case 6: {
        const int s = player_->status();
        // A player that is already stopped or idle may report no further change, so the cancel is
        // confirmed here directly; otherwise the change caused by stop confirms it.
        if (s != PlayerProtocol::kStopped && s != PlayerProtocol::kIdle) player_->stop();
        else stateSwitch(pendingEvent_.load());
        break;
    }
    case 7:
        engine::engineLog("doAction attachSong %s", song ? song->fileURL.c_str() : "(null)");
        player_->attachAudio(0, song);
        break;
    default:
        break;   // the event stays pending until the next status change or trigger
    }
}

// Event -1 only frees the slot. Any other event is looked up from the current state, and a result
// of -1 leaves the state alone: event 4 moves state 2 to 4 but does nothing in state 0.
void DareVizozu::stateSwitch(int event) {
    if (event != -1) {
        const int d = transition(status_.load(), event);
        if (d != -1) status_ = d;
    }
    // In this order: a new trigger can take the slot only once it is free, and its action must not
    // find the flag cleared behind it.
    eventInAction_ = false;
    pendingEvent_ = -1;
}

void DareVizozu::onPlayerStatus() {
    const int s = player_->status();
    // The state moves before the play flags are updated. A change that arrives with no action
    // under way updates only the flags.
    if (eventInAction_.load())
        stateSwitch(pendingEvent_.load());
    // Statuses 0 to 5 set both flags. 6, 7, 9 and 10 clear only playing_ and leave paused_ as it
    // was. Anything else, such as 8, drops a pending event and touches neither flag.
    if (s >= 0 && s <= 5) {
        paused_ = s == PlayerProtocol::kPaused;
        playing_ = s == PlayerProtocol::kPlaying || s == PlayerProtocol::kRecording;
    } else if (s == 6 || s == 7 || s == 9 || s == 10) {
        playing_ = false;
    } else {
        stateSwitch(-1);
        return;
    }
    engine::engineLog(playing_.load() ? "DareVizozu playing" : "DareVizozu stopped");
}

// ---- settings ---------------------------------------------------------------------------------

void DareVizozu::setVolume(int bus, float volume) { player_->setVolume(unsigned(bus), volume); }
float DareVizozu::getVolume(int bus) const { return player_->getVolume(unsigned(bus)); }

void DareVizozu::selectEffect(int index) {
    // An index outside the list is ignored, which also covers an empty list.
    if (index < 0 || std::size_t(index) >= effectNames_.size()) return;
    const std::string &name = effectNames_[std::size_t(index)];
    engine::engineLog("using Effect: <%s>", name.c_str());
    // An effect of the same class is kept, along with its settings, instead of being created
    // again; it is still handed to the player.
    if (!effect_ || effect_->getClassName() != name) effect_ = Effect::createWithEffectName(name, graphSampleRate_);
    player_->setEffect(1, effect_);
}

// The argument is ignored; the first effect in the list is selected.
void DareVizozu::soundEffect(int) { selectEffect(0); }

void DareVizozu::setEffectParam(float roomsize, float wet, float dry, float mode, float width, float damp) {
    // The six values go to the voice bus in one call, keyed by name.
    std::map<std::string, EffectParam> params = {
        {"roomsize", EffectParam::createWithFloat32(roomsize)}, {"wet", EffectParam::createWithFloat32(wet)},
        {"dry", EffectParam::createWithFloat32(dry)},           {"mode", EffectParam::createWithFloat32(mode)},
        {"width", EffectParam::createWithFloat32(width)},       {"damp", EffectParam::createWithFloat32(damp)},
    };
    player_->setEffectParam(1, params);
}

void DareVizozu::enableEffect(bool enable) { player_->enableEffect(1, enable); }

// The gain is doubled on the way to the player, so 3 arrives as 6.
void DareVizozu::setEQParam(int band, float gain) { player_->setEQParam(band, gain * 2.0f); }

void DareVizozu::setBassLevel(float level) {
    // Level 0.2 is the neutral point, where the four gains are 0. Level 1 gives g = 0.8, so band 0
    // gets 4, which setEQParam doubles to 8; level 0 gives band 0 a gain of -1, sent as -2. Bands
    // above 3 are not touched.
    const float g = float(double(level) - 0.2);
    setEQParam(0, 5 * g);
    setEQParam(1, 9 * g);
    setEQParam(2, 6 * g);
    setEQParam(3, 4 * g);
}

// ---- queries ----------------------------------------------------------------------------------

fnd::Observable *DareVizozu::getObserver() const { return player_->getObserver(); }

// Returns a shared pointer taken under the lock, so the caller's song stays valid after mixer_ is
// replaced. song() and recorder() work the same way. The result may be null.
std::shared_ptr<EngineSong> DareVizozu::mixer() const {
    std::lock_guard<std::mutex> lock(songLock_);
    return mixer_;
}
std::shared_ptr<EngineSong> DareVizozu::song() const {
    std::lock_guard<std::mutex> lock(songLock_);
    return song_;
}
std::shared_ptr<EngineSong> DareVizozu::recorder() const {
    std::lock_guard<std::mutex> lock(songLock_);
    return recorder_;
}

// State 2 reads the length of bus 0, the other states that of bus 1.
double DareVizozu::duration() const { return player_->getDuration(status_.load() == 2 ? 0 : 1); }

// Opens the file just for this query and closes it on return. Failure to open, a rate of 0 or
// less, or an empty file gives 0, so callers should read 0 as unknown. For example, 441000 frames
// at 44100 Hz give 10 seconds.
float DareVizozu::durationOfSong(const EngineSong &song) {
    std::unique_ptr<media::AudioFile> file;
    int err = media::AudioFile::openURL(song.fileURL, &file);
    if (err) {
        engine::engineErrorLog("durationOfSong ExtAudioFileOpenURL", err);
        return 0;
    }
    const double rate = file->fileDataFormat().sampleRate;
    engine::engineLog("durationOfSong: sample rate %f", rate);
    // Tested before the division below.
    if (rate <= 0) {
        engine::engineErrorLog("attachAudio ExtAudioFileGetProperty (File data format)", media::kAudioFileInvalid);
        return 0;
    }
    const std::int64_t frames = file->fileLengthFrames();
    if (frames <= 0) {
        engine::engineErrorLog("durationOfSong ExtAudioFileGetProperty (audio file length in frames)",
                               media::kAudioFileInvalid);
        return 0;
    }
    const float d = float(double(frames) / rate);
    engine::engineLog("attachAudio totalframes %lld, duration %f", (long long)frames, d);
    return d;
}

std::string DareVizozu::urlFor(int type, const std::string &file) const { return session_->getURL(type, file); }

// ---- interruptions and routes ------------------------------------------------------------------

void DareVizozu::handleInterruption(int type) {
    // Calls the player directly instead of pause(), whose toggle would resume a player that is
    // already paused when an interruption begins.
    if (type == media::AudioSession::kInterruptionEnded) player_->resume();
    else player_->pause();
    player_->fixIOS7_66628();
    media::AudioSession::shared().setActive(type == media::AudioSession::kInterruptionEnded);
    // The user info passes the session's type on unchanged as "state".
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_audio_interrupt"), nullptr,
                                                  fnd::Value{{"state", type}});
}

void DareVizozu::handleRouteChange(int reason) {
    const int kind = audioRouteKind();
    // This message also comes back to this object through the observer set in installListeners,
    // and that is how the player learns of the new headphone state.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("Msg_Headphone_Plugged"), nullptr, fnd::Value(kind == 1));
    if (kind == 0) {
        media::AudioSession::shared().overrideOutputToSpeaker(true);
        engine::engineLog("switch to speaker");
    } else {
        engine::engineLog("switch to Headphone");
    }
    // Only a notification is posted when the old device is gone; no player call is made here, so
    // reacting is left to the observers.
    if (reason == media::AudioSession::kRouteChangeOldDeviceUnavailable) {
        engine::engineLog("Audio output device was removed; stopping audio playback.");
        fnd::NotificationCenter::defaultCenter().post(
            QStringLiteral("DareVizozuObjectPlaybackStateDidChangeNotification"), this);
    } else {
        engine::engineLog("A route change occurred that does not require stopping application audio.");
    }
}

// The flag in the message is ignored and the route is read again, so the player gets the state at
// this moment.
void DareVizozu::changeHeadphoneRoute(bool) { player_->setIsHeadphone(audioRouteKind() == 1); }
