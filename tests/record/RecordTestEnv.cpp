/*
 * Drives the recording screen without real audio: the fixture opens the screen on an engine that
 * owns a fake player, and the tests steer it by announcing statuses and advancing a test clock.
 * The player logs the commands it receives as short texts in one list, which the tests search by
 * exact text or by prefix. Status changes reach the screen through key-value observation, and the
 * main queue has to be drained before the queued reactions have run, so the fixture's helpers
 * drain it themselves.
 */
#include "RecordTestEnv.h"

#include "ApiTestSupport.h"
#include "Application.h"
#include "AudioSession.h"
#include "DareVizozu.h"
#include "DeviceAccess.h"
#include "Dispatch.h"
#include "EngineSong.h"
#include "HostSession.h"
#include "ModelFactory.h"
#include "NavigationController.h"
#include "ParseQueue.h"
#include "RecordRoomViewControllerV5.h"
#include "RunProgram.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Song.h"
#include "TestSupport.h"
#include "View.h"
#include "WavFile.h"
#include "iVelum.h"

#include <QDir>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <vector>

namespace recordtest {

void FakePlayer::announce(int s) {
    // Stored before observers are notified, so one that reads status() in its callback already
    // sees the new value.
    status_ = s;
    didChangeValueForKey(QStringLiteral("status"), fnd::Value(s));
}

bool FakePlayer::called(const std::string &call) const {
    for (const auto &c : calls)
        if (c == call)
            return true;
    return false;
}

int FakePlayer::count(const std::string &prefix) const {
    int n = 0;
    for (const auto &c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

void FakePlayer::stop() {
    // Logged before the answer, because announce() notifies observers at once and they may look at
    // the calls or add to them.
    calls.push_back("stop");
    if (answers)
        announce(kStopped);
}

void FakePlayer::record(std::shared_ptr<EngineSong>, const std::string &to) {
    calls.push_back("record " + to);
    if (answers)
        announce(kRecording);
}

void FakePlayer::attachAudio(unsigned slot, std::shared_ptr<EngineSong> song) {
    // The sign tells a song from a null one: slot 1 with a song gives "attach1+", without one
    // "attach1-".
    calls.push_back("attach" + std::to_string(slot) + (song ? "+" : "-"));
}

void FakePlayer::setVolume(unsigned slot, float v) {
    // Rounded to whole percent so tests can compare exact text: slot 0 at 0.75 gives "volume0 75".
    calls.push_back("volume" + std::to_string(slot) + " " + std::to_string(int(std::lround(v * 100))));
}

bool FakePlayer::setEffect(unsigned, std::shared_ptr<Effect>) {
    calls.push_back("effect");
    return true;
}

void FakePlayer::setEQParam(int band, float gain) {
    calls.push_back("eq" + std::to_string(band) + " " + std::to_string(int(std::lround(gain * 100))));
}

QString toneWav() {
    const QString wav = sv::test::tempDir() + "/tone.wav";
    std::vector<std::int16_t> samples(44100 * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(8000 * std::sin(double(i) * 0.05));
    return media::WavFile::write(wav.toStdString(), samples.data(), samples.size(), 1, 44100) ? wav : QString();
}

QString artifact(const QString &name) {
    QDir().mkpath(sv::test::artifactDir());
    return sv::test::artifactDir() + QStringLiteral("/") + name;
}

void RecordScreenTest::SetUp() {
    sv::test::resetApiState();
    server = sv::test::startApiServer();
    ASSERT_TRUE(server);
    sv::test::restoreSongQueue();
    iVelum::resetShared();
    DeviceAccess::setGranted(true);
    media::AudioSession::shared().reset();
    ui::Application::sharedApplication()->becomeActive();
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock();
}

void RecordScreenTest::TearDown() {
    closeWindow();
    media::AudioSession::shared().reset();
    song.reset();
    actionRan = false;
    // Drained on both sides of the wait: the second pass runs whatever was posted while the parse
    // queue finished, so nothing spills into the next test.
    fnd::drainMainQueue();
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    // A static hook that outlives the screen, so a test's replacement has to be undone here.
    RecordRoomViewControllerV5::isClientInstalled = [](const QString &) { return false; };
    DeviceAccess::setGranted(true);
    ui::View::setAnimationsInstant(false);
    iVelum::resetShared();
    sv::test::stopApiServer(server.get());
    fnd::Scheduler::instance().useRealClock();
}

std::shared_ptr<Song> RecordScreenTest::accompaniment(double seconds) {
    // The name holds the length in tenths of a second, 8 s giving acc_80.mp3, and an existing file
    // of that name is reused instead of encoded again.
    const QString path = Session::sharedSession()->getPath(0, QStringLiteral("acc_%1.mp3").arg(int(seconds * 10)));
    if (!QFile::exists(path))
        sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        QStringLiteral("sine=frequency=220:sample_rate=44100:duration=%1").arg(seconds),
                                        "-ac", "2", path});
    auto s = ModelFactory::make<Song>();
    s->setUid(QStringLiteral("123"));
    s->setName(QStringLiteral("海阔天空"));
    s->setHash(QStringLiteral("acc123"));
    s->setFileURL(QUrl::fromLocalFile(path));
    s->setM_status(Song::Downloaded);
    return s;
}

RecordRoomViewControllerV5 *RecordScreenTest::open(bool video, bool anonymous, bool realEngine) {
    if (!anonymous)
        loginAs(QStringLiteral("42"));
    // A song the test assigned beforehand is kept.
    if (!song)
        song = accompaniment();
    openWindow(bar);
    screen = new RecordRoomViewControllerV5;
    screen->setSong(song);
    screen->setIsVideoRecord(video);
    if (!realEngine) {
        auto p = std::make_unique<FakePlayer>();
        // The raw pointer is taken before ownership moves to the engine, so it is valid only while
        // that engine keeps the player. With realEngine it is not set here, and announce() must
        // not be used.
        player = p.get();
        screen->setEngine(std::make_unique<DareVizozu>(std::make_shared<HostSession>(Session::sharedSession()), 4.0f, std::move(p), 0));
    }
    screen->setAction([this] {
        actionRan = true;
        nav->popViewControllerAnimated(false);
    });
    nav->pushViewController(screen, false);
    fnd::drainMainQueue();   // the microphone answer
    return screen;
}

void RecordScreenTest::announce(int status) {
    player->announce(status);
    fnd::drainMainQueue();
}

QString RecordScreenTest::writeMix(double seconds) {
    const std::shared_ptr<EngineSong> mix = screen->m_dareVizozu()->mixer();
    const QString path = mix ? QString::fromStdString(mix->fileURL) : Session::sharedSession()->getPath(4, "mixer_tmp.mp4");
    sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    QStringLiteral("sine=frequency=440:sample_rate=24000:duration=%1").arg(seconds), "-ac",
                                    "2", "-c:a", "aac", path});
    return path;
}

void RecordScreenTest::recordAndFinish() {
    step(3.0);
    announce(PlayerProtocol::kRecording);
    // The mix has to be on disk before the end is announced, since that status takes the screen
    // into the preview.
    writeMix();
    player->time = 5;
    step(0.1);
    player->status_ = PlayerProtocol::kRecording;
    announce(PlayerProtocol::kEnded);
    announce(PlayerProtocol::kPlaying);
}

void RecordScreenTest::step(double seconds) {
    // Due timers fire without real waiting; the drain then runs what they posted to the main
    // queue.
    fnd::Scheduler::instance().advance(seconds);
    fnd::drainMainQueue();
}

void RecordScreenTest::loginAs(const QString &uid) { sv::test::loginAs(uid); }

QString RecordScreenTest::lastToast() const { return iVelum::shared() ? iVelum::shared()->text() : QString(); }

}  // namespace recordtest
