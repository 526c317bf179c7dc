// What start-up connects: a song's lyric fetch goes through the lyrics subsystem to the server,
// its failure toast reaches the toast queue, the engine's lines reach the app log, and the SNS
// hub receives the app's links and the songs' end hooks.

#include "Account.h"
#include "AppDele.h"
#include "Dispatch.h"
#include "EngineLog.h"
#include "Files.h"
#include "LyricFileName.h"
#include "ModelFactory.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "SNSCenter.h"
#include "SVTallyxLog.h"
#include "Session.h"
#include "ShellAppEnv.h"
#include "Song.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "iVelum.h"

#include "Application.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

using sv::test::ShellAppEnv;

namespace {
// Drives one end of each start-up connection and looks for the result at the other end. Every test
// builds a ShellAppEnv first, then either calls AppDele::wireSubsystems() or gets a whole AppDele
// from env.launch(). Results come back as files under the home folder, text caught from standard
// error, posted notifications, or calls into the replaceable functions of SNSCenter. Those
// functions and the engine's log sink are shared by the whole process, so the tests that set or
// check them put them back. The search helper here returns the first match, or an empty string
// that a polling loop can test.
QString findUnder(const QString &root, const QString &name) {
    QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}
}  // namespace

TEST(Wiring, ASongsDownloadFetchesItsLyricAndToastsItsFailure) {
    ShellAppEnv env;
    AppDele::wireSubsystems();
    iVelum::resetShared();
    const QByteArray lyric = "[00:01.00]月亮代表我的心\n";
    // The lyric succeeds and the song file fails on purpose, so a single download call shows both
    // paths: the lyric on disk and the failure toast.
    env.server().setRaw("/lyrics/moon.lrcx", 200, lyric, "text/plain");
    env.server().setRaw("/files/moon.mp3", 404, "", "audio/mpeg");

    // The song lists are read back once per process before a download joins them.
    SongQueue::shared().restore();
    ASSERT_TRUE(sv::test::waitUntil([] { return SongQueue::shared().isRestored(); }, 20));
    auto song = ModelFactory::make<Song>();
    song->setUid("777");
    song->setPath(env.server().baseUrl() + "/files/moon.mp3");
    song->setLyrcPath(env.server().baseUrl() + "/lyrics/moon.lrcx");
    song->setSize(1000);
    song->allocContext(Session::sharedSession());
    song->download(Session::sharedSession());

    // The expected name comes from the same path the song carries, and the search covers the whole
    // home folder, so the test does not depend on which subfolder holds lyrics.
    const QString name = lyric::lyricFileName(song->lyrcPath());
    QString path;
    // The assignment inside the condition keeps the last search result, so the next check reads
    // the very file that ended the wait.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !(path = findUnder(fnd::paths::home(), name)).isEmpty(); }, 20));
    // Finding the file does not prove that its content is complete, so the content is polled as
    // well.
    EXPECT_TRUE(sv::test::waitUntil([&] { return fnd::files::readAll(path) == lyric; }, 20));
    // The shared toast was reset at the start, so one that appears now comes from this run. The
    // assertion also guards the dereference that follows.
    ASSERT_TRUE(sv::test::waitUntil([] { return iVelum::shared() != nullptr; }, 20));
    EXPECT_EQ(iVelum::shared()->text(), "下载伴奏失败");
}

TEST(Wiring, EngineLinesReachTheAppLog) {
    ShellAppEnv env;
    AppDele::wireSubsystems();
    // The app log writes through standard error; catch it in a file.
    const QString file = sv::test::tempDir() + "/stderr.txt";
    // Text still buffered from earlier must leave before the descriptor changes, or it would end
    // up in the capture file.
    fflush(stderr);
    // Keeps a second descriptor on the real standard error; without it there would be nothing to
    // restore.
    const int saved = dup(2);
    FILE *out = fopen(file.toLocal8Bit().constData(), "w");
    dup2(fileno(out), 2);
    engine::engineLog("engine line %d", 42);
    // Flushes while descriptor 2 still points at the file. After the restore, buffered text would
    // go to the real standard error and the search below would miss it.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(out);
    engine::setEngineLogSink(nullptr);
    // appLog scrambles its lines: Base64 of the bytes XORed with the low byte of their count.
    bool found = false;
    for (const QByteArray &line : fnd::files::readAll(file).split('\n')) {
        // The scrambled part is whatever follows the last space; a line without a space is decoded
        // whole, and an empty line gives no bytes and cannot match.
        const QByteArray raw = QByteArray::fromBase64(line.split(' ').last());
        QByteArray plain = raw;
        // XOR undoes itself, so the key is taken from the decoded byte count: a 300-byte line uses
        // 300 & 0xff = 44 for each byte.
        for (char &c : plain)
            c = char(c ^ (raw.size() & 0xff));
        found = found || plain.contains("engine line 42");
    }
    EXPECT_TRUE(found);
}

