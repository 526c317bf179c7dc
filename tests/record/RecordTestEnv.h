#pragma once
// Shared set-up of the recording screen tests: a fresh home and session pointed at a local
// DevServer, restored song queues, toasts read back, an accompaniment made with ffmpeg, and a
// player for the engine whose statuses the test announces.

#include "DevServer.h"
#include "NavigationWindow.h"
#include "Observable.h"
#include "PlayerProtocol.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DareVizozu;
class RecordRoomViewControllerV5;
class Song;

namespace recordtest {

// A player that does nothing by itself: the test sets its clock and announces its statuses.
// With `answers` set it announces what the real player does after a stop (stopped, even when it
// was stopped already) and a record (recording).
class FakePlayer : public PlayerProtocol, public fnd::Observable {
public:
    std::vector<std::string> calls;
    int status_ = 0;
    bool answers = false;
    double time = 0, lengths[2] = {200, 5};
    float progress_ = 0;
    int mixError = 0, error = 0;

    void announce(int s);
    bool called(const std::string &call) const;
    int count(const std::string &prefix) const;

    void attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) override;
    void play() override { calls.push_back("play"); }
    void stop() override;
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    void seek(std::uint64_t, float) override {}
    void setProgress(float f) override { calls.push_back("progress " + std::to_string(int(f * 100))); }
    void record(std::shared_ptr<EngineSong>, const std::string &to) override;
    void saveAudio(const std::string &to) override { calls.push_back("save " + to); }
    void setVolume(unsigned slot, float v) override;
    void setVolume(float) override {}
    float getVolume() const override { return 1; }
    float getVolume(unsigned) const override { return 1; }
    bool setEffect(unsigned, std::shared_ptr<Effect>) override;
    void setEffectParam(unsigned, const std::map<std::string, EffectParam> &) override { calls.push_back("effectParam"); }
    void enableEffect(unsigned, bool on) override { calls.push_back(on ? "enableEffect YES" : "enableEffect NO"); }
    void setEQParam(int band, float gain) override;
    void setIsHeadphone(bool) override {}
    bool isHeadphone() const override { return false; }
    void setVersion(float) override {}
    int status() const override { return status_; }
    float progress() const override { return progress_; }
    double currentTime() const override { return time; }
    double getDuration(unsigned slot) override { return lengths[slot ? 1 : 0]; }
    fnd::Observable *getObserver() override { return this; }
    void barrier() override {}
    int lastError() const override { return error; }
    std::string deviceError;   // the device layer's reason, as the real player reports it
    std::string soundDeviceError() const override { return deviceError; }
    int mixWriteError() const override { return mixError; }
};

class RecordScreenTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // An accompaniment of `seconds` (MP3 made by ffmpeg) as a downloaded Song.
    std::shared_ptr<Song> accompaniment(double seconds = 8);
    // The screen on a navigation stack in a shown window, with a fake player; appeared.
    // realEngine: the engine on the file player and the session's sound device instead.
    RecordRoomViewControllerV5 *open(bool video = false, bool anonymous = false, bool realEngine = false);
    // Announces a status and runs the main-thread reaction.
    void announce(int status);
    // Writes an AAC mix of `seconds` where the engine put its mix.
    QString writeMix(double seconds = 5);
    // From an open screen: count-down, record, finish: the preview page with a mix.
    void recordAndFinish();
    void step(double seconds);
    void loginAs(const QString &uid);
    QString lastToast() const;

    std::unique_ptr<sv::dev::DevServer> server;
    RecordRoomViewControllerV5 *screen = nullptr;
    FakePlayer *player = nullptr;
    std::shared_ptr<Song> song;
    bool actionRan = false;
    Bar bar = Bar::Plain;   // the navigation open() puts the screen on (App: as in the app)
};

QString artifact(const QString &name);
// A 4 s sine tone as a WAV file in the test's temporary folder; empty when it cannot be written.
QString toneWav();

}  // namespace recordtest
