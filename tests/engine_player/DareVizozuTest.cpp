// The engine facade: its transition table, triggers, settings forwarding, interruptions and
// route changes (with a player that records what it is told), and the whole road on the file
// player.

#include "AudioSession.h"
#include "DareVizozu.h"
#include "Effect.h"
#include "EffectParam.h"
#include "EngineSession.h"
#include "EngineLog.h"
#include "EngineSong.h"
#include "NotificationCenter.h"
#include "Observable.h"
#include "PlayerProtocol.h"
#include "PlayerTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

using namespace playertest;

namespace {

// A player that answers nothing by itself: tests announce its statuses.
class FakePlayer : public PlayerProtocol, public fnd::Observable {
public:
    // Each logged call appends one entry in arrival order, so tests can check sequences, the
    // newest call or an exact count. Setters the tests don't order, such as the equaliser, leave
    // no entry here.
    std::vector<std::string> calls;
    // Last gain received per band. Reading with [] inserts 0 for a band never set, so a zero
    // proves something only after a non-zero value was there.
    std::map<int, float> eq;
    int status_ = 0;
    bool headphone = false;
    std::shared_ptr<Effect> effect;

    // Stores the status before notifying, so an observer that calls status() from inside the
    // notification already reads the new value. The notification carries the same number as its
    // value.
    void announce(int s) {
        status_ = s;
        didChangeValueForKey(QStringLiteral("status"), fnd::Value(s));
    }
    // The suffix tells an attached song from a cleared slot: "attach0+" is a song on slot 0,
    // "attach1-" is a null song on slot 1.
    void attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) override {
        calls.push_back("attach" + std::to_string(slot) + (song ? "+" : "-"));
    }
    void play() override { calls.push_back("play"); }
    void stop() override { calls.push_back("stop"); }
    void pause() override {
        calls.push_back("pause");
        sessionActiveAtPause = media::AudioSession::shared().isActive();
    }
    void resume() override { calls.push_back("resume"); }
    void seek(std::uint64_t, float) override {}
    void setProgress(float) override {}
    void record(std::shared_ptr<EngineSong>, const std::string &to) override { calls.push_back("record " + to); }
    void saveAudio(const std::string &to) override { calls.push_back("save " + to); }
    void setVolume(unsigned, float) override {}
    void setVolume(float) override {}
    float getVolume() const override { return 1; }
    float getVolume(unsigned) const override { return 1; }
    // Keeps the effect so a test can ask for its class name. It announces no status, so an effect
    // event gets no answer from this player and stays pending.
    bool setEffect(unsigned, std::shared_ptr<Effect> e) override {
        effect = e;
        calls.push_back("effect");
        return true;
    }
    void setEffectParam(unsigned, const std::map<std::string, EffectParam> &) override {}
    void enableEffect(unsigned, bool) override {}
    void setEQParam(int band, float gain) override { eq[band] = gain; }
    void setIsHeadphone(bool h) override { headphone = h; }
    bool isHeadphone() const override { return headphone; }
    void setVersion(float) override {}
    void fixIOS7_66628() override {
        calls.push_back("fix");
        sessionActiveAtFix = media::AudioSession::shared().isActive();
    }
    int status() const override { return status_; }
    float progress() const override { return 0; }
    double currentTime() const override { return 0; }
    // The two lengths differ so that a test can tell which slot the engine asked for: 100 is slot
    // 0, 10 is any other slot.
    double getDuration(unsigned slot) override { return slot == 0 ? 100 : 10; }
    // The fake is its own observable, so what announce() sends reaches whoever observes the player
    // through this pointer.
    fnd::Observable *getObserver() override { return this; }
    void barrier() override {}

    // Session state sampled inside pause() and fixIOS7_66628(). Each call overwrites its flag, so
    // after several calls only the latest sample remains.
    bool sessionActiveAtPause = false, sessionActiveAtFix = false;
};

