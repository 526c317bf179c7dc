// What the stateful local server tells a zone about an account: the counts of its album,
// favourites, likes and invitations, its faces and background, which pictures sent to
// "content.user.modify" and "content.user.homeimage" replace with new addresses every time;
// and the user reports it keeps (an unknown target is refused).

#include "ApiStateFixture.h"

#include <QJsonArray>

namespace {

// Checks over HTTP that uploads change the profile's counts and picture addresses, that those
// addresses serve the bytes sent, and that bad uploads and reports are refused. The first test is
// one growing story: two album pictures, two faces and a background are uploaded in turn, and
// later steps compare with addresses that earlier ones returned, up to a restart. The second runs
// tables of bad input and then looks for traces in the profile. Two different pictures are used so
// that the newest can be told by its bytes.
const QByteArray kFacePng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
const QByteArray kFaceJpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'j');

class ProfileStateTest : public sv::dev::test::ApiStateFixture {
protected:
    // The file name and type sent are the same whatever the bytes are, so cases differ by content
    // and not by label. Without a reply the result is an empty object, whose "code" reads as 0.
    QJsonObject postFile(const std::string &path, const std::string &field, const QByteArray &bytes) {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(20, 0);
        httplib::MultipartFormDataItems items = {{field, bytes.toStdString(), "file.png", "image/png"}};
        auto res = c.Post(path, items);
        EXPECT_TRUE(res) << path;
        return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
    }
    QJsonObject me() { return call("/api/content/user/info").value("result").toObject(); }
};

TEST_F(ProfileStateTest, TheProfileCarriesTheZonesCountsAndPictures) {
    QJsonObject user = me();
    // Asks just for the keys to be present; a value may still be empty, as the background is
    // before its first upload.
    for (const char *key : {"pic_count", "topic_favorite_count", "liked_count", "invite_count", "homeimage", "face_small", "face_original"})
        EXPECT_TRUE(user.contains(key)) << key;
    EXPECT_EQ(user.value("pic_count").toString(), "0");
    EXPECT_EQ(user.value("album_img").toString(), "") << "no album picture: the app draws its own";
    ASSERT_FALSE(postFile("/api/content/album/user_addimage", "file", kFacePng).contains("error"));
    ASSERT_FALSE(postFile("/api/content/album/user_addimage", "file", kFaceJpeg).contains("error"));
    EXPECT_EQ(me().value("pic_count").toString(), "2");
    // The album tile names the newest picture's small address, which serves its bytes.
    const QJsonArray small = call("/api/content/album/user_album?uid=0").value("result").toObject().value("simages").toArray();
    // Entry 0 is read next, so the size is asserted first; the newest picture has to come first in
    // the list.
    ASSERT_EQ(small.size(), 2);
    const QString albumImg = me().value("album_img").toString();
    EXPECT_EQ(albumImg, small.at(0).toObject().value("url").toString());
    {
        httplib::Client c("127.0.0.1", server->port());
        const QUrl url(albumImg);
        auto got = c.Get((url.path() + "?" + url.query()).toStdString());
        ASSERT_TRUE(got);
        // The JPEG was uploaded after the PNG, so its bytes show that the tile names the newest
        // picture and not the first.
        EXPECT_EQ(QByteArray::fromStdString(got->body), kFaceJpeg);
    }

    // A new face at new addresses each time, the bytes served back; the other fields kept.
    const QJsonObject first = postFile("/api/content/user/modify", "img_path", kFacePng).value("result").toObject();
    const QJsonObject second = postFile("/api/content/user/modify", "img_path", kFaceJpeg).value("result").toObject();
    ASSERT_FALSE(first.value("face").toString().isEmpty());
    EXPECT_NE(first.value("face").toString(), second.value("face").toString());
    EXPECT_NE(second.value("face_small").toString(), second.value("face_original").toString());
    // A fresh read has to name the second face, not the one it replaced.
    EXPECT_EQ(me().value("face").toString(), second.value("face").toString());
    // These saves sent nothing but a picture, so the nickname has to stay as it was.
    EXPECT_EQ(me().value("nickname").toString(), first.value("nickname").toString());
    httplib::Client c("127.0.0.1", server->port());
    const QUrl face(second.value("face").toString());
    auto got = c.Get((face.path() + "?" + face.query()).toStdString());
    ASSERT_TRUE(got);
    EXPECT_EQ(QByteArray::fromStdString(got->body), kFaceJpeg);

    // The background survives a restart.
    const QString home = postFile("/api/content/user/homeimage", "img_path", kFacePng).value("result").toObject().value("homeimage").toString();
    ASSERT_FALSE(home.isEmpty());
    restartServer();
    // Just the queries are compared, because the host and port in the address belong to the
    // running server and may differ after a restart.
    EXPECT_EQ(QUrl(me().value("homeimage").toString()).query(), QUrl(home).query());
    EXPECT_EQ(QUrl(me().value("album_img").toString()).query(), QUrl(albumImg).query());
}

TEST_F(ProfileStateTest, PictureChangesAndReportsRefuseBadInput) {
    // The large case is a real PNG followed by 9 << 20 = 9437184 zero bytes, so it starts as a
    // picture does and its size is what gets it refused. Empty bytes have a code of their own,
    // 116, apart from the 117 for content that is no picture.
    struct Case {
        const char *what;
        std::string path;
        QByteArray bytes;
        int code;
    } pictures[] = {
        {"a text file as a background", "/api/content/user/homeimage", "not a picture", 117},
        {"a 9 MB background", "/api/content/user/homeimage", kFacePng + QByteArray(9 << 20, '\0'), 513},
        {"an empty background", "/api/content/user/homeimage", QByteArray(), 116},
        {"a face that is no picture", "/api/content/user/modify", "<html>", 117},
    };
    for (const Case &c : pictures)
        EXPECT_EQ(postFile(c.path, "img_path", c.bytes).value("code").toInt(), c.code) << c.what;
    // Three of the refused uploads were backgrounds, and none of them may have been stored.
    EXPECT_TRUE(me().value("homeimage").toString().isEmpty());

    // Each refused report spoils one thing: the target is unknown, the target is absent or the
    // reason is absent.
    struct Report {
        const char *what;
        std::string query;
        bool accepted;
    } reports[] = {
        {"a known user", "toUid=7&toNickName=x&ReportReason=spam", true},
        {"an unknown user", "toUid=99999&ReportReason=spam", false},
        {"no target", "ReportReason=spam", false},
        {"no reason", "toUid=7", false},
    };
    // Acceptance is read from the lack of an "error" key, so the refusal's code is left open here.
    for (const Report &r : reports)
        EXPECT_EQ(!call("/api/content/feedback/report?" + r.query).contains("error"), r.accepted) << r.what;
}

}  // namespace
