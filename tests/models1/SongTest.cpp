// The song model: identity and copies, cache form, details reply, the queues with their badge
// and their restore at start, and the resumable accompaniment download with its size check.

#include "ModelTest.h"

#include "DownloadSigning.h"
#include "Files.h"
#include "LocalFileName.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "NotificationCenter.h"
#include "Session.h"
#include "Song.h"
#include "SongDownload.h"
#include "SongQueue.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

class SongTest : public ModelTest {};

TEST_F(SongTest, UidCarriesAccompanimentAndRecording) {
    // A uid reads as accompaniment, colon, recording, then an optional slash and suffix. The
    // suffix tells copies apart and is left out of realUID.
    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("123:45/abc"));
    EXPECT_EQ(song->bzid(), "123");
    EXPECT_EQ(song->fcid(), "45");
    EXPECT_EQ(song->realUID(), "123:45");

    // In the other direction the uid is composed from the two parts, without a suffix.
    auto built = ModelFactory::make<Song>();
    built->setBzid(QStringLiteral("123"));
    built->setFcid(QStringLiteral("45"));
    EXPECT_EQ(built->uid(), "123:45");

    auto plain = ModelFactory::make<Song>();
    plain->setUid(QStringLiteral("123"));
    plain->setName(QStringLiteral("n"));
    // A copy gets its own uuid as uid suffix and as hash, so it can sit beside the original
    // without sharing its identity, while bearing the same name.
    const auto copy = plain->copy();
    EXPECT_EQ(copy->uid(), QStringLiteral("123/") + copy->uuid());
    EXPECT_EQ(copy->hash(), copy->uuid());
    EXPECT_EQ(copy->name(), "n");
}

TEST_F(SongTest, CacheFormRoundTripsAndFillsDefaults) {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", "7:8");
    // The saved path belongs to a container that no longer applies. The part after Session/ is
    // kept and placed under the current session folder; the name and the hash are derived from the
    // file name, "take.m4a" and "take".
    d.set("fileurl", QStringLiteral("/old/container/Documents/Session/mixers/take.m4a"));
    fnd::Value restored = d;
    auto song = ModelFactory::make<Song>();
    song->fromDict(restored);
    // A size that was not saved reads as -1, which stands for unknown, rather than 0.
    EXPECT_EQ(song->size(), -1);
    EXPECT_EQ(song->singer(), "Unknown");
    EXPECT_EQ(song->name(), "take.m4a");
    EXPECT_EQ(song->hash(), "take");
    EXPECT_EQ(song->filePath(), ModelSession::path(-1, QStringLiteral("mixers/take.m4a")));
    EXPECT_EQ(song->fcid(), "8");

    song->setSize(99);
    song->setM_status(Song::Paused);
    const fnd::Value out = song->toDict();
    EXPECT_EQ(out.value("size"), fnd::Value(qint64(99)));
    // This 4 is the song's own state, Song::Paused, and is unrelated to the context status 4 that
    // waitDone reports for a failure.
    EXPECT_EQ(out.value("status"), fnd::Value(4));
    auto again = ModelFactory::make<Song>();
    again->fromDict(out);
    EXPECT_EQ(again->size(), 99);
    EXPECT_EQ(again->m_status(), Song::Paused);
    EXPECT_EQ(again->uid(), "7:8");
}

