/*
 * Gives each player test fresh shared state, and supplies generated media and a bounded wait for
 * requests. The player, play list, downloader and audio session are process-wide, so set-up resets
 * them all and tear-down clears most of them again. Queued main-queue work is drained at both
 * ends, so blocks from one test do not run in the next.
 */
#include "PlayerTestEnv.h"

#include "AudioSession.h"
#include "Dispatch.h"
#include "FileDownloadManager.h"
#include "FileSoundDevice.h"
#include "KPlayer.h"
#include "NowPlaying.h"
#include "PlayList.h"
#include "RequestObj.h"
#include "SongContext.h"
#include "RunProgram.h"
#include "Scheduler.h"
#include "Session.h"
#include "SoundDevice.h"
#include "TestSupport.h"
#include "View.h"

#include <QCoreApplication>
#include <QDir>

namespace pt {

std::shared_ptr<FakeItem> fake(const QString &uid) { return std::make_shared<FakeItem>(uid); }

QString mediaFixture(const QString &name) {
    // The static initialiser runs ffmpeg on the first call only. The process id in the folder name
    // keeps simultaneous runs apart.
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/sonvela-player-media-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(d);
        auto ffmpeg = [](const QStringList &args) {
            sv::test::runProgram(QStringLiteral("ffmpeg"), QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
        };
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", d + "/tone.m4a"});
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
                "sine=frequency=330:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                d + "/clip.mp4"});
        return d;
    }();
    return dir + u'/' + name;
}

QString artifact(const QString &name) { return sv::test::artifactDir() + u'/' + name; }

// Drains the main queue on every poll, since replies may be delivered there. A model without a
// context counts as status 0 and keeps waiting. True covers both end states, so callers must check
// which one was reached.
bool requestEnded(RequestObj &model) {
    return sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        const int s = model.context() ? model.context()->status() : 0;
        return !model.isInFlight() && (s == 3 || s == 4);
    }, 30);
}

void PlayerTest::SetUp() {
    fnd::drainMainQueue();
    Session::resetSharedSession();
    sv::test::resetHome();
    KPlayer::resetForTests();
    PlayList::resetForTests();
    FileDownloadManager::sharedManager()->resetForTests();
    NowPlaying::reset();
    media::AudioSession::shared().reset();
    media::AudioSession::shared().setDeviceFactory(
        [] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice("", "", 4.0)); });
    ui::View::setAnimationsInstant(true);
}

void PlayerTest::TearDown() {
    KPlayer::resetForTests();
    FileDownloadManager::sharedManager()->resetForTests();
    fnd::drainMainQueue();
    // Reset while the test clock may still be in use, then returned to real time for the next
    // test.
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
    media::AudioSession::shared().reset();
}

}  // namespace pt