TEST(Wiring, LinksAndSongHooksGoToTheSNSHub) {
    ShellAppEnv env;
    AppDele *app = env.launch();
    QObject observer;
    QList<fnd::Value> requests;
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, "notif_wx_req",
                                                         [&](const fnd::Notification &n) { requests << n.userInfo; });
    int offered = 0;
    // Counts every link it is offered but accepts one scheme only, which lets the test tell "not
    // offered" from "offered and refused".
    SNSCenter::addURLHandler([&](const QUrl &url) {
        ++offered;
        return url.scheme() == "wb12345";
    });
    ui::Application *ui = ui::Application::sharedApplication();
    EXPECT_TRUE(app->openURL(ui, QUrl("sonvela://x?roomid=88&title=b=c&keywords=%E6%B4%BB"), QString()));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].QVMStringForKey("roomid"), "88");
    EXPECT_EQ(requests[0].QVMStringForKey("title"), "c");             // first piece the key, last the value
    EXPECT_EQ(requests[0].QVMStringForKey("keywords"), "%E6%B4%BB");  // not decoded
    EXPECT_FALSE(app->openURL(ui, QUrl("sonvela://x?roomid=88&a=b"), QString()));   // unknown keys are refused
    // Neither link with the app's own scheme reached the handler, not even the refused one.
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(app->openURL(ui, QUrl("wb12345://response?x=1"), QString()));
    EXPECT_FALSE(app->openURL(ui, QUrl("other://x"), QString()));
    // Both foreign links were offered, and only the first was accepted; neither added a request.
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(requests.size(), 1);

    // A finished upload toasts, logs and shares; a finished download only logs.
    QStringList toasts;
    QStringList shared;
    SNSCenter::toast = [&](const QString &t) { toasts << t; };
    SNSCenter::postWeibo = [&](Song *, const QString &message) { shared << message; };
    Song song;
    song.setUid("9");
    struct Case {
        int action, status;
        bool posted;
    };
    // Action and status must fit together: Upload with Uploaded posts, while Details with the same
    // Uploaded status does not, and Upload with Paused does not.
    for (const Case c : {Case{Song::Upload, Song::Uploaded, true}, Case{Song::CoverUpload, Song::AlbumUploaded, true},
                         Case{Song::Upload, Song::Paused, false}, Case{Song::Download, Song::Downloaded, false},
                         Case{Song::Details, Song::Uploaded, false}}) {
        toasts.clear();
        shared.clear();
        song.setAction(c.action);
        song.setM_status(c.status);
        SNSCenter::songAPIFinished(&song, "好歌");
        EXPECT_EQ(toasts, c.posted ? QStringList{"发布成功"} : QStringList{}) << c.action << " " << c.status;
        EXPECT_EQ(shared, c.posted ? QStringList{"好歌"} : QStringList{}) << c.action << " " << c.status;
    }
    // The observer and the SNSCenter functions hold references to locals of this test, so they
    // must be dropped before it returns.
    fnd::NotificationCenter::defaultCenter().removeObserver(&observer);
    SNSCenter::resetForTests();
}

TEST(Wiring, TheUsersOwnAccountCallsRestoreTheServersSNSTokens) {
    ShellAppEnv env;
    ShellAppEnv::setUser("42");
    AppDele::wireSubsystems();
    QList<fnd::Value> applied;
    SNSCenter::applyServerTokens = [&](const fnd::Value &tokens) { applied << tokens; };
    const fnd::Value tokens{{"sina", QString("{\"uid\":\"1\"}")}};
    struct Case {
        const char *uid;
        int action;
        bool restores;
    };
    // The first four cases are the user's own account with actions that restore. The next two
    // change only the action, and the last changes only the user id, so each condition is shown to
    // matter alone.
    for (const Case c : {Case{"42", 0, true}, Case{"42", 1, true}, Case{"42", 8, true}, Case{"42", 11, true}, Case{"42", 2, false},
                         Case{"42", 12, false}, Case{"43", 0, false}}) {
        // Emptied for each case, so the expected size is 1 or 0 and not a running total.
        applied.clear();
        Account account;
        account.setUid(c.uid);
        account.setAction(c.action);
        SNSCenter::accountAPIFinished(&account, tokens);
        ASSERT_EQ(applied.size(), c.restores ? 1 : 0) << c.uid << " " << c.action;
        if (c.restores) {
            EXPECT_EQ(applied[0], tokens);
        }
    }
    SNSCenter::resetForTests();
}
