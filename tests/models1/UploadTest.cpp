// The resumable block upload of a recording against the local server: which blocks travel for a
// block map, what each block carries, how the upload ends, and a transfer that is cut half-way
// and resumed with only the missing blocks.

#include "ModelTest.h"

#include "HttpClient.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "Session.h"
#include "SessionDefaults.h"
#include "Song.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "UploadBank.h"
#include "WeiBo.h"

#include <QFile>

namespace {

// Runs Song::upload end to end against an in-process server. Most tests script the reply to the
// map request (kMap) and to the block posts (kBlock), start the upload, and use waitDone for the
// closing status, where 3 means the work is stored and 4 that the upload failed. They then compare
// the requests the server recorded with the song, the session and SongQueue. Routes are set before
// upload is called, because the map reply decides which blocks follow. The resume test replaces
// the scripted replies with an UploadBank that stores the blocks in a folder.
const QString kMap = QStringLiteral("/api/content/upload/upload_request2");
const QString kBlock = QStringLiteral("/api/content/upload/upload2");
const QString kCover = QStringLiteral("/api/content/album/fc_addcover");

// A block reply that carries a post. Its content field is itself a query string, and the fcid
// placed there is what song->weibo()->fcid() returns later. Uploads that receive this reply end in
// 3, while a reply holding only a bank does not complete the work.
QByteArray postReply(const QString &fcid) {
    return QStringLiteral(R"({"result":{"tid":"777","uid":"42","type":"first","totid":"0","content":"name=S&bzid=123&fcid=%1&real=hi"}})")
        .arg(fcid)
        .toUtf8();
}

class UploadTest : public ModelTest {
protected:
    // The uid set here is what the requests carry as bzid, and it is also the key for progress in
    // SongQueue. The context is allocated before the song is returned, since tests read its
    // process value after the upload.
    std::shared_ptr<Song> recording(qint64 size, const QString &name = QStringLiteral("rec.mp4")) {
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("123"));
        song->setName(QStringLiteral("S"));
        song->setFileURL(QUrl::fromLocalFile(makeFile(ModelSession::path(4, name), size)));
        song->allocContext(Session::sharedSession());
        return song;
    }
    // Indexes come in the order the server recorded the requests, so comparing with a list also
    // checks the sending order. toInt gives 0 for a missing or unreadable field, which would show
    // up as an extra block 0.
    QList<int> sentBlocks() const {
        QList<int> out;
        for (const auto &r : requestsTo(kBlock))
            out << r.formValue("block").toInt();
        return out;
    }
};

// In bank, the character at position i speaks for block i and only '1' means the server holds it,
// so "101" leaves block 1 to send. A leading minus voids the whole map.
struct BlockCase {
    const char *name;
    qint64 size;
    const char *bank;
    QList<int> expected;
};