// Runs the engine on a FakePlayer, with a song attached and the shared audio session reset around
// each test. A test triggers an event, then plays the player's part through announce().
class Facade : public ::testing::Test {
protected:
    void SetUp() override {
        resetSession();
        auto p = std::make_unique<FakePlayer>();
        // The raw pointer has to be taken before the move below, which leaves p empty.
        player = p.get();
        engine = std::make_unique<DareVizozu>(std::make_shared<EngineSession>(), 4.0f, std::move(p), 0);
        engine->attachSong(std::make_shared<EngineSong>("/songs/a.mp3"));
    }
    void TearDown() override {
        // The engine goes first, while the shared session it worked with is still in place. It
        // owns the fake, so player dangles from here on.
        engine.reset();
        resetSession();
    }
    // Puts the engine in `state` through the table (no pending event left).
    void setState(int state) {
        // One row per target state, listing the events to fire up to -1. State 3, for example, is
        // record (1), which leads to 2, then the effect (2), which leads from 2 to 3. Row 0 is
        // empty because attachSong alone ends in state 0.
        const int route[5][3] = {{-1}, {0, -1}, {1, -1}, {1, 2, -1}, {1, 4, -1}};
        engine->attachSong(std::make_shared<EngineSong>("/songs/a.mp3"));
        for (int i = 0; route[state][i] != -1 && state != 0; ++i) {
            engine->triggerEvent(route[state][i]);
            if (route[state][i] == 2) engine->stateSwitch(2);   // the effect changes no player status
            else player->announce(1);
        }
        // ASSERT returns from this helper only, which therefore must be void. A failure is
        // recorded, but the calling test carries on.
        ASSERT_EQ(engine->status(), state);
        ASSERT_EQ(engine->pendingEvent(), -1);
    }
    // Not owned: the engine holds the fake, and the pointer is valid only as long as the engine
    // lives.
    FakePlayer *player = nullptr;
    std::unique_ptr<DareVizozu> engine;
};

}  // namespace

TEST_F(Facade, TransitionTableEveryCell) {
    struct Cell {
        int dest;
        int action;
    };
    // Rows are states 0 to 4, columns events 0 to 7. A dest of -1 means the event leads to no new
    // state, an action of -1 that nothing is done. The two are independent: event 2 in state 0 is
    // {-1, 3}, an action without a move.
    const Cell table[5][8] = {
        {{1, 0}, {2, 2}, {-1, 3}, {-1, -1}, {-1, -1}, {0, 6}, {0, 7}, {0, 7}},
        {{1, 0}, {2, 2}, {-1, 3}, {-1, -1}, {-1, -1}, {0, 6}, {0, 7}, {0, 7}},
        {{2, 1}, {2, 2}, {3, 3}, {1, 5}, {4, 4}, {0, 6}, {0, 7}, {0, 7}},
        {{3, 1}, {2, 2}, {-1, 3}, {1, 5}, {4, 4}, {0, 6}, {0, 7}, {0, 7}},
        {{3, 1}, {3, 2}, {3, 3}, {1, 5}, {4, 4}, {0, 6}, {0, 7}, {0, 7}},
    };
    for (int s = 0; s < 5; ++s) {
        // transition() is given the state, but nextAction() answers for the engine's current one,
        // so the engine must really be in state s before the row is checked.
        setState(s);
        for (int e = 0; e < 8; ++e) {
            EXPECT_EQ(DareVizozu::transition(s, e), table[s][e].dest) << s << "/" << e;
            EXPECT_EQ(engine->nextAction(e), table[s][e].action) << s << "/" << e;
        }
    }
    EXPECT_STREQ(DareVizozu::actionName(-1), "noAction");
    EXPECT_STREQ(DareVizozu::actionName(2), "actionRecord");
    EXPECT_STREQ(DareVizozu::actionName(7), "actionAttachSong");
}

// A status change already on its way when the user commits (the accompaniment's end) is no answer
// to the commit: it arrives while the event is turned into an action and must neither take the
// event nor stop the mix from being saved.
FakePlayer *g_lateStatusPlayer = nullptr;

