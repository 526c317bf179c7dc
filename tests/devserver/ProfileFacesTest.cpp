// The profile a person saves on the stateful local server: every field a save sends is kept (or
// the whole save refused), a later save keeps what it does not send; and the face he uploads is
// his face everywhere: his posts, his comments, his private messages and the rooms' people lists.
#include "ApiStateFixture.h"
#include "LiveSignalRoutes.h"
#include "SigPeer.h"
#include "SigServer.h"

#include <QJsonArray>
#include <QUrl>

namespace sv::dev::test {
namespace {

// Drives a running local server over HTTP and checks that what a profile save stores is what later
// answers show. Saved fields and uploaded pictures go to one address, as form text or as a
// multipart file, and each test then reads the result back through other answers. The face tests
// upload first, because the address that upload returns is what posts, comments, messages and
// people lists are compared with. The picture is four leading bytes plus 64 filler bytes, so
// equality of bytes shows it was served unchanged.
const QByteArray kFaceJpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'f');

// Values alone are percent-encoded; keys go in as they are and must be plain ASCII. The "&" is put
// before each pair but the first: totid=1001 and content=好听 give
// "totid=1001&content=%E5%A5%BD%E5%90%AC". An empty list gives an empty body.
std::string form(const QList<std::pair<const char *, QString>> &fields) {
    QByteArray out;
    for (const auto &[key, value] : fields)
        out += (out.isEmpty() ? "" : "&") + QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
    return out.toStdString();
}

class ProfileFacesTest : public ApiStateFixture {
protected:
    QJsonObject me() { return call("/api/content/user/info").value("result").toObject(); }
    // Returns the whole reply, not its "result", because callers look for the "error" key beside
    // it.
    QJsonObject modify(const QList<std::pair<const char *, QString>> &fields) {
        return call("/api/content/user/modify", form(fields));
    }
    // Posts with its own client because the picture travels as a multipart item, not as form text.
    // A missing reply or one without a face gives an empty string, and EXPECT_TRUE does not stop
    // the test, so callers assert that the address is not empty.
    QString uploadFace() {
        httplib::Client c("127.0.0.1", server->port());
        httplib::MultipartFormDataItems items = {{"img_path", kFaceJpeg.toStdString(), "file.png", "image/jpeg"}};
        auto res = c.Post("/api/content/user/modify", items);
        EXPECT_TRUE(res);
        return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("result").toObject().value("face").toString()
                   : QString();
    }
    QByteArray fetch(const QString &url) {
        httplib::Client c("127.0.0.1", server->port());
        const QUrl u(url);
        auto res = c.Get((u.path() + (u.hasQuery() ? "?" + u.query(QUrl::FullyEncoded) : QString())).toStdString());
        return res && res->status == 200 ? QByteArray::fromStdString(res->body) : QByteArray();
    }
};

TEST_F(ProfileFacesTest, EverySavedFieldIsKeptAndALaterSaveKeepsWhatItDoesNotSend) {
    const QJsonObject first = modify({{"signature", "爱唱歌"}, {"birthday", "1993-05-12"}, {"city", "杭州"}, {"single", "1"}, {"gender", "2"}});
    ASSERT_FALSE(first.contains("error")) << QJsonDocument(first).toJson().toStdString();
    // The answer is the saved profile, and so is every later read.
    for (const QJsonObject &user : {first.value("result").toObject(), me()}) {
        EXPECT_EQ(user.value("signature").toString(), "爱唱歌");
        EXPECT_EQ(user.value("birthday").toString(), "1993-05-12");
        EXPECT_EQ(user.value("city").toString(), "杭州");
        // toString() on a JSON number gives an empty string, so these checks also require the
        // codes to be sent as strings.
        EXPECT_EQ(user.value("single").toString(), "1");
        EXPECT_EQ(user.value("gender").toString(), "2");
    }
    // A save of the signature alone leaves the rest.
    ASSERT_FALSE(modify({{"signature", "换个签名"}, {"gender", "2"}, {"single", "1"}}).contains("error"));
    EXPECT_EQ(me().value("birthday").toString(), "1993-05-12");
    EXPECT_EQ(me().value("city").toString(), "杭州");
    EXPECT_EQ(me().value("signature").toString(), "换个签名");

    // What cannot be kept is refused, and nothing of that save is kept.
    const struct { const char *what; QList<std::pair<const char *, QString>> fields; } refused[] = {
        {"no such date", {{"signature", "x"}, {"birthday", "1993-02-30"}}},
        {"a birthday to come", {{"signature", "x"}, {"birthday", QDate::currentDate().addDays(2).toString(Qt::ISODate)}}},
        {"a relationship with no code", {{"signature", "x"}, {"single", "7"}}},
        {"a gender with no code", {{"signature", "x"}, {"gender", "3"}}},
        {"a city of 65 characters", {{"signature", "x"}, {"city", QString(65, u'城')}}},
    };
    // Each case pairs one bad value with the signature "x", which would be stored if the server
    // applied the fields one by one. The future birthday lies two days ahead, so it is still to
    // come if midnight passes during the test.
    for (const auto &c : refused) {
        const QJsonObject reply = modify(c.fields);
        EXPECT_TRUE(reply.contains("error")) << c.what;
    }
    // One read after all the refusals is enough: any of them that had been partly kept would show
    // here as "x" or as its bad value.
    const QJsonObject after = me();
    EXPECT_EQ(after.value("signature").toString(), "换个签名");
    EXPECT_EQ(after.value("birthday").toString(), "1993-05-12");
    EXPECT_EQ(after.value("single").toString(), "1");
    EXPECT_EQ(after.value("gender").toString(), "2");
}

TEST_F(ProfileFacesTest, AnUploadedFaceShowsOnPostsCommentsAndMessages) {
    const QString face = uploadFace();
    ASSERT_FALSE(face.isEmpty());
    // The bytes are checked once at the source; after this, an equal address elsewhere means an
    // equal picture.
    ASSERT_EQ(fetch(face), kFaceJpeg);

    // His post and a comment he writes now.
    const QJsonObject post = call("/api/content/weibo/show?id=1001").value("result").toObject();
    // The face checks below mean something only if the post is his own, so another author stops
    // the test here.
    ASSERT_EQ(post.value("uid").toString(), kMe);
    EXPECT_EQ(post.value("face").toString(), face);
    // The original may have an address of its own, so its bytes are compared instead of its
    // address.
    EXPECT_EQ(fetch(post.value("face_original").toString()), kFaceJpeg);
    ASSERT_FALSE(call("/api/content/weibo/new_comment", form({{"totid", "1001"}, {"content", "好听"}})).contains("error"));
    const QJsonArray comments =
        call("/api/content/weibo/topic_comments?id=1001").value("result").toObject().value("comments").toArray();
    ASSERT_FALSE(comments.isEmpty());
    // Reads the first entry, so the comment just written has to lead the list.
    EXPECT_EQ(comments.at(0).toObject().value("face").toString(), face);

    // A private message he sends.
    ASSERT_FALSE(call("/api/content/pm/add", form({{"touser", "10"}, {"text", "你好"}})).contains("error"));
    const QJsonObject messages = call("/api/content/pm/getmessagelist");
    bool seen = false;
    // Visits every value of the answer, so the check does not depend on how deep the messages are
    // nested. Values that are no objects turn into empty ones and match nothing. Without the seen
    // flag, a list lacking his message would pass unnoticed.
    sv::test::forEachJsonValue(messages, [&](const QJsonValue &v) {
        const QJsonObject o = v.toObject();
        if (o.value("from").toString() == kMe && o.contains("from_face")) {
            EXPECT_EQ(o.value("from_face").toString(), face);
            seen = true;
        }
    });
    EXPECT_TRUE(seen) << QJsonDocument(messages).toJson().toStdString();
}

// The room's people lists name the account's own face, the one his chat lines show.
TEST_F(ProfileFacesTest, TheRoomsPeopleListShowsTheAccountsOwnFace) {
    const QString apiSig = QStringLiteral("api-server-only");
    sv::sig::SigServer sig{sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath())};
    // Both servers get the same signature: this one before it starts, the API server through the
    // routes installed below, which also take the port of the started server.
    sig.setApiSig(apiSig);
    ASSERT_TRUE(sig.start());
    installLiveSignalRoutes(*server, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig(), apiSig);
    const QString face = uploadFace();
    ASSERT_FALSE(face.isEmpty());
    SigPeer singer;
    // He joins the room as kMe before the people list is asked for, so that there is an entry of
    // his to look at.
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), kMe, "1001"));

    const QJsonObject people = call("/api/content/live/getusers?rid=1001").value("result").toObject();
    QStringList faces;
    sv::test::forEachJsonValue(people, [&](const QJsonValue &v) {
        const QJsonObject o = v.toObject();
        // The uid goes through a variant so that a number and a string compare alike.
        if (o.value("uid").toVariant().toString() == kMe)
            faces << o.value("face").toString();
    });
    ASSERT_FALSE(faces.isEmpty()) << QJsonDocument(people).toJson().toStdString();
    // He may be listed more than once, and each entry has to carry the uploaded face.
    for (const QString &f : faces) {
        EXPECT_EQ(f, face);
        EXPECT_EQ(fetch(f), kFaceJpeg);
    }
    EXPECT_EQ(fetch(QStringLiteral("/api/content/user/getface?uid=") + kMe), kFaceJpeg) << "what his chat lines show";
}

}  // namespace
}  // namespace sv::dev::test