TEST_F(UploadTest, BlockMapDecidesWhichBlocksTravel) {
    const BlockCase cases[] = {
        {"three whole blocks, empty map", 3 * 65536, "", {0, 1, 2}},
        {"one byte over a block", 65537, "", {0, 1}},
        {"server has blocks 0 and 2", 3 * 65536, "101", {1}},
        {"a map starting with minus keeps nothing", 3 * 65536, "-1", {0, 1, 2}},
        {"a short map sends what lies past it", 3 * 65536, "1", {1, 2}},
        {"garbage in the map counts as missing", 3 * 65536, "1x?", {1, 2}},
    };
    loginAs(QStringLiteral("42"));
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous case's requests, otherwise sentBlocks would add up across cases and
        // onlyRequest(kMap) would find more than one.
        server->clearRequests();
        server->setJson(kMap, QStringLiteral(R"({"result":{"bank":"%1","block_size":"65536"}})").arg(c.bank).toUtf8());
        // The reply never carries a post, so a case ends in 4 even when each of its blocks was
        // answered.
        server->setJson(kBlock, R"({"result":{"bank":"0"}})");
        auto song = recording(c.size);
        song->upload(Session::sharedSession(), QStringLiteral("hello"));
        EXPECT_EQ(waitDone(*song), 4);   // no post came back
        EXPECT_EQ(sentBlocks(), c.expected);
        for (const auto &r : requestsTo(kBlock)) {
            const int i = r.formValue("block").toInt();
            EXPECT_EQ(r.formValue("block_size"), "65536");
            // Rounds up to whole blocks: 65537 bytes give (65537 + 65535) / 65536 = 2. The count
            // covers the whole file, including blocks the server already holds.
            EXPECT_EQ(r.formValue("blocks"), QString::number((c.size + 65535) / 65536));
            EXPECT_EQ(r.formValue("song_size"), QString::number(c.size));
            EXPECT_EQ(r.formValue("bzid"), "123");
            EXPECT_EQ(r.formValue("uid"), "42");
            EXPECT_EQ(r.formValue("content"), "hello");
            EXPECT_EQ(r.formValue("is_invite"), "0");
            EXPECT_FALSE(r.formValue("time").isEmpty());
            EXPECT_EQ(r.formValue("sig"), "tok42");
            const auto *part = r.file("upfile");
            ASSERT_NE(part, nullptr);
            QFile f(song->filePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            f.seek(qint64(i) * 65536);
            // The read stops at the end of the file, so a short last block is compared at its true
            // length: block 1 of the 65537-byte file is a single byte.
            EXPECT_EQ(part->readBytes(), f.read(65536));
        }
        // The map request is a GET carrying the upload parameters.
        const auto map = onlyRequest(kMap);
        EXPECT_EQ(map.method, "GET");
        EXPECT_EQ(map.queryValue("bzid"), "123");
        EXPECT_EQ(map.queryValue("time"), song->fileTimeParameter());
    }
}

TEST_F(UploadTest, StoredWorkFinishesThenTheCoverFollows) {
    // With the test clock the delayed cover request cannot start by itself, which lets the test
    // check that none has gone out before the clock is advanced.
    fnd::Scheduler::instance().useTestClock();
    loginAs(QStringLiteral("42"));
    server->setJson(kMap, R"({"result":{"bank":"","block_size":"65536"}})");
    server->setJson(kBlock, postReply(QStringLiteral("5555")));
    server->setJson(kCover, R"({"result":"ok"})");
    const QString cover = makeFile(sv::test::tempDir() + QStringLiteral("/cover.jpg"), 300);
    auto song = recording(1000);
    song->setAlbum_imgPaths({cover});
    StatusLog log;
    log.observe(*song);
    // Both reads use the same fallback of 2, so the comparison holds even if the key was never
    // stored: before is then 2 and the upload must leave 3.
    const qint64 before = SessionDefaults::integerForKey(QStringLiteral("userdefault_itunes_count"), 2);
    song->upload(Session::sharedSession(), QStringLiteral("hi"));
    ASSERT_EQ(waitDone(*song), 3);
    EXPECT_FLOAT_EQ(song->context()->process(), 1.0f);
    EXPECT_FLOAT_EQ(SongQueue::shared().getUploadProgress(song->uid()), 1.0f);
    EXPECT_EQ(song->requestResultString(), QString::fromUtf8(postReply(QStringLiteral("5555"))));   // the last block's reply
    ASSERT_TRUE(song->weibo());
    EXPECT_EQ(song->weibo()->fcid(), "5555");
    EXPECT_EQ(SessionDefaults::integerForKey(QStringLiteral("userdefault_itunes_count"), 2), before + 1);
    EXPECT_TRUE(requestsTo(kCover).isEmpty());

    fnd::Scheduler::instance().advance(0.2);
    // Waits for the status as well as the request, because the server records the request before
    // the song has handled its reply.
    sv::test::waitUntil([&] { return !requestsTo(kCover).isEmpty() && song->m_status() == Song::AlbumUploaded; });
    const auto req = onlyRequest(kCover);
    EXPECT_EQ(req.formValue("fcid"), "5555");
    const auto *part = req.file("upfile");
    ASSERT_NE(part, nullptr);
    // The part is sent under a fixed name, whatever the cover is called on disk (here cover.jpg).
    EXPECT_EQ(part->fileName, "file.png");
    EXPECT_EQ(part->size, 300);
    EXPECT_EQ(song->m_status(), Song::AlbumUploaded);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(UploadTest, MapErrorSendsNothingAndFails) {
    server->setJson(kMap, R"({"error":"x","code":118,"errmsg":"上传歌曲不合法"})");
    // 70000 bytes would need two blocks of 65536, so an empty block list shows that the map error
    // stopped the upload.
    auto song = recording(70000);
    SongQueue::shared().addUploadSong(song);
    song->upload(Session::sharedSession(), QString());
    EXPECT_EQ(waitDone(*song), 4);
    EXPECT_TRUE(requestsTo(kBlock).isEmpty());
    EXPECT_EQ(song->m_status(), Song::Paused);
    EXPECT_EQ(song->error().code(), 118);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("上传作品失败")});
    // The failure is reported to the share log, and the song stays queued and listed.
    EXPECT_TRUE(server->waitForRequests(2, sv::test::waitBound(2)));
    // The two requests awaited above are the map request and this report. The reply's errmsg
    // travels in info, while the toast shows a general text.
    const auto log = onlyRequest(QStringLiteral("/api/content/log/snslog"));
    EXPECT_EQ(log.queryValue("type"), "localWeibo");
    EXPECT_EQ(log.queryValue("success"), "no");
    EXPECT_EQ(log.queryValue("info"), "上传歌曲不合法");
    EXPECT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    ASSERT_EQ(SongQueue::shared().getUploadSongs().size(), 1);
    EXPECT_EQ(SongQueue::shared().getUploadSongs().front()->m_status(), Song::Paused);
}