TEST_F(SongTest, DetailsFillTheSongAndBuildPictures) {
    // The size comes as text and must end up as a number. The singer is left out on purpose: the
    // placeholder fills the field and also appears as the artist in the picture address.
    server->setJson(QStringLiteral("/api/content/common/banzou_detail"),
                    R"({"result":{"bzid":"321","path":"/a.mp3","size":"1234","name":"歌","lrcpath":"/a.lrcx","lrctype":"x","singerpic_big":"http://p/big.jpg"}})");
    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("321"));
    song->allocContext(Session::sharedSession());
    song->refresh(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 3);
    const auto req = onlyRequest(QStringLiteral("/api/content/common/banzou_detail"));
    EXPECT_EQ(req.queryValue("type"), "info");
    EXPECT_EQ(req.queryValue("bzid"), "321");
    EXPECT_EQ(song->size(), 1234);
    EXPECT_EQ(song->singer(), "Unknown");
    EXPECT_EQ(song->name(), "歌");
    EXPECT_EQ(song->lyrcPath(), "/a.lrcx");
    EXPECT_EQ(song->singerPic_big(), "http://p/big.jpg");
    // The big picture is taken from the reply, whereas the medium and small ones are addresses
    // built from the song's fields, differing in their size parameter.
    const QUrl pic(song->singerPic());
    EXPECT_TRUE(pic.path().endsWith(QStringLiteral("/api/content/url/songpic")));
    const QUrlQuery q(pic);
    EXPECT_EQ(q.queryItemValue("artist"), "Unknown");
    EXPECT_EQ(q.queryItemValue("size"), "m");
    EXPECT_EQ(q.queryItemValue("bzid"), "321");
    EXPECT_EQ(QUrlQuery(QUrl(song->singerPic_small())).queryItemValue("size"), "s");
}

// The whole-page lyric's address is answered at once, for the song's accompaniment; no request goes out.
TEST_F(SongTest, WebLyricIsTheAddressOfTheAccompanimentsTextLyric) {
    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("321:9"));
    const QUrl url(song->getWebLyrc());
    EXPECT_TRUE(url.path().endsWith(QStringLiteral("/api/content/url/netlyric"))) << url.toString().toStdString();
    EXPECT_EQ(QUrlQuery(url).queryItemValue("bzid"), "321");
    EXPECT_TRUE(url.scheme().startsWith(QStringLiteral("http")));
}

