// The files the server sends while strangers and members ask at once: every kind goes out from
// its file among the bounded file replies, and those are shared, so that no one client holds them
// all and a member's download starts whoever floods.
#include "AlbumArea.h"
#include "ApiState.h"
#include "DevDatabase.h"
#include "DevServer.h"
#include "DevSignIn.h"
#include "SignInArea.h"
#include "TestHttp.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace sv::dev::test {
namespace {

QJsonObject jsonOf(const httplib::Result &r) {
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
}

int statusOf(const std::string &head) {
    return head.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(head.c_str() + 9) : -1;
}

// "sig=TOKEN" added to a request target.
std::string withToken(const std::string &target, const std::string &token) {
    return target + (target.find('?') == std::string::npos ? "?" : "&") + "sig=" + token;
}

// A reader that asks for `target` and takes nothing (its receive buffer is small), so a file
// larger than what the sockets hold keeps its place until the reader goes; -1 when it cannot
// connect.
int readerTakingNothing(int port, const std::string &target, const std::string &headers = std::string()) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    sendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers + "\r\n");
    return fd;
}

// An in-process server as the program runs it (sign-in required), on a clock that moves only when
// the test moves it, so a reader that takes nothing holds its reply until it goes.
class FileSharesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<DevServer>(QStringLiteral(SV_DEVSERVER_FIXTURES));
        QString error;
        ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/state"), &error)) << error.toStdString();
        server->state()->signIn().setRequired(true);
        server->setClock([] { return std::chrono::steady_clock::time_point(); });
        ASSERT_TRUE(server->start());
        http = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        http->set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(sv::test::waitDuration(30)));
    }

    void TearDown() override {
        letGo();
        server->stop();
    }

    // A new account's id.
    std::string registerUser(const std::string &name, const std::string &password) {
        return jsonOf(http->Post("/api/content/common/register?duid=" + name + "-phone",
                                 "username=" + name + "&password=" + password + "&nickname=" + name, "application/x-www-form-urlencoded"))
            .value("result")
            .toString()
            .toStdString();
    }
    // A current token of an account, through the captcha as the app signs in.
    std::string signIn(const std::string &user, const std::string &duid,
                       const QString &password = QString::fromLatin1(SignInArea::kDefaultDevPassword)) {
        const sv::test::CaptchaReader captcha = [this](const QString &device) { return server->state()->signIn().pendingCode(device); };
        return sv::test::signInOverHttp(server->port(), QString::fromStdString(duid), QString::fromStdString(user), password, captcha).toStdString();
    }

    // A reader of `target` that takes nothing (readerTakingNothing), kept until letGo(); the status
    // of its reply.
    int holdReader(const std::string &target, const std::string &headers = std::string()) {
        const int fd = readerTakingNothing(server->port(), target, headers);
        if (fd < 0)
            return -1;
        held.push_back(fd);
        const std::string head = headOf(fd);
        EXPECT_TRUE(statusOf(head) != 503 || head.find("Retry-After: 1") != std::string::npos) << head;
        return statusOf(head);
    }
    // An album picture as large as an upload may be, of a new account of its own: its address,
    // and its bytes in `bytes` when asked.
    std::string largePicture(std::string *bytes = nullptr) {
        EXPECT_FALSE(registerUser("lender", "pw1234").empty());
        const std::string owner = signIn("lender", "lender-phone", QStringLiteral("pw1234"));
        std::string large(size_t(AlbumArea::kMaxPictureBytes), '\0');
        large.replace(0, 4, "\xff\xd8\xff\xe0");
        const QJsonObject album = jsonOf(http->Post("/api/content/album/user_addimage",
                                                    httplib::MultipartFormDataItems{{"sig", owner, "", ""}, {"file", large, "a.jpg", "image/jpeg"}}));
        const std::string pid =
            album.value("result").toObject().value("images").toArray().at(0).toObject().value("pid").toString().toStdString();
        EXPECT_FALSE(pid.empty()) << QJsonDocument(album).toJson().toStdString();
        if (bytes)
            *bytes = large;
        return "/api/content/album/picture?pid=" + pid;
    }

    // Closes every reader: their places come back.
    void letGo() {
        for (int fd : held)
            ::close(fd);
        held.clear();
    }

    std::unique_ptr<DevServer> server;
    std::unique_ptr<httplib::Client> http;
    std::vector<int> held;
};

