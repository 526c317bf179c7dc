// The item downloader against the dev server: where files land, pause and resume with a byte
// range, a partial file after a restart, a failed verification, and clearing.

#include "DevServer.h"
#include "FileDownloadManager.h"
#include "FileDownloadRequestOperation.h"
#include "ModelSession.h"
#include "PlayerTestEnv.h"

#include "Crypto.h"
#include "Files.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

using pt::fake;

namespace {

// Runs the shared downloader against a loopback server and checks the files on disk, the requests
// sent and the calls to the listener. A test serves bytes under a path, points a fake item's url
// at it and starts the download with a Listener that counts callbacks. Transfers end
// asynchronously, so tests wait on those counts before looking at files. The downloader is one
// shared object, whereas the server, the body and the listener belong to a single test.
struct Listener : QObject, DownloadDelegate {
    QList<float> progress;
    int finished = 0, errors = 0;
    void progressChanged(FileDownloadManager *, const PlayItem &, float p) override { progress << p; }
    void downloadFinished(FileDownloadManager *, const PlayItem &) override { ++finished; }
    void downloadError(FileDownloadManager *, const PlayItem &) override { ++errors; }
};

class FileDownloadManagerTest : public pt::PlayerTest {
protected:
    void SetUp() override {
        pt::PlayerTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a server that did not start.
        ASSERT_TRUE(server.start());
        body = QByteArray(300000, 'x');
        // Every seventh byte gets the low eight bits of its index, for example 7 at index 7 and 3
        // at index 259. The varied content lets the comparison notice a resumed part written at a
        // wrong offset, which a body of equal bytes would hide.
        for (int i = 0; i < body.size(); i += 7) body[i] = char(i);
    }
    std::shared_ptr<pt::FakeItem> served(const QString &uid, const QString &path) {
        auto item = fake(uid);
        item->url = QUrl(server.baseUrl() + path);
        return item;
    }
    FileDownloadManager *m = FileDownloadManager::sharedManager();
    sv::dev::DevServer server;
    QByteArray body;
};

TEST_F(FileDownloadManagerTest, FilesLandByKindUnderTheKeyOfTheirUid) {
    server.setFile("/w.mp4", body, "video/mp4");
    server.setFile("/s.mp3", body, "audio/mpeg");
    auto work = served("work-1", "/w.mp4");
    auto song = served("42", "/s.mp3");
    // Path type 0 sends the file to the songs folder under caches; the other item keeps its
    // defaults and lands under documents. In both cases the name is the MD5 of the uid plus the
    // extension.
    song->pathType = 0;
    song->ext = "mp3";
    Listener l;
    m->download(work, &l);
    m->download(song, &l);
    EXPECT_TRUE(m->isDownloading(work));
    ASSERT_TRUE(sv::test::waitUntil([&] { return l.finished == 2; }));
    const QString workPath = fnd::paths::documents() + "/Session/fanchangs/" + fnd::md5Hex(QString("work-1")) + ".mp4";
    const QString songPath = fnd::paths::caches() + "/Session/songs/" + fnd::md5Hex(QString("42")) + ".mp3";
    EXPECT_EQ(fnd::files::readAll(workPath), body);
    EXPECT_EQ(fnd::files::readAll(songPath), body);
    EXPECT_EQ(m->urlForItem(work), QUrl::fromLocalFile(workPath));
    EXPECT_TRUE(m->hasLocalItem(song));
    EXPECT_FALSE(m->isPaused(song));
    EXPECT_FLOAT_EQ(m->progressForItem(work), 1.0f);
    // An item the downloader has never seen reports 0 and not an error.
    EXPECT_FLOAT_EQ(m->progressForItem(fake("never")), 0.0f);
    EXPECT_EQ(work->verifyCalls, 1);
    // A local copy answers at once and starts nothing.
    server.clearRequests();
    m->download(work, &l);
    // Checked without waiting: for a local copy the listener is called inside download itself,
    // taking the count from 2 to 3.
    EXPECT_EQ(l.finished, 3);
    EXPECT_TRUE(server.requests().isEmpty());
    // A file of an earlier version under the uid itself counts too.
    auto old = fake("old-uid");
    fnd::files::writeAtomically(ModelSession::path(5, "old-uid.mp4"), "old");
    EXPECT_TRUE(m->hasLocalItem(old));
    EXPECT_EQ(m->urlForItem(old), QUrl::fromLocalFile(ModelSession::path(5, "old-uid.mp4")));
}

TEST_F(FileDownloadManagerTest, APauseKeepsThePartialFileAndTheResumeAsksForTheRest) {
    server.setRoute("GET", "/slow.mp4", [this](const sv::dev::DevServer::Request &) {
        auto r = sv::dev::DevServer::fileReply(body, "video/mp4");
        // The reply stops after 150000 of 300000 bytes, which fixes the size of the partial file
        // for the checks below.
        r.holdAtByte = body.size() / 2;
        r.holdMs = 60000;   // stop() cuts it short
        return r;
    });
    auto item = served("w2", "/slow.mp4");
    Listener l;
    m->download(item, &l);
    // The server holds at exactly half: wait for the whole half, not for the chunk that comes near it.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !l.progress.isEmpty() && l.progress.last() >= 0.5f; }));
    m->pause(item);
    // Pausing reaches the listener as an error, and before pause returns.
    EXPECT_EQ(l.errors, 1);
    EXPECT_FALSE(m->isDownloading(item));
    EXPECT_TRUE(m->isPaused(item));
    const QString partial = FileDownloadRequestOperation::tempPathOf(m->localPathofItem(item));
    EXPECT_TRUE(partial.contains("/Incomplete/"));
    const qint64 have = QFileInfo(partial).size();
    // The received bytes must all be on disk once pause returns, because the resume takes its
    // offset from this file size: 150000 gives "bytes=150000-".
    EXPECT_EQ(have, body.size() / 2);

    // After a restart the partial file alone says "paused".
    m->resetForTests();
    EXPECT_TRUE(m->isPaused(item));
    EXPECT_TRUE(m->hasPartialDownloaded(item));

    // Replaces the holding route with a plain file; otherwise the resumed transfer could be held
    // again.
    server.setFile("/slow.mp4", body, "video/mp4");
    server.clearRequests();
    l.progress.clear();
    m->download(item, &l);
    ASSERT_TRUE(sv::test::waitUntil([&] { return l.finished == 1; }));
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().first().header("Range"), QStringLiteral("bytes=%1-").arg(have));
    ASSERT_FALSE(l.progress.isEmpty());
    EXPECT_GE(l.progress.first(), 0.5f);   // from the resumed fraction, not from 0
    EXPECT_EQ(fnd::files::readAll(m->localPathofItem(item)), body);
    // After a good end the bytes are at the final path and nothing is left under the partial one.
    EXPECT_FALSE(QFileInfo::exists(partial));
}

