// A work posted through a stalled server: the app asks the block upload's own state what the
// server already has and finishes only what is missing. A work the server assembled while its
// answer was lost is finished by its last block alone (the server answers the same post); a work
// whose cover failed after it was stored sends only the cover when it goes on, and shows as
// shared once the cover is in. Against the stateful server, stopped and started over its folder.
#include "ApiStateFixture.h"

#include "Files.h"
#include "ModelSession.h"
#include "Song.h"

#include <QImage>

namespace sv::dev::test {
namespace {

class UploadResumeTest : public ApiStateFixture {
protected:
    void SetUp() override {
        ApiStateFixture::SetUp();
        Song::setToastSink([this](const QString &t) { toasts << t; });
    }
    void TearDown() override {
        Song::setToastSink(nullptr);
        ApiStateFixture::TearDown();
    }

    // A recording of `size` bytes in the mixers folder, sung on the fixtures' accompaniment 123.
    std::shared_ptr<Song> recording(const QString &name, int size, bool withCover) {
        const QString file = ModelSession::path(4, name);
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char((i * 13 + size) & 0xff));
        EXPECT_TRUE(fnd::files::writeAtomically(file, bytes));
        auto song = songFor(file);
        if (withCover) {
            const QString cover = ModelSession::path(4, name + QStringLiteral(".png"));
            QImage picture(32, 32, QImage::Format_RGB32);
            picture.fill(Qt::darkMagenta);
            EXPECT_TRUE(picture.save(cover, "PNG"));
            song->setAlbum_imgPaths({cover});
        }
        return song;
    }
    static std::shared_ptr<Song> songFor(const QString &file) {
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("123"));
        song->setName(QStringLiteral("月亮代表我的心"));
        song->setFileURL(QUrl::fromLocalFile(file));
        return song;
    }
    int requestsTo(const char *key) const {
        return int(sv::test::requestsTo(*server, sv::test::apiPath(QLatin1String(key))).size());
    }

    QStringList toasts;
};

TEST_F(UploadResumeTest, AWorkTheServerFinishedWhileItsAnswerWasLostIsFinishedByItsLastBlock) {
    auto sent = recording(QStringLiteral("lost.m4a"), 150000, false);
    sent->upload(Session::sharedSession(), QStringLiteral("stall"));
    ASSERT_EQ(waitDone(*sent), 3);
    const QString fcid = sent->weibo() ? sent->weibo()->fcid() : QString();
    ASSERT_FALSE(fcid.isEmpty());
    const int posts = int(timeline(4)->weiboList().size());

    // The app never heard that answer: its work is paused, with no post.
    restartServer();
    auto resumed = songFor(sent->filePath());
    resumed->setM_status(4);
    resumed->upload(Session::sharedSession(), QStringLiteral("stall"));
    ASSERT_EQ(waitDone(*resumed), 3) << resumed->error().description().toStdString();
    ASSERT_TRUE(resumed->weibo());
    EXPECT_EQ(resumed->weibo()->fcid(), fcid) << "the same post";
    EXPECT_TRUE(resumed->isAlbumUploaded()) << "shown as shared";
    EXPECT_EQ(requestsTo("content.upload.upload2"), 1) << "the last block alone";
    EXPECT_EQ(int(timeline(4)->weiboList().size()), posts) << "no second post";
    EXPECT_FALSE(toasts.contains(QStringLiteral("上传作品失败")));
}

TEST_F(UploadResumeTest, AWorkWhoseCoverFailedSendsOnlyTheCoverWhenItGoesOn) {
    // The server takes the work but its cover never gets through (the server stalls).
    server->setRoute(QStringLiteral("*"), QStringLiteral("/api/content/album/fc_addcover"), [](const DevServer::Request &) {
        DevServer::Reply r;
        r.status = 503;
        r.body = "stalled";
        return r;
    });
    auto song = recording(QStringLiteral("covered.m4a"), 90000, true);
    song->upload(Session::sharedSession(), QStringLiteral("cover"));
    ASSERT_TRUE(sv::test::waitUntil([&] { return toasts.contains(QStringLiteral("上传封面失败")); }));
    settle();
    ASSERT_TRUE(song->weibo());
    const QString fcid = song->weibo()->fcid();
    ASSERT_FALSE(fcid.isEmpty());
    EXPECT_FALSE(song->isAlbumUploaded());

    // 继续, on the server started again.
    restartServer();
    toasts.clear();
    song->upload(Session::sharedSession(), QStringLiteral("cover"));
    ASSERT_TRUE(sv::test::waitUntil([&] { return song->isAlbumUploaded() || !toasts.isEmpty(); }));
    settle();
    EXPECT_TRUE(song->isAlbumUploaded()) << toasts.join(u',').toStdString();
    EXPECT_EQ(song->m_status(), 6);
    EXPECT_EQ(song->weibo()->fcid(), fcid);
    EXPECT_EQ(requestsTo("content.upload.upload_request2"), 0) << "the work is not sent again";
    EXPECT_EQ(requestsTo("content.upload.upload2"), 0);
    EXPECT_EQ(requestsTo("content.album.fc_addcover"), 1);
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(u',').toStdString();
}

}  // namespace
}  // namespace sv::dev::test