// Strangers (no token, and on loopback all of one address) hold a few of the files being sent,
// whatever they ask for; an account holds its own share. Every kind of file a stranger can ask
// for counts among them: while strangers hold their part each is refused to them with
// Retry-After, and sent whole to a member; the member's own share ends at its bound, and another
// member's download still starts. Once the readers go, strangers are served again.
TEST_F(FileSharesTest, NoOneClientHoldsTheFilesBeingSent) {
    const std::string singer = signIn("singer", "singer-phone");
    ASSERT_FALSE(singer.empty());

    // An album picture as large as an upload may be, a stored profile picture and a room cover.
    std::string large;
    const std::string picture = largePicture(&large);
    const std::string owner = signIn("lender", "lender-phone", QStringLiteral("pw1234"));
    ASSERT_FALSE(owner.empty());
    const std::string small = "\xff\xd8\xff\xe0" + std::string(3000, 'p');
    const QJsonObject home = jsonOf(http->Post("/api/content/user/homeimage",
                                               httplib::MultipartFormDataItems{{"sig", owner, "", ""}, {"img_path", small, "h.jpg", "image/jpeg"}}));
    const std::string ownerUid = home.value("result").toObject().value("uid").toString().toStdString();
    ASSERT_FALSE(ownerUid.empty()) << QJsonDocument(home).toJson().toStdString();
    const std::string rid =
        jsonOf(http->Get("/api/content/live/getrid?sig=" + owner)).value("result").toObject().value("rid").toVariant().toString().toStdString();
    ASSERT_FALSE(rid.empty());
    const QJsonObject edited = jsonOf(http->Post("/api/content/live/edit", httplib::MultipartFormDataItems{
                                                                                {"sig", owner, "", ""}, {"rid", rid, "", ""}, {"img_path", small, "c.jpg", "image/jpeg"}}));
    ASSERT_EQ(edited.value("code").toInt(), 0) << QJsonDocument(edited).toJson().toStdString();
    // A song of the library.
    auto songs = http->Get("/api/content/hot/banzou?rn=1");
    ASSERT_TRUE(songs);
    const auto song = QRegularExpression(QStringLiteral("/library/audio/([0-9]+)\\.([a-z0-9]+)")).match(QString::fromStdString(songs->body));
    ASSERT_TRUE(song.hasMatch()) << songs->body.substr(0, 300);
    const std::string bzid = song.captured(1).toStdString();

    const std::vector<std::pair<const char *, std::string>> kinds = {
        {"an album picture", picture},
        {"a song", "/library/audio/" + bzid + "." + song.captured(2).toStdString()},
        {"a song's cover", "/api/content/url/songpic?bzid=" + bzid},
        {"a category's picture", "/library/category/" + bzid + ".jpg"},
        {"a face", "/api/content/user/getface?uid=10"},
        {"a profile picture", "/api/content/user/profile_picture?uid=" + ownerUid + "&kind=home"},
        {"a room cover", "/api/content/live/roomcover?rid=" + rid},
        {"a gift picture", "/api/content/live/giftimg?gid=1"},
        {"a fixture's medium", "/static/banzou/123.mp3"},
    };
    std::map<std::string, std::string> bodies;
    for (const auto &[kind, target] : kinds) {
        auto reply = http->Get(target);
        ASSERT_TRUE(reply) << kind;
        ASSERT_EQ(reply->status, 200) << kind;
        ASSERT_FALSE(reply->body.empty()) << kind;
        bodies[kind] = reply->body;
    }
    EXPECT_EQ(bodies["an album picture"], large);

    // A stranger's readers of the large picture.
    int sending = 0, busy = 0;
    for (int i = 0; i < DevServer::kStrangerFileStreams + 4; ++i) {
        const int status = holdReader(picture);
        sending += status == 200;
        busy += status == 503;
    }
    EXPECT_EQ(sending, DevServer::kFileStreamsPerStranger);
    EXPECT_EQ(busy, DevServer::kStrangerFileStreams + 4 - DevServer::kFileStreamsPerStranger);

    for (const auto &[kind, target] : kinds) {
        SCOPED_TRACE(kind);
        auto stranger = http->Get(target);
        ASSERT_TRUE(stranger);
        EXPECT_EQ(stranger->status, 503);
        EXPECT_EQ(stranger->get_header_value("Retry-After"), "1");
        auto member = http->Get(withToken(target, singer));
        ASSERT_TRUE(member);
        EXPECT_EQ(member->status, 200);
        EXPECT_TRUE(member->body == bodies[kind]);
    }
    auto health = http->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);

    // The singer's own readers: his share, then no more; the owner's download still starts.
    sending = busy = 0;
    for (int i = 0; i <= DevServer::kFileStreamsPerClient; ++i) {
        const int status = holdReader(withToken(picture, singer));
        sending += status == 200;
        busy += status == 503;
    }
    EXPECT_EQ(sending, DevServer::kFileStreamsPerClient);
    EXPECT_EQ(busy, 1);
    auto download = http->Get(withToken(picture, owner));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_TRUE(download->body == large);

    letGo();
    EXPECT_TRUE(sv::test::waitUntil([&] {
        auto again = http->Get(picture);
        return again && again->status == 200 && again->body == large;
    })) << "a stranger is served once the readers went";
}