TEST_F(Facade, AStatusChangeDuringATriggerIsNoAnswerToIt) {
    setState(2);
    player->calls.clear();
    g_lateStatusPlayer = player;
    // The sink captures nothing and reaches the player through the global. The log line with
    // "destStatus" is the hook that lets the test act in the middle of commit().
    engine::setEngineLogSink([](const char *line) {
        if (g_lateStatusPlayer && std::strstr(line, "destStatus")) {
            // Cleared before announcing, so the status is injected once, even if the announcement
            // makes the engine log a matching line again.
            FakePlayer *p = std::exchange(g_lateStatusPlayer, nullptr);
            p->announce(10);   // the accompaniment ended
        }
    });
    engine->commit();
    engine::setEngineLogSink(nullptr);
    ASSERT_EQ(g_lateStatusPlayer, nullptr);   // the change did arrive mid-trigger
    ASSERT_FALSE(player->calls.empty());
    EXPECT_NE(player->calls.back().find("save "), std::string::npos);
    // Event 4 still waits and the state is still 2: the 10 was not taken as the answer, while the
    // save above went out all the same.
    EXPECT_EQ(engine->pendingEvent(), 4);
    EXPECT_EQ(engine->status(), 2);
    player->announce(7);   // the player's answer: saved
    EXPECT_EQ(engine->pendingEvent(), -1);
    EXPECT_EQ(engine->status(), 4);
}

// Follows one engine through a long chain of events, so each block starts from the state the
// previous one left. Reordering blocks changes what the later expectations mean.
TEST_F(Facade, TriggersFollowThePlayersAnswer) {
    // attachSong ends in state 0 with nothing pending, and sends the song to bus 0.
    EXPECT_EQ(engine->status(), 0);
    EXPECT_EQ(engine->pendingEvent(), -1);
    EXPECT_EQ(player->calls.back(), "attach0+");
    EXPECT_NE(engine->recorder()->fileURL.find("record.caf"), std::string::npos);

    // Event 3 in state 0: no action, the event stays pending; the next status clears it.
    engine->triggerEvent(3);
    EXPECT_EQ(engine->pendingEvent(), 3);
    player->announce(3);
    EXPECT_EQ(engine->status(), 0);
    EXPECT_EQ(engine->pendingEvent(), -1);

    // Two triggers before the player answers: both drop; a third works.
    player->calls.clear();
    // The fake stays silent, so record() finds the preview event still pending. That clears the
    // pending event instead of queuing a second one, which is why the record after it is accepted.
    engine->preview();
    engine->record();
    EXPECT_EQ(engine->pendingEvent(), -1);
    engine->record();
    EXPECT_EQ(engine->pendingEvent(), 1);
    ASSERT_GE(player->calls.size(), 2u);
    // Recording empties slot 1 before it starts, so an earlier take is not attached while the new
    // one is recorded. The order of the last two calls is what is checked.
    EXPECT_EQ(player->calls[player->calls.size() - 2], "attach1-");
    EXPECT_NE(player->calls.back().find("record "), std::string::npos);
    EXPECT_NE(player->calls.back().find("mixer_tmp.mp4"), std::string::npos);
    EXPECT_EQ(engine->status(), 0);   // the state moves only on the player's answer
    player->announce(2);
    EXPECT_EQ(engine->status(), 2);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_NE(engine->mixer()->fileURL.find("mixer_tmp.mp4"), std::string::npos);
    EXPECT_DOUBLE_EQ(engine->duration(), 100);   // state 2: the accompaniment's length

    // Commit from state 2 goes to 4 and names the offline mix "aac".
    engine->commit();
    EXPECT_NE(player->calls.back().find("mixer_tmp.aac"), std::string::npos);
    player->announce(6);
    EXPECT_EQ(engine->status(), 4);
    EXPECT_FALSE(engine->isPlaying());
    // Record from 4 leads to 3.
    engine->record();
    // In state 4 event 1 leads to 3, whereas the same record from state 0 led to 2.
    player->announce(2);
    EXPECT_EQ(engine->status(), 3);

    // Cancel while stopped: state 0 at once; while playing: on the status change.
    player->announce(3);
    engine->cancel();
    EXPECT_EQ(engine->status(), 0);
    engine->preview();
    player->announce(1);
    EXPECT_EQ(engine->status(), 1);
    engine->cancel();
    EXPECT_EQ(player->calls.back(), "stop");
    EXPECT_EQ(engine->status(), 1);
    player->announce(3);
    EXPECT_EQ(engine->status(), 0);

    // Pause toggles; the effect event selects the first effect and stays pending.
    player->announce(4);
    EXPECT_TRUE(engine->isPaused());
    engine->pause();
    EXPECT_EQ(player->calls.back(), "resume");
    // The engine is in state 0, where event 2 has an action but no destination.
    engine->triggerEvent(2);
    EXPECT_EQ(player->calls.back(), "effect");
    EXPECT_EQ(player->effect->getClassName(), "reverb");
    EXPECT_EQ(engine->pendingEvent(), 2);
}