TEST_F(SongTest, VerifyCodeAsksOnlyWhenTheSizeIsUnknown) {
    auto known = ModelFactory::make<Song>();
    known->setSize(10);
    int calls = 0;
    // With a size already known the callback runs before getVerifyCode returns, and its flag is
    // false because no details were fetched.
    known->getVerifyCode([&](Song *, bool k) {
        ++calls;
        EXPECT_FALSE(k);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(server->requests().isEmpty());
}

// Whatever the server answers, the asker hears an end once: the details it got (with or without
// a size), or a failure.
TEST_F(SongTest, VerifyCodeAlwaysAnswersItsAsker) {
    struct Case {
        const char *name;
        const char *uid;
        const char *path;
        int status;
        const char *body;
        bool answered;
        qint64 size;
    };
    // The uid decides the address asked: with a recording part (5:6) it is the recording's,
    // without one the accompaniment's. The two replies also differ in shape, as the recording's
    // size is at the top level and the accompaniment's inside result.
    const Case cases[] = {
        {"recording with size", "5:6", "/api/content/url/fanchang", 200, R"({"size":"4096","fullpath":"http://h/x.mp4"})", true, 4096},
        {"accompaniment with size", "5", "/api/content/common/banzou_detail", 200, R"({"result":{"bzid":"5","size":"1234"}})", true, 1234},
        {"accompaniment without size", "5", "/api/content/common/banzou_detail", 200, R"({"result":{"bzid":"5"}})", true, -1},
        {"accompaniment refused", "5", "/api/content/common/banzou_detail", 500, "down", false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->setRaw(QString::fromLatin1(c.path), c.status, c.body, "application/json");
        auto song = ModelFactory::make<Song>();
        song->setUid(QString::fromLatin1(c.uid));
        song->setSize(-1);
        int calls = 0;
        // Starts as the opposite of the expected answer, so a callback that leaves it untouched
        // cannot pass by chance.
        bool answer = !c.answered;
        song->getVerifyCode([&](Song *, bool k) {
            ++calls;
            answer = k;
        });
        // Waits for the request to end as well as for the callback, and settles afterwards, so
        // that a second callback would have time to show up in the count.
        ASSERT_TRUE(sv::test::waitUntil([&] { return calls > 0 && !song->isInFlight(); }));
        settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(answer, c.answered);
        // Zero and negative sizes both count as unknown, so they are folded into -1 before
        // comparing.
        EXPECT_EQ(song->size() > 0 ? song->size() : -1, c.size);
    }
}

TEST_F(SongTest, SafeLocalNames) {
    // The rejected names hide their danger behind percent escapes: %2E%2E decodes to two dots, %2F
    // to a slash, %5C to a backslash and %00 to a null character. An address ending in a slash has
    // no name at all.
    struct Case {
        const char *in;
        bool keeps;
    } cases[] = {
        {"http://h/dir/song.mp3", true},       {"http://h/dir/%E6%AD%8C.mp3", true},
        {"http://h/dir/..", false},            {"http://h/dir/%2E%2E", false},
        {"http://h/dir/a%2F..%2F..%2Fx.mp3", false}, {"http://h/dir/a%5Cb.mp3", false},
        {"http://h/dir/a%00b.mp3", false},     {"http://h/dir/", false},
    };
    for (const Case &c : cases) {
        const QString name = LocalFileName::fromAddress(QString::fromUtf8(c.in));
        SCOPED_TRACE(c.in);
        EXPECT_TRUE(LocalFileName::isPlain(name));
        // The expected name is cut from the still encoded path and decoded afterwards; decoding
        // first would turn an escaped slash into a separator. A name that is not kept is replaced
        // by one of at least 32 characters.
        if (c.keeps)
            EXPECT_EQ(name, QUrl::fromPercentEncoding(QUrl(QString::fromUtf8(c.in)).path(QUrl::FullyEncoded).section(u'/', -1).toUtf8()));
        else
            EXPECT_EQ(name.left(32).size(), 32);
    }
}

// ---- queues ----

TEST_F(SongTest, SameDownloadQueuedOnceWithOneBadge) {
    // Collects the user info of each badge notice, so both the number of notices and their content
    // can be checked.
    std::vector<fnd::Value> badges;
    QObject owner;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("notif_set_badge"),
                                                         [&](const fnd::Notification &n) { badges.push_back(n.userInfo); });
    // Two separate objects with one uid: the queue must recognise the second by its uid, not by
    // its pointer, and must not announce it again.
    auto a = ModelFactory::make<Song>();
    a->setUid(QStringLiteral("88"));
    auto b = ModelFactory::make<Song>();
    b->setUid(QStringLiteral("88"));
    SongQueue::shared().addDownloadSong(a);
    SongQueue::shared().addDownloadSong(b);
    EXPECT_EQ(SongQueue::shared().downloadQueue().size(), 1);
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges[0].QVMStringForKey("badge"), "1");
    EXPECT_EQ(badges[0].QVMStringForKey("index"), "20");
    // Read without waiting, so the list has to be on disk by the time addDownloadSong returns.
    const fnd::Value plist = fnd::Value::fromPlist(fnd::files::readAll(ModelSession::path(6, QStringLiteral("profile.plist"))));
    ASSERT_EQ(plist.value("download").count(), 1);
    EXPECT_EQ(plist.value("download").at(0).QVMStringForKey("uid"), "88");
}

TEST_F(SongTest, QueuesComeBackAfterARestart) {
    // Of the two uploads just this one has a file behind it. A recording that has vanished cannot
    // be sent, so the file's presence decides which upload returns to the queue.
    const QString kept = makeFile(ModelSession::path(4, QStringLiteral("kept.mp4")), 100);
    auto up = ModelFactory::make<Song>();
    up->setUid(QStringLiteral("1:2"));
    up->setFileURL(QUrl::fromLocalFile(kept));
    up->setM_status(Song::Loading);
    SongQueue::shared().addUploadSong(up);
    auto gone = ModelFactory::make<Song>();
    gone->setUid(QStringLiteral("3"));
    gone->setFileURL(QUrl::fromLocalFile(ModelSession::path(4, QStringLiteral("gone.mp4"))));
    SongQueue::shared().addUploadSong(gone);
    auto down = ModelFactory::make<Song>();
    down->setUid(QStringLiteral("9"));
    // The folder is from another place, yet its Session/songs part is enough to map it to the
    // current songs folder.
    down->setFileURL(QUrl::fromLocalFile(QStringLiteral("/elsewhere/Caches/Session/songs/nine.mp3")));
    SongQueue::shared().addDownloadSong(down);

    // A new process: empty queues, the lists on disk.
    SongQueue::shared().resetForTests();
    EXPECT_TRUE(SongQueue::shared().uploadQueue().isEmpty());
    // The restore finishes asynchronously, so its callback is awaited before the queues are read.
    bool done = false;
    SongQueue::shared().restore([&] { done = true; });
    ASSERT_TRUE(sv::test::waitUntil([&] { return done; }));
    const auto uploads = SongQueue::shared().uploadQueue();
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0]->uid(), "1:2");
    // Saved as Loading but restored as Paused, since no transfer survives a restart.
    EXPECT_EQ(uploads[0]->m_status(), Song::Paused);
    EXPECT_EQ(uploads[0]->action(), Song::Upload);
    EXPECT_EQ(uploads[0]->filePath(), kept);
    EXPECT_EQ(SongQueue::shared().getUploadSongs().size(), 2);   // the gone one stays listed
    const auto downloads = SongQueue::shared().downloadQueue();
    ASSERT_EQ(downloads.size(), 1);
    // No such file exists on disk, and the song is queued all the same: unlike an upload, a
    // download does not need its file beforehand.
    EXPECT_EQ(downloads[0]->filePath(), ModelSession::path(0, QStringLiteral("nine.mp3")));
    EXPECT_EQ(downloads[0]->action(), Song::Download);
}