// The app's own downloads name no token in their address but in a header: while a stranger holds
// every place strangers may, a signed-in app's picture is still sent, counted among its account's
// files (at most its share); a header naming no current token is a stranger's.
TEST_F(FileSharesTest, TheAppsDownloadsCountAsItsAccounts) {
    const std::string singer = signIn("singer", "singer-phone");
    std::string large;
    const std::string picture = largePicture(&large);
    for (int i = 0; i < DevServer::kFileStreamsPerStranger; ++i)
        EXPECT_EQ(holdReader(picture), 200);
    const std::string header = DevServer::kDownloadTokenHeader;
    auto forged = http->Get(picture, {{header, "no-token-of-anybody"}});
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 503);
    auto app = http->Get(picture, {{header, singer}});
    ASSERT_TRUE(app);
    EXPECT_EQ(app->status, 200);
    EXPECT_TRUE(app->body == large);

    int sending = 0;
    for (int i = 0; i <= DevServer::kFileStreamsPerClient; ++i)
        sending += holdReader(picture, header + ": " + singer + "\r\n") == 200;
    EXPECT_EQ(sending, DevServer::kFileStreamsPerClient);
}

// Accounts made within a day (anybody may make some, a few a device) share one part of the files
// being sent, each at most a few; a member's downloads keep their places however many fresh
// accounts read, and an account is a member from a day after it was made.
TEST_F(FileSharesTest, FreshAccountsShareAPartAndMembersKeepTheirs) {
    const std::string singer = signIn("singer", "singer-phone");
    const std::string picture = largePicture();
    std::vector<std::string> fresh;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "fresh" + std::to_string(i);
        ASSERT_FALSE(registerUser(name, "pw1234").empty());
        fresh.push_back(signIn(name, name + "-phone", QStringLiteral("pw1234")));
    }
    int freshSending = 0;
    for (const std::string &token : fresh) {
        int own = 0;
        for (int i = 0; i < DevServer::kFileStreamsPerClient; ++i)
            own += holdReader(withToken(picture, token)) == 200;
        EXPECT_LE(own, DevServer::kFileStreamsPerNewAccount);
        freshSending += own;
    }
    EXPECT_EQ(freshSending, DevServer::kNewAccountFileStreams);
    for (int i = 0; i < DevServer::kFileStreamsPerClient; ++i)
        EXPECT_EQ(holdReader(withToken(picture, singer)), 200) << "the member's reader " << i;

    DevDatabase db;
    QString error;
    ASSERT_TRUE(db.open(server->state()->databasePath(), &error)) << error.toStdString();
    ASSERT_TRUE(db.run("UPDATE users SET registered = registered - ? WHERE username = 'fresh3'", {ApiState::kNewAccountSeconds}));
    EXPECT_EQ(holdReader(withToken(picture, fresh.back())), 200) << "a day old, it is a member";
}