TEST_F(FileDownloadManagerTest, AFileThatFailsItsCheckIsDeletedAndNeverFinished) {
    server.setFile("/w.mp4", body, "video/mp4");
    auto item = served("bad", "/w.mp4");
    // Makes the fake item reject the file, although the transfer itself succeeds.
    item->verifies = false;
    Listener l;
    m->download(item, &l);
    ASSERT_TRUE(sv::test::waitUntil([&] { return l.errors == 1; }));
    EXPECT_EQ(l.finished, 0);
    EXPECT_FALSE(m->hasLocalItem(item));
    // The partial file has to go as well, or the next download would resume from bytes already
    // rejected.
    EXPECT_FALSE(m->hasPartialDownloaded(item));
    EXPECT_EQ(m->operationCount(), 1);   // the entry stays; the next download starts from zero
}

TEST_F(FileDownloadManagerTest, ServerFailuresAreErrorsAndOnlyOneListenerHearsThem) {
    server.setRaw("/gone.mp4", 404, "<html>no</html>", "text/html");
    auto item = served("gone", "/gone.mp4");
    Listener first, second;
    m->download(item, &first);
    // An item has one listener at a time: attaching the second replaces the first, as the two
    // query calls confirm.
    m->attach(item, &second);
    EXPECT_TRUE(m->query(item, &second));
    EXPECT_FALSE(m->query(item, &first));
    ASSERT_TRUE(sv::test::waitUntil([&] { return second.errors == 1; }));
    // The error has already been delivered to the second listener, so a call to the first would
    // have been counted by now.
    EXPECT_EQ(first.errors, 0);
    EXPECT_FALSE(m->hasLocalItem(item));
    EXPECT_TRUE(m->isPaused(item));   // a failed transfer can be resumed
    m->unattachDelegate(&second);
    EXPECT_FALSE(m->query(item, &second));
}

TEST_F(FileDownloadManagerTest, RemoveAllEmptiesWorksAndPartialsButKeepsAccompaniments) {
    // Path type 0 is the accompaniment folder, which removeAll spares; type 5 is the folder for
    // works, which it empties.
    const QString song = ModelSession::path(0, "kept.mp3");
    const QString work = ModelSession::path(5, "gone.mp4");
    const QString partial = FileDownloadRequestOperation::incompleteFolder() + "/abc";
    // The folder for partial files may not exist before a first download, and the file below is
    // written straight into it.
    QDir().mkpath(FileDownloadRequestOperation::incompleteFolder());
    for (const QString &p : {song, work, partial}) ASSERT_TRUE(fnd::files::writeAtomically(p, "x"));
    auto item = fake("w");
    item->url = QUrl::fromLocalFile(ModelSession::path(5, "missing.mp4"));
    m->removeAll();
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(m->operationCount(), 0);
}

}  // namespace