TEST_F(UploadTest, PostAfterAFailedBlockStillFinishes) {
    // Block 1 fails on the way; the last block's reply carries the post: the work is stored.
    server->setJson(kMap, R"({"result":{"bank":"","block_size":"65536"}})");
    server->setRoute(QStringLiteral("POST"), kBlock, [](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply reply;
        if (r.formValue("block") == "1")
            reply.status = 500;
        else if (r.formValue("block") == "2")
            reply.body = postReply(QStringLiteral("66"));
        else
            reply.body = R"({"result":{"bank":"100"}})";
        return reply;
    });
    auto song = recording(3 * 65536);
    StatusLog log;
    log.observe(*song);
    song->upload(Session::sharedSession(), QString());
    EXPECT_EQ(waitDone(*song), 3);
    // The last observed status must also be 3, so the failed block may not report a 4 after the
    // work is stored.
    EXPECT_EQ(log.last(), 3);
    EXPECT_FLOAT_EQ(song->context()->process(), 1.0f);
    EXPECT_FALSE(song->error());
    EXPECT_EQ(song->m_status(), Song::Uploaded);
    EXPECT_FALSE(song->isStarted());
}

// Progress is the share of '1' characters: "1101" has three out of four, giving 0.75. An empty
// bank, a bank that is not a string, or a reply that is not a dictionary gives a negative value,
// so it cannot be mistaken for a real 0.
TEST_F(UploadTest, ProgressFollowsTheBank) {
    fnd::Value reply = fnd::Value::fromJson(R"({"result":{"bank":"1101"}})");
    EXPECT_DOUBLE_EQ(Song::bankProgress(reply), 0.75);
    EXPECT_LT(Song::bankProgress(fnd::Value::fromJson(R"({"result":{"bank":""}})")), 0);
    EXPECT_LT(Song::bankProgress(fnd::Value::fromJson(R"({"result":{"bank":{"a":1}}})")), 0);
    EXPECT_LT(Song::bankProgress(fnd::Value::fromJson(R"(["x"])")), 0);
}

TEST_F(UploadTest, BankRepliesMoveTheSessionProgressWithANotice) {
    server->setJson(kMap, R"({"result":{"bank":"","block_size":"65536"}})");
    server->setRoute(QStringLiteral("POST"), kBlock, [](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply reply;
        reply.body = r.formValue("block") == "3" ? postReply(QStringLiteral("12")) : QByteArray(R"({"result":{"bank":"1101"}})");
        return reply;
    });
    QObject observer;
    std::vector<double> notices;
    SongQueue::shared().addUploadObserver(&observer, [&](const fnd::KeyChange &c) {
        // Notices carry a dictionary keyed by song uid. The fallback of -1 keeps a notice without
        // this song apart from real progress.
        notices.push_back(c.newValue.value(QStringLiteral("123")).toDouble(-1));
    });
    auto song = recording(4 * 65536);
    song->upload(Session::sharedSession(), QString());
    ASSERT_EQ(waitDone(*song), 3);
    EXPECT_NE(std::find(notices.begin(), notices.end(), 0.75), notices.end());
    // The bank replies never go beyond 0.75, so the final 1.0 must come from the post in block 3's
    // reply.
    EXPECT_EQ(notices.back(), 1.0);
    SongQueue::shared().removeUploadObserver(&observer);
}