// A file request refused for its share does nothing: a work's play that is not sent counts no
// listen; one that is sent counts one.
TEST_F(FileSharesTest, APlayRefusedForItsShareCountsNoListen) {
    const std::string singer = signIn("singer", "singer-phone");
    const std::string picture = largePicture();
    DevDatabase db;
    QString error;
    ASSERT_TRUE(db.open(server->state()->databasePath(), &error)) << error.toStdString();
    const auto rows = db.query("SELECT fcid, tid FROM posts WHERE CAST(fcid AS INTEGER) > 0 AND deleted = 0 LIMIT 1");
    ASSERT_FALSE(rows.isEmpty());
    const std::string work = "/api/content/url/song?fcid=" + rows.front()[0].toString().toStdString();
    const QVariant tid = rows.front()[1];
    auto listens = [&] { return db.value("SELECT listened FROM posts WHERE tid = ?", {tid}).toLongLong(); };
    const qint64 before = listens();

    for (int i = 0; i < DevServer::kFileStreamsPerStranger; ++i)
        EXPECT_EQ(holdReader(picture), 200);
    auto refused = http->Get(work, {{"Range", "bytes=0-"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(listens(), before);

    auto played = http->Get(work, {{"Range", "bytes=0-"}, {DevServer::kDownloadTokenHeader, singer}});
    ASSERT_TRUE(played);
    EXPECT_EQ(played->status, 206);
    EXPECT_EQ(listens(), before + 1);
}

// Without sign-in there are no strangers to tell apart: every client is bounded only by all the
// files being sent at once. A large text fixture (too large to carry this server's address) goes
// out from its file like any medium and counts as one: the 33rd reader is asked to come back.
TEST(FileRepliesTest, EveryFixtureFileCountsAmongTheFilesBeingSent) {
    const QString fixtures = sv::test::tempDir() + QStringLiteral("/fixtures");
    ASSERT_TRUE(QDir().mkpath(fixtures + QStringLiteral("/static")));
    QFile text(fixtures + QStringLiteral("/static/long.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    ASSERT_TRUE(text.write("http://127.0.0.1:8642/") > 0 && text.resize(16ll * 1024 * 1024));
    text.close();
    DevServer server(fixtures);
    server.setClock([] { return std::chrono::steady_clock::time_point(); });
    ASSERT_TRUE(server.start());
    std::vector<int> readers;
    int sending = 0, busy = 0;
    for (int i = 0; i <= DevServer::kMaxFileStreams; ++i) {
        const int fd = readerTakingNothing(server.port(), "/static/long.txt");
        ASSERT_GE(fd, 0);
        readers.push_back(fd);
        const std::string head = headOf(fd);
        sending += statusOf(head) == 200;
        busy += statusOf(head) == 503;
        if (statusOf(head) == 200) {
            EXPECT_NE(head.find("Content-Length: " + std::to_string(16ll * 1024 * 1024)), std::string::npos) << head;
        }
    }
    EXPECT_EQ(sending, DevServer::kMaxFileStreams);
    EXPECT_EQ(busy, 1);
    for (int fd : readers)
        ::close(fd);
    server.stop();
}

}  // namespace
}  // namespace sv::dev::test