TEST_F(Facade, EqualiserAndBassLevel) {
    engine->setBassLevel(1.2f);
    EXPECT_NEAR(player->eq[0], 10, 1e-4);
    EXPECT_NEAR(player->eq[1], 18, 1e-4);
    EXPECT_NEAR(player->eq[2], 12, 1e-4);
    EXPECT_NEAR(player->eq[3], 8, 1e-4);
    engine->setBassLevel(0.2f);
    // All four bands were non-zero after the first level, so zeros here show that the second call
    // really sent new gains.
    for (int b = 0; b < 4; ++b) EXPECT_NEAR(player->eq[b], 0, 1e-4);
    engine->setEQParam(7, 1.5f);
    // The gain is scaled on its way to the player: 1.5 arrives as 3.
    EXPECT_FLOAT_EQ(player->eq[7], 3.0f);
    engine->soundEffect(3);
    EXPECT_EQ(player->effect->getClassName(), "reverb");
}

TEST_F(Facade, InterruptionRunsPauseRebuildDeactivateNotifyInOrder) {
    QObject observer;
    std::vector<std::string> order;
    // Starts as true so that the later EXPECT_FALSE can hold only if the observer ran and saw an
    // inactive session.
    bool activeAtNotif = true;
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notif_audio_interrupt"),
                                                         [&](const fnd::Notification &n) {
                                                             order.push_back("notif" + std::to_string(
                                                                 n.userInfo.value(QStringLiteral("state")).toInt64()));
                                                             activeAtNotif = media::AudioSession::shared().isActive();
                                                         });
    // Drops the attach logged by SetUp, so the indexes below count only the calls made by the
    // interruptions.
    player->calls.clear();
    ASSERT_TRUE(media::AudioSession::shared().isActive());
    media::AudioSession::shared().interrupt(media::AudioSession::kInterruptionBegan);
    // ASSERT, because the next lines index into the vector. The exact size also rules out further
    // calls.
    ASSERT_EQ(player->calls.size(), 2u);
    EXPECT_EQ(player->calls[0], "pause");
    EXPECT_EQ(player->calls[1], "fix");
    EXPECT_FALSE(activeAtNotif);   // deactivated before the notification
    EXPECT_EQ(order, (std::vector<std::string>{"notif1"}));
    media::AudioSession::shared().interrupt(media::AudioSession::kInterruptionEnded);
    EXPECT_EQ(player->calls[2], "resume");
    EXPECT_EQ(player->calls[3], "fix");
    // The flag now holds the sample from the second rebuild, the one at the end of the
    // interruption.
    EXPECT_FALSE(player->sessionActiveAtFix);   // the session comes back after the rebuild
    EXPECT_TRUE(activeAtNotif);                 // and before the notification
    EXPECT_EQ(order.back(), "notif0");
    // The handler captures locals of this test by reference, so it must be gone before they are.
    fnd::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(Facade, RouteKindsAndRouteChanges) {
    // Kind 0 also covers an empty name and the receiver. USB audio has a kind of its own, 3, apart
    // from the headphones' 1 and the 2 of HDMI and AirPlay.
    const std::pair<const char *, int> kinds[] = {{"Speaker", 0},    {"", 0},     {"Receiver", 0}, {"Headphones", 1},
                                                  {"Headset", 1},    {"USB Audio", 3}, {"HDMI", 2}, {"AirPlay", 2}};
    for (auto [name, kind] : kinds) EXPECT_EQ(DareVizozu::routeKindForName(name), kind) << name;

    QObject observer;
    std::vector<bool> plugged;
    int removed = 0;
    auto &nc = fnd::NotificationCenter::defaultCenter();
    nc.addObserver(&observer, QStringLiteral("Msg_Headphone_Plugged"),
                   [&](const fnd::Notification &n) { plugged.push_back(n.userInfo.toBool()); });
    // Counts only notifications sent by this engine: the comparison binds tighter than +=, so each
    // match adds 1. The total stays at 1 over both route changes below.
    nc.addObserver(&observer, QStringLiteral("DareVizozuObjectPlaybackStateDidChangeNotification"),
                   [&](const fnd::Notification &n) { removed += n.object == engine.get(); });
    media::AudioSession::shared().changeRoute("Headphones", media::AudioSession::kRouteChangeNewDeviceAvailable);
    EXPECT_EQ(plugged, (std::vector<bool>{true}));
    EXPECT_TRUE(player->headphone);   // the engine observes its own notification
    media::AudioSession::shared().changeRoute("Speaker", media::AudioSession::kRouteChangeOldDeviceUnavailable);
    EXPECT_EQ(plugged, (std::vector<bool>{true, false}));
    EXPECT_FALSE(player->headphone);
    EXPECT_EQ(removed, 1);
    // After the headphones are unplugged the output is forced to the speaker.
    EXPECT_TRUE(media::AudioSession::shared().speakerOverride());
    nc.removeObserver(&observer);
}

