// The song rows' downloader is the play list's: a row's download through the shell's hook is the
// downloader's transfer (one file, one partial part), its listener hears progress and the end,
// a pause reaches it as an error, a row that is gone is not told, and a web page is no song.

#include "DevServer.h"
#include "FileDownloadManager.h"
#include "FileDownloadManagerAdapter.h"
#include "ItemDownloads.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "PlayItems.h"
#include "PlayerScreens.h"
#include "PlayerTestEnv.h"
#include "ScreenFactory.h"
#include "Song.h"

#include "Crypto.h"
#include "Files.h"
#include "TestSupport.h"

#include <QFileInfo>

namespace {

struct Row : QObject, ItemDownloadListener {
    QList<float> progress;
    int finished = 0, errors = 0;
    void progressChanged(Song *, float p) override { progress << p; }
    void downloadFinished(Song *) override { ++finished; }
    void downloadError(Song *) override { ++errors; }
};

class ItemDownloadsAdapterTest : public pt::PlayerTest {
protected:
    void SetUp() override {
        pt::PlayerTest::SetUp();
        ScreenFactory::resetForTests();
        PlayerScreens::registerAll();
        FileDownloadManagerAdapter::shared().resetForTests();
        ASSERT_TRUE(server.start());
        body = QByteArray(400000, 'a');
        for (int i = 0; i < body.size(); i += 5) body[i] = char(i);
    }
    void TearDown() override {
        FileDownloadManagerAdapter::shared().resetForTests();
        ScreenFactory::resetForTests();
        pt::PlayerTest::TearDown();
    }
    std::shared_ptr<Song> song(const QString &bzid, const QString &path, qint64 size) {
        auto s = ModelFactory::make<Song>();
        s->setUid(bzid);
        s->setType(QStringLiteral("mp3"));
        s->setPath(server.baseUrl() + path);
        s->setSize(size);
        return s;
    }
    ItemDownloads *downloads() { return ScreenFactory::itemDownloads(); }
    sv::dev::DevServer server;
    QByteArray body;
};

TEST_F(ItemDownloadsAdapterTest, ARowDownloadIsTheDownloadersTransfer) {
    // The server goes quiet half-way, so the transfer is still running when the row pauses it
    // however long the first progress takes to be seen.
    server.setRoute("GET", "/a.mp3", [this](const sv::dev::DevServer::Request &) {
        auto r = sv::dev::DevServer::fileReply(body, "audio/mpeg");
        r.holdAtByte = body.size() / 2;
        r.holdMs = 60000;   // the pause (or the server's stop) cuts it short
        return r;
    });
    auto s = song("321", "/a.mp3", body.size());
    ASSERT_EQ(downloads(), static_cast<ItemDownloads *>(&FileDownloadManagerAdapter::shared()));
    Row row;
    downloads()->download(*s, &row, &row);
    const PlayItem same = PlayItems::fromSong(s);
    EXPECT_TRUE(FileDownloadManager::sharedManager()->isDownloading(same));
    EXPECT_TRUE(downloads()->isDownloading(*s));
    ASSERT_TRUE(sv::test::waitUntil([&] { return !row.progress.isEmpty(); }, 20));

    // Pausing tells the row; the bytes so far wait for a resume.
    downloads()->pause(*s);
    EXPECT_EQ(row.errors, 1);
    EXPECT_FALSE(downloads()->isDownloading(*s));
    EXPECT_TRUE(downloads()->isPaused(*s));
    EXPECT_TRUE(downloads()->localFile(*s).isEmpty());

    server.setFile("/a.mp3", body, "audio/mpeg", 400000);
    downloads()->download(*s, &row, &row);
    ASSERT_TRUE(sv::test::waitUntil([&] { return row.finished == 1; }, 30));
    const QString file = ModelSession::path(0, fnd::md5Hex(QString("321")) + ".mp3");
    EXPECT_EQ(downloads()->localFile(*s), file);
    EXPECT_EQ(fnd::files::readAll(file), body);
    EXPECT_GT(row.progress.last(), 0.99f);
    EXPECT_FALSE(downloads()->isPaused(*s));

    // A local item reports finished at once; removing it deletes the file.
    downloads()->download(*s, &row, &row);
    EXPECT_EQ(row.finished, 2);
    downloads()->removeItem(*s);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(downloads()->localFile(*s).isEmpty());
}

TEST_F(ItemDownloadsAdapterTest, GoneOrDetachedRowsAreNotTold) {
    server.setFile("/b.mp3", body, "audio/mpeg");
    auto first = song("400", "/b.mp3", body.size());
    auto second = song("401", "/b.mp3", body.size());
    auto row = std::make_unique<Row>();
    Row detached;
    downloads()->download(*first, row.get(), row.get());
    downloads()->download(*second, &detached, &detached);
    downloads()->unattachDelegate(&detached);
    row.reset();
    ASSERT_TRUE(sv::test::waitUntil([&] {
        return !downloads()->localFile(*first).isEmpty() && !downloads()->localFile(*second).isEmpty();
    }, 30));
    EXPECT_EQ(detached.finished + detached.errors, 0);
    EXPECT_TRUE(detached.progress.isEmpty());

    // A song no one shares (a row's copy on the stack) is asked about by its fields.
    std::unique_ptr<Song> plain(new Song());
    plain->setUid(QStringLiteral("400"));
    plain->setType(QStringLiteral("mp3"));
    EXPECT_FALSE(downloads()->localFile(*plain).isEmpty());
}

TEST_F(ItemDownloadsAdapterTest, AWebPageIsNoAccompaniment) {
    server.setRaw("/c.mp3", 200, "<!DOCTYPE html><html><body>moved</body></html>", "text/html");
    auto s = song("500", "/c.mp3", 0);
    Row row;
    downloads()->download(*s, &row, &row);
    ASSERT_TRUE(sv::test::waitUntil([&] { return row.errors > 0 || row.finished > 0; }, 20));
    EXPECT_EQ(row.finished, 0);
    EXPECT_TRUE(downloads()->localFile(*s).isEmpty());
}

}  // namespace