TEST_F(SongTest, ASongQueuedBeforeTheRestoreIsListedOnceAndIntact) {
    auto listed = ModelFactory::make<Song>();
    listed->setUid(QStringLiteral("9"));
    listed->setName(QStringLiteral("九"));
    SongQueue::shared().addDownloadSong(listed);

    // A new process in which a download starts before the saved lists are read back.
    SongQueue::shared().resetForTests();
    // The same uid is now both in the saved list and in the live queue. The restore has to merge
    // them into one entry, and the early save made by this add must not damage the name.
    auto again = ModelFactory::make<Song>();
    again->setUid(QStringLiteral("9"));
    again->setName(QStringLiteral("九"));
    SongQueue::shared().addDownloadSong(again);
    bool done = false;
    SongQueue::shared().restore([&] { done = true; });
    ASSERT_TRUE(sv::test::waitUntil([&] { return done; }));
    EXPECT_EQ(SongQueue::shared().downloadQueue().size(), 1);
    const auto list = SongQueue::shared().getSongs(SongQueue::DownloadList);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->uid(), "9");
    EXPECT_EQ(list[0]->name(), QStringLiteral("九"));
}

TEST_F(SongTest, ASongAddedWhileTheRestoreRunsStaysListed) {
    auto saved = ModelFactory::make<Song>();
    saved->setUid(QStringLiteral("5"));
    saved->setFileURL(QUrl::fromLocalFile(QStringLiteral("/elsewhere/Caches/Session/songs/five.mp3")));
    SongQueue::shared().addDownloadSong(saved);
    SongQueue::shared().resetForTests();
    bool done = false;
    SongQueue::shared().restore([&] { done = true; });
    // Added on the main thread after the lists were read, before the restore finishes.
    auto added = ModelFactory::make<Song>();
    // This add saves the list while the restore is still open, so it could overwrite the saved
    // song with uid 5, or be overwritten by the restore in turn. Both must be there at the end.
    added->setUid(QStringLiteral("6"));
    SongQueue::shared().addDownloadSong(added);
    ASSERT_TRUE(sv::test::waitUntil([&] { return done; }));
    // Joined before reading, so the restore can no longer change the list during the checks.
    SongQueue::shared().joinRestore();
    QStringList uids;
    for (const auto &song : SongQueue::shared().getSongs(SongQueue::DownloadList))
        uids << song->uid();
    // Sorted because the order of the saved and the added song is not what is tested.
    uids.sort();
    EXPECT_EQ(uids, (QStringList{"5", "6"}));
    // The saved song must also keep the path that the restore mapped to the current folder, not
    // merely its uid.
    for (const auto &song : SongQueue::shared().getSongs(SongQueue::DownloadList)) {
        if (song->uid() == "5") {
            EXPECT_EQ(song->filePath(), ModelSession::path(0, QStringLiteral("five.mp3")));
        }
    }
}

// ---- download ----

