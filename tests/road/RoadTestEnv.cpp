#include "RoadTestEnv.h"

#include "Account.h"
#include "ApiState.h"
#include "ApiTestSupport.h"
#include "ApiConfig.h"
#include "Application.h"
#include "AudioSession.h"
#include "CameraVideoPath.h"
#include "ContextError.h"
#include "DevServer.h"
#include "DeviceAccess.h"
#include "DeviceIdentity.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "FeedScreens.h"
#include "FileDownloadManager.h"
#include "FileSoundDevice.h"
#include "KBaseViewController.h"
#include "KPlayer.h"
#include "LrcxLoader.h"
#include "NowPlaying.h"
#include "ParseQueue.h"
#include "PlayList.h"
#include "PlayerScreens.h"
#include "PlayerTestSupport.h"
#include "RecordScreens.h"
#include "SNSCenter.h"
#include "SNSScript.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "SecretStore.h"
#include "SignInArea.h"
#include "Session.h"
#include "Song.h"
#include "SongFileDownloads.h"
#include "SongQueue.h"
#include "StudioScreens.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace roadtest {

void RoadTest::SetUp() {
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    sv::test::resetHome();
    SecretStore::useMemoryOnly(true);
    fnd::UserDefaults::standard().reload();
    DeviceIdentity::resetForTests();
    ContextError::resetStore();
    dir = sv::test::tempDir();

    // The server keeps what the road writes in its own SQLite file, seeded from the fixtures.
    server = std::make_unique<sv::dev::DevServer>(sv::test::sourceDir() + QStringLiteral("/tools/devserver/fixtures"));
    QString error;
    ASSERT_TRUE(server->setDataDir(dir + QStringLiteral("/server"), &error)) << error.toStdString();
    ASSERT_TRUE(server->start(0));
    qputenv("SV_API_HOST", server->baseUrl().toUtf8());
    ApiConfig::reload();
    Session::resetSharedSession();
    // The singer (the account of the server's login fixture) signs in as a user does: the
    // password login, then the captcha; the server asks a token of every call that acts for him.
    server->state()->signIn().setRequired(true);
    ASSERT_FALSE(sv::test::signInThroughCaptcha(*server, QStringLiteral("singer"), sv::test::devPassword()).isEmpty());
    ASSERT_EQ(Session::sharedSession()->account()->uid(), "42");

    SongQueue::shared().resetForTests();
    bool restored = false;
    SongQueue::shared().restore([&] { restored = true; });
    ASSERT_TRUE(sv::test::waitUntil([&] { return restored; }));
    SongFileDownloads::shared().resetForTests();
    ScreenFactory::resetForTests();
    StudioScreens::registerAll();
    RecordScreens::registerAll();
    FeedScreens::registerAll();
    PlayerScreens::registerAll();
    Song::setLyricLoader([](Song *song, const QString &url) { LrcxLoader::downloadLrcx(song, url); });
    KPlayer::resetForTests();
    PlayList::resetForTests();
    FileDownloadManager::sharedManager()->resetForTests();
    NowPlaying::reset();
    SNSScript::reset();
    SNSCenter::resetForTests();
    iVelum::resetShared();
    DeviceAccess::setGranted(true);
    DeviceInformation::setCoreCountOverride(2);   // video singing needs more than one core
    fnd::UserDefaults::standard().setInteger(0, QStringLiteral("isLivingVC"));
    KBaseViewController::lastPushed = nullptr;

    // The camera of the video road: moving pictures made in the process.
    setenv("SV_CAMERA", "synthetic", 1);
    CameraVideoPath::install();

    voice = dir + QStringLiteral("/voice.wav");
    ASSERT_TRUE(playertest::writeSpokenVoice44(voice.toStdString())) << "espeak-ng and ffmpeg are needed (scripts/setup)";
    media::AudioSession::shared().reset();
    const std::string mic = voice.toStdString(), speakerStem = (dir + QStringLiteral("/speaker")).toStdString();
    auto starts = starts_;
    media::AudioSession::shared().setDeviceFactory([mic, speakerStem, starts] {
        const std::string out = speakerStem + std::to_string(starts->fetch_add(1)) + ".wav";
        // At the speed of a real device: the engine's workers get the slack they have on a phone,
        // which a sanitized build on a busy machine needs.
        return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice(mic, out, 1.0));
    });

    ui::Application::sharedApplication()->becomeActive();
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock();
    openWindow();
}

void RoadTest::TearDown() {
    for (const auto &[step, ms] : timings_)
        std::printf("road step %-28s %8.0f ms\n", step.c_str(), ms);
    std::fflush(stdout);
    // The screens go first: their models end their replies before the session goes.
    closeWindow();
    KPlayer::resetForTests();
    FileDownloadManager::sharedManager()->resetForTests();
    SongFileDownloads::shared().resetForTests();
    media::AudioSession::shared().reset();
    fnd::drainMainQueue();
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    Song::setLyricLoader({});
    DeviceInformation::setCoreCountOverride(0);
    ui::View::setAnimationsInstant(false);
    iVelum::resetShared();
    SNSCenter::resetForTests();
    unsetenv("SV_CAMERA");
    if (server)
        server->stop();
    Session::resetSharedSession();
    qunsetenv("SV_API_HOST");
    ApiConfig::reload();
    fnd::Scheduler::instance().useRealClock();
}

void RoadTest::advance(double seconds) {
    // One step: steps that add up to `seconds` in floating point may fall short of a delay of
    // exactly `seconds`.
    fnd::Scheduler::instance().advance(seconds);
    fnd::drainMainQueue();
    QCoreApplication::processEvents();
    fnd::drainMainQueue();
}

void RoadTest::shot(const QString &name, ui::View *view) const {
    const QString folder = sv::test::artifactDir() + QStringLiteral("/road");
    QDir().mkpath(folder);
    ui::View::flushLayouts();
    if (view)
        ui::Screenshot::save(view, folder + u'/' + name + QStringLiteral(".png"));
    else
        ui::Screenshot::save(window, folder + u'/' + name + QStringLiteral(".png"));
}

void RoadTest::begin() { clock_.start(); }

void RoadTest::end(const std::string &step) { timings_.emplace_back(step, double(clock_.nsecsElapsed()) / 1e6); }

QString RoadTest::speakerFile(int n) const { return dir + QStringLiteral("/speaker%1.wav").arg(n); }

}  // namespace roadtest