TEST_F(UploadTest, NoFileOrARunningUploadSendsNothing) {
    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("1"));
    song->upload(Session::sharedSession(), QString());
    settle();
    EXPECT_TRUE(server->requests().isEmpty());
}

// A block map so large no block could be streamed sensibly is refused before anything travels.
TEST_F(UploadTest, AbsurdBlockSizeFailsCleanly) {
    // A 1000-byte file would fit in one block of this size, so it is the block size itself that
    // causes the refusal, not the length of the recording.
    server->setJson(kMap, R"({"result":{"bank":"","block_size":"99999999999"}})");
    auto song = recording(1000);
    song->upload(Session::sharedSession(), QString());
    EXPECT_EQ(waitDone(*song), 4);
    EXPECT_TRUE(requestsTo(kBlock).isEmpty());
    EXPECT_EQ(song->m_status(), Song::Paused);
}

TEST_F(UploadTest, InterruptedUploadResumesWithTheMissingBlocks) {
    const QString bankDir = sv::test::tempDir() + QStringLiteral("/bank");
    sv::dev::UploadBank bank(bankDir);
    // Slows each block down so that the server can be stopped after at least four blocks but
    // before the last.
    bank.setBlockDelayMs(30);
    bank.install(*server);
    loginAs(QStringLiteral("42"));
    fnd::Scheduler::instance().useTestClock();   // the app's patience with a silent server
    // 655483 bytes make eleven blocks, the last holding only 123 bytes, so the resumed run also
    // covers a short block.
    const qint64 size = 10 * 65536 + 123;
    auto song = recording(size);
    SongQueue::shared().addUploadSong(song);
    song->upload(Session::sharedSession(), QStringLiteral("first take"));
    ASSERT_TRUE(sv::test::waitUntil([&] { return bank.blocksAccepted() >= 4; }, 10));
    // The server goes away half-way.
    const int port = server->port();
    server->stop();
    // The unanswered block is sent again for as long as a person would wait, then the app gives up.
    for (int i = 0; i < 100 && !song->isPaused(); ++i) {
        sv::test::waitUntil([&] { return HttpClient::operationCountOnThisThread() == 0 || song->isPaused(); }, 2);
        // Retries wait on the test clock, so each round lets the running request end and then
        // moves time on by one pause. The limit of 100 rounds keeps the loop finite if the song
        // never pauses.
        fnd::Scheduler::instance().advance(Song::kStallRetryPause);
    }
    EXPECT_EQ(waitDone(*song, 20), 4);
    EXPECT_EQ(song->m_status(), Song::Paused);
    const int before = bank.blocksAccepted();
    // At least one block must be left over, or the second run would have nothing to resume.
    ASSERT_LT(before, 11);
    EXPECT_TRUE(bank.assembledFiles().isEmpty());

    // A new server over the same bank folder, on the same address.
    startServer(port);
    sv::dev::UploadBank bank2(bankDir);
    bank2.install(*server);
    song->upload(Session::sharedSession(), QStringLiteral("first take"));
    ASSERT_EQ(waitDone(*song, 20), 3);
    // bank2 finds the stored blocks in the folder but counts only what it accepts itself: if the
    // first run stored 5, this one must take exactly 6.
    EXPECT_EQ(bank2.blocksAccepted(), 11 - before);
    QList<int> firstRun = bank.acceptedIndexes();
    for (int i : bank2.acceptedIndexes())
        EXPECT_FALSE(firstRun.contains(i)) << i;
    ASSERT_EQ(bank2.assembledFiles().size(), 1);
    QFile original(song->filePath()), assembled(bank2.assembledFiles().front());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(assembled.open(QIODevice::ReadOnly));
    EXPECT_EQ(assembled.size(), size);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both files in full.
    EXPECT_TRUE(original.readAll() == assembled.readAll());
    EXPECT_EQ(song->m_status(), Song::Uploaded);
}

}  // namespace