class DownloadTest : public ModelTest {
protected:
    QByteArray content(int size) {
        // The i / 251 term breaks the 256-byte period: byte 0 is 0, while byte 256 is 1792 + 1 =
        // 1793, whose low byte is 1. Data joined at a wrong offset therefore does not compare
        // equal.
        QByteArray b(size, '\0');
        for (int i = 0; i < size; ++i)
            b[i] = char((i * 7 + i / 251) & 0xff);
        return b;
    }
    // The size given here is what the song expects, which need not match what the server sends;
    // the tests below play on that difference. A size of -1 means unknown.
    std::shared_ptr<Song> accompaniment(const QString &file, qint64 size) {
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("555"));
        song->setPath(server->baseUrl() + QStringLiteral("/files/") + file);
        song->setSize(size);
        song->allocContext(Session::sharedSession());
        return song;
    }
};

TEST_F(DownloadTest, CompleteDownloadIsVerifiedAndListed) {
    const QByteArray bytes = content(200000);
    server->setRaw(QStringLiteral("/files/acc.mp3"), 200, bytes, "audio/mpeg");
    auto song = accompaniment(QStringLiteral("acc.mp3"), bytes.size());
    song->download(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 3);
    EXPECT_EQ(song->m_status(), Song::Downloaded);
    EXPECT_EQ(song->filePath(), ModelSession::path(0, QStringLiteral("acc.mp3")));
    EXPECT_EQ(fnd::files::readAll(song->filePath()), bytes);
    // A finished song stays in the queue and is looked up by its uid, with a progress of 1.
    EXPECT_FLOAT_EQ(SongQueue::shared().getDownloadProgress(QStringLiteral("555")), 1.0f);
    EXPECT_TRUE(SongQueue::shared().isSongDownloaded(QStringLiteral("555")));
    EXPECT_EQ(SongQueue::shared().downloadQueue().size(), 1);
    EXPECT_FALSE(song->isStarted());
}

// A signed-in app's download names its token in a header, so the server counts it among the
// account's files; never in the address, which logs keep.
TEST_F(DownloadTest, ASignedInDownloadNamesItsTokenInAHeaderOnly) {
    // The login must come before the download, which takes the token of the signed-in user; for
    // uid 42 that token is "tok42".
    loginAs(QStringLiteral("42"));
    const QByteArray bytes = content(1000);
    server->setRaw(QStringLiteral("/files/signed.mp3"), 200, bytes, "audio/mpeg");
    auto song = accompaniment(QStringLiteral("signed.mp3"), bytes.size());
    song->download(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 3);
    const sv::dev::DevServer::Request asked = onlyRequest(QStringLiteral("/files/signed.mp3"));
    EXPECT_EQ(asked.header(QString::fromLatin1(DownloadSigning::kHeader)).toStdString(), "tok42");
    EXPECT_FALSE(asked.target.contains("tok42"));
}

TEST_F(DownloadTest, TruncatedTransferFailsAndResumesWhereItStopped) {
    const QByteArray bytes = content(150000);
    // First the server sends only part of the file it announced through the song's size.
    server->setRaw(QStringLiteral("/files/cut.mp3"), 200, bytes.left(60000), "audio/mpeg");
    auto song = accompaniment(QStringLiteral("cut.mp3"), bytes.size());
    song->download(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 4);
    EXPECT_EQ(song->m_status(), Song::Paused);
    // Comparing the whole list also proves that the failure was announced once and not several
    // times.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("下载伴奏失败")});
    // Data is gathered under a separate partial name, so the final name does not appear until the
    // file is complete. The 60000 bytes stay there for the next attempt.
    const QString partial = SongDownload::partialPath(song->filePath());
    EXPECT_EQ(fnd::files::size(partial), 60000);
    EXPECT_FALSE(fnd::files::exists(song->filePath()));

    // Then the whole file is there: only the rest travels.
    server->clearRequests();
    server->setRaw(QStringLiteral("/files/cut.mp3"), 200, bytes, "audio/mpeg");
    song->download(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 3);
    // The offset is the size of the partial file: bytes 0 to 59999 are present, so the request
    // starts at 60000 and 90000 bytes remain. The full comparison below shows that the two parts
    // join correctly.
    EXPECT_EQ(onlyRequest(QStringLiteral("/files/cut.mp3")).header("Range"), "bytes=60000-");
    EXPECT_EQ(fnd::files::readAll(song->filePath()), bytes);
    EXPECT_FALSE(fnd::files::exists(partial));
    EXPECT_EQ(song->m_status(), Song::Downloaded);
}