// The whole road on the file player: attach, record, preview the take, commit.
TEST(FacadeRoad, RecordPreviewCommit) {
    const std::string dir = sv::test::tempDir().toStdString();
    resetSession();
    writeEncodedTone(dir + "/acc.mp3", 6.0, 440, 0.25);
    // The microphone file is far longer than the take, so the input does not run out while
    // recording.
    writeTone(dir + "/mic.wav", 30.0, 1000, 0.3);
    installFileDevice(dir + "/mic.wav", "", 4.0);
    {
        DareVizozu engine(std::make_shared<EngineSession>(), 4.0f, -1, 0);
        StatusLog log(engine.getObserver());
        engine.attachSong(std::make_shared<EngineSong>(dir + "/acc.mp3"));
        engine.selectEffect(0);
        engine.setEffectParam(0.5f, 0.333f, 0.75f, 0, 1, 0.5f);
        engine.enableEffect(true);
        engine.record();
        ASSERT_TRUE(log.waitFor(2));
        // Waits on the player's own position rather than wall time, so the take holds about 2 s
        // whatever the machine's speed. The 6 s accompaniment is still playing when stop() comes.
        ASSERT_TRUE(waitUntil([&] { return engine.playerDelegate()->currentTime() >= 2.0; }, 20));
        engine.stop();
        ASSERT_TRUE(log.waitFor(3));
        // The status alone is not taken as the end of the work: the barrier comes before the
        // engine's state and the files are checked.
        engine.playerDelegate()->barrier();
        EXPECT_EQ(engine.status(), 2);
        EXPECT_TRUE(std::filesystem::exists(engine.recorder()->fileURL));
        EXPECT_TRUE(std::filesystem::exists(engine.mixer()->fileURL));

        // Recording already logged a 3, so the log is emptied to make the next wait depend on the
        // preview's own end.
        log.clear();
        engine.preview();   // accompaniment with the take: ends with the voice
        ASSERT_TRUE(log.waitFor(3, 20));
        engine.playerDelegate()->barrier();
        // Event 0 in state 2 leads back to 2, so a take can be previewed and still be committed.
        EXPECT_EQ(engine.status(), 2);

        log.clear();
        engine.commit();
        ASSERT_TRUE(log.waitFor(7, 30));
        engine.playerDelegate()->barrier();
        EXPECT_EQ(engine.status(), 4);
        const MediaInfo o = probe(engine.mixer()->fileURL);
        EXPECT_EQ(o.codec, "aac");
        // The committed mix follows the take's length, about 2 s, and not the 6 s of the
        // accompaniment.
        EXPECT_NEAR(o.duration, probe(engine.recorder()->fileURL).duration, 0.2);
    }
    // Runs after the block above has destroyed the log and the engine, so neither outlives the
    // session setup it used.
    resetSession();
}