TEST_F(DownloadTest, UnknownSizeAcceptsTheFile) {
    // A cached song that never had a size (-1) takes the size the server announces.
    const QByteArray bytes = content(5000);
    server->setRaw(QStringLiteral("/files/nosize.mp3"), 200, bytes, "audio/mpeg");
    auto song = accompaniment(QStringLiteral("nosize.mp3"), -1);
    song->download(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 3);
    EXPECT_EQ(song->m_status(), Song::Downloaded);
    // The size is stored on the song as well, so later checks of the file have something to
    // compare with.
    EXPECT_EQ(song->size(), 5000);
    EXPECT_EQ(fnd::files::readAll(song->filePath()), bytes);
    EXPECT_TRUE(song->verify(song->filePath()));
}

TEST_F(DownloadTest, LongerThanExpectedIsDeleted) {
    // 3000 bytes against an expected 2000. Unlike a short transfer, one that is too long leaves
    // nothing to resume, so the partial file goes too.
    server->setRaw(QStringLiteral("/files/long.mp3"), 200, content(3000), "audio/mpeg");
    auto song = accompaniment(QStringLiteral("long.mp3"), 2000);
    song->download(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 4);
    EXPECT_FALSE(fnd::files::exists(song->filePath()));
    EXPECT_FALSE(fnd::files::exists(SongDownload::partialPath(song->filePath())));
    // verify() of a wrong-sized file deletes it.
    const QString wrong = makeFile(sv::test::tempDir() + QStringLiteral("/w.mp3"), 10);
    EXPECT_FALSE(song->verify(wrong));
    EXPECT_FALSE(fnd::files::exists(wrong));
}

TEST_F(DownloadTest, AReplyOfUnknownLengthStopsAtTheLimit) {
    // No size on the song and no Content-Length: a plain HTTP/1.0-style reply that ends when the
    // peer closes. It must not write without end.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&raw, &QTcpServer::newConnection, [&] {
        QTcpSocket *c = raw.nextPendingConnection();
        QObject::connect(c, &QTcpSocket::readyRead, c, [c, this] {
            c->readAll();
            c->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\n");
            c->write(content(20000));
            // Qt sends the bytes still waiting to be written before it closes the socket, so the
            // reply is not cut short here.
            c->disconnectFromHost();
        });
    });
    // The limit is shared by all downloads in the process, so it is put back before the first
    // check. With 4000 allowed and 20000 sent, the transfer must fail.
    const qint64 before = SongDownload::unannouncedLimit();
    SongDownload::setUnannouncedLimit(4000);
    auto song = accompaniment(QStringLiteral("endless.mp3"), -1);
    // Replaces the DevServer address set by the helper with the port the raw server was given.
    song->setPath(QStringLiteral("http://127.0.0.1:%1/endless.mp3").arg(raw.serverPort()));
    song->download(Session::sharedSession());
    const int status = waitDone(*song);
    SongDownload::setUnannouncedLimit(before);
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(fnd::files::exists(song->filePath()));
    EXPECT_LE(fnd::files::size(SongDownload::partialPath(song->filePath())), 20000);
}

TEST_F(DownloadTest, MissingFileAndUnsafeNameFail) {
    // Decoded, this name would climb two folders up. No content is set for it on the server
    // either, so the download ends with status 4.
    auto song = accompaniment(QStringLiteral("..%2F..%2Fescape.mp3"), 10);
    song->download(Session::sharedSession());
    ASSERT_EQ(waitDone(*song), 4);
    // The file's folder must be exactly the songs folder, and the name must be a replacement, not
    // the last part of the decoded path.
    EXPECT_EQ(QFileInfo(song->filePath()).absolutePath(), QFileInfo(ModelSession::path(0)).absoluteFilePath());
    EXPECT_NE(QFileInfo(song->filePath()).fileName(), "escape.mp3");
    EXPECT_EQ(toasts, QStringList{QStringLiteral("下载伴奏失败")});
}

}  // namespace
