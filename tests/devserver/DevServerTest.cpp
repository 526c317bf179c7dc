/*
 * Runs a DevServer inside the test process and checks over real sockets how it answers, records
 * and shuts down. The fixture class writes a small tree of canned replies, starts a server on it
 * and hands out HTTP clients; googletest builds a new one per test, so routes, limits and recorded
 * requests do not leak between tests. Requests come from three kinds of client: httplib for plain
 * calls, Qt's network stack for encodings and multipart bodies, and raw sockets where the exact
 * bytes or the connection's state matter. Tests that inspect recorded requests wait for the
 * expected number first or rely on a reply having already arrived.
 */
#include "DevServer.h"
#include "TestHttp.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

using sv::dev::DevServer;
using namespace sv::dev::test;

namespace {

// Creates missing parent folders, then replaces whatever the file held. It returns void because
// googletest's ASSERT macros can only be used in functions that do.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds the expected value for query and form comparisons. The result is an ordered list, not a
// map, so a repeated key keeps its entries and a wrong order fails the comparison.
DevServer::Pairs pairs(std::initializer_list<std::pair<const char *, const char *>> list) {
    DevServer::Pairs out;
    for (const auto &[k, v] : list)
        out.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return out;
}

// Owns one running server per test. There is no TearDown, so the server goes when the unique_ptr
// is destroyed along with the fixture object.
class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = sv::test::tempDir();
        fixtures = root + "/fixtures";
        writeFile(fixtures + "/api/content/weibo/new.json", R"({"result":{"list":[]}})");
        writeFile(fixtures + "/both.json", R"({"result":"json wins"})");
        // Shares its name with both.json, so a request for /both has two candidates and shows
        // which one is preferred.
        writeFile(fixtures + "/both", "plain");
        writeFile(fixtures + "/lyrics/song.lrc", "[00:01.00]line\n");
        writeFile(fixtures + "/app/version_check.php.json", R"({"result":{"ver":"1"}})");
        // Outside the fixtures folder, reachable only by escaping it.
        writeFile(root + "/secret.json", R"({"secret":1})");
        // The target is relative to the link's own folder, so fixtures/link.json leads to
        // root/secret.json: a request for /link stays inside by name and leaves only through the
        // link.
        std::filesystem::create_symlink("../secret.json", (fixtures + "/link.json").toStdString());
        // Makes fixtures/up another name for root, so /up/secret would reach secret.json through a
        // linked folder without any dots in the URL.
        std::filesystem::create_directory_symlink("..", (fixtures + "/up").toStdString());
        server = std::make_unique<DevServer>(fixtures);
        ASSERT_TRUE(server->start());
        // start() was given no port, so the number in use has to be read back from the server.
        ASSERT_GT(server->port(), 0);
    }

    // The port is read at the time of the call, so a client must be made after start(), and made
    // anew after a restart.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(10, 0);
        return c;
    }

    QString root;
    QString fixtures;
    std::unique_ptr<DevServer> server;
};

TEST_F(DevServerTest, HealthAnswersOk) {
    EXPECT_EQ(server->baseUrl(), QString("http://127.0.0.1:%1").arg(server->port()));
    auto res = client().Get("/health");
    // An httplib result is false when no reply came at all; asserting it first keeps the lines
    // below from dereferencing nothing.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"result":"ok"})");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
}

TEST_F(DevServerTest, FixturesAnswerGetAndPostElse404) {
    auto c = client();
    auto get = c.Get("/api/content/weibo/new?page=2");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, R"({"result":{"list":[]}})");
    EXPECT_EQ(get->get_header_value("Content-Type"), "application/json");

    // The same file has to answer a POST, whose form content does not affect the reply.
    auto post = c.Post("/api/content/weibo/new", "content=hi", "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    EXPECT_EQ(post->body, get->body);

    // A script-like URL maps to "<path>.json"; "<path>.json" wins over the exact file.
    EXPECT_EQ(c.Get("/app/version_check.php")->body, R"({"result":{"ver":"1"}})");
    EXPECT_EQ(c.Get("/both")->body, R"({"result":"json wins"})");
    auto lrc = c.Get("/lyrics/song.lrc");
    ASSERT_TRUE(lrc);
    EXPECT_EQ(lrc->body, "[00:01.00]line\n");
    EXPECT_EQ(lrc->get_header_value("Content-Type"), "text/plain; charset=utf-8");

    // Covers a name that does not exist, a folder, the root, and a doubled suffix: new.json
    // exists, but neither new.json.json nor new.json.json.json does.
    for (const char *missing : {"/api/content/weibo/none", "/api", "/", "/api/content/weibo/new.json.json"}) {
        SCOPED_TRACE(missing);
        auto res = c.Get(missing);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        // A 404 still carries a JSON object with error, code and a non-empty errmsg, so a client
        // can parse it like other API replies.
        QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
        EXPECT_EQ(o.value("error").toString(), "not found");
        EXPECT_EQ(o.value("code").toInt(), 404);
        EXPECT_FALSE(o.value("errmsg").toString().isEmpty());
    }
}

TEST_F(DevServerTest, PathsEscapingTheFixturesAreRefused) {
    // Sent over a raw socket so that no client tidies the target first.
    const char *targets[] = {
        "/../secret",        "/api/../../secret", "/%2e%2e/secret",  "/..%2fsecret",
        "/%2E%2E%2Fsecret", "//..//secret",      "/./../secret",    "/link",
        "/up/secret",        "/both%00.json",     "/..\\secret",
    };
    // The targets mix plain and percent-encoded dots and slashes, doubled slashes, a backslash,
    // the two symlinks and an encoded NUL, which could cut the name down to /both if it were
    // treated as a C string.
    for (const char *target : targets) {
        SCOPED_TRACE(target);
        RawReply r = rawGet(server->port(), target);
        EXPECT_TRUE(r.status == 404 || r.status == 400) << r.status;
        // Looks for the file's content and not just the word secret, which also occurs in the
        // requested paths.
        EXPECT_EQ(r.body.find("secret\":1"), std::string::npos);
    }
    // The same folder reached without escaping still answers.
    EXPECT_EQ(rawGet(server->port(), "/./api//content/weibo/new").status, 200);
}

TEST_F(DevServerTest, ProgrammaticRoutesComeFirst) {
    auto c = client();
    server->setJson("/api/content/weibo/new", R"({"result":"programmatic"})");
    EXPECT_EQ(c.Get("/api/content/weibo/new")->body, R"({"result":"programmatic"})");

    server->setRoute("POST", "/only-post", [](const DevServer::Request &r) {
        DevServer::Reply reply;
        reply.status = 201;
        reply.body = r.formValue("x").toUtf8();
        return reply;
    });
    // The route is bound to POST, so a GET does not match it and, with no such fixture, ends in a
    // 404.
    EXPECT_EQ(c.Get("/only-post")->status, 404);
    auto posted = c.Post("/only-post", "x=42", "application/x-www-form-urlencoded");
    EXPECT_EQ(posted->status, 201);
    EXPECT_EQ(posted->body, "42");

    // Returns a handler that names itself in the reply, which tells the two overlapping prefix
    // routes apart. The tag is captured as a pointer, so it must outlive the route; the string
    // literals passed here do.
    auto echoPath = [](const char *tag) {
        return [tag](const DevServer::Request &r) {
            DevServer::Reply reply;
            reply.body = QByteArray(tag) + " " + r.path.toUtf8();
            return reply;
        };
    };
    server->setRoute("*", "/api/content/user/*", echoPath("short"));
    // A path such as /api/content/user/special2 matches both prefixes, and the longer one must
    // win. A trailing * also matches further slashes, as in /api/content/user/a/b.
    server->setRoute("*", "/api/content/user/special*", echoPath("long"));
    // The handler sees the path without its query: ?q=1 is absent from the echoed text.
    EXPECT_EQ(c.Get("/api/content/user/a/b?q=1")->body, "short /api/content/user/a/b");
    EXPECT_EQ(c.Get("/api/content/user/special2")->body, "long /api/content/user/special2");
    // An exact route beats every prefix.
    server->setJson("/api/content/user/special2", "exact");
    EXPECT_EQ(c.Get("/api/content/user/special2")->body, "exact");

    // The length is passed explicitly because the first byte is NUL; without it the array would be
    // empty. The 11 bytes are two binary ones and the nine characters of "{not json".
    const QByteArray raw("\x00\xff{not json", 11);
    server->setRaw("/raw", 502, raw);
    auto r = c.Get("/raw");
    EXPECT_EQ(r->status, 502);
    EXPECT_EQ(QByteArray::fromStdString(r->body), raw);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/octet-stream");

    // Removing the route uncovers the fixture file beneath it, so the first JSON comes back.
    server->removeRoute("*", "/api/content/weibo/new");
    EXPECT_EQ(c.Get("/api/content/weibo/new")->body, R"({"result":{"list":[]}})");
    // Even the built-in health reply gives way to a programmatic route.
    server->setJson("/health", R"({"result":"overridden"})");
    EXPECT_EQ(c.Get("/health")->body, R"({"result":"overridden"})");
}

TEST_F(DevServerTest, RecordsQueryFormAndMultipartFromQtClient) {
    QNetworkAccessManager nam;
    const QString base = server->baseUrl();

    // The query, exactly as encoded here, with a repeated key, UTF-8, '+' and %2B.
    QUrl url = QUrl::fromEncoded(
        (base + "/api/q?b=2&a=1&b=3&name=%E4%B8%AD%E6%96%87&plus=1%2B1&space=a+b&empty=&flag").toUtf8());
    // Nothing answers this path, yet the request must still be recorded; the recording is what the
    // test reads later.
    QtReply got = qtSend(nam, "GET", QNetworkRequest(url));
    EXPECT_EQ(got.status, 404);

    // An urlencoded form in its own order.
    QNetworkRequest formRequest(QUrl(base + "/api/form?os=ios"));
    formRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    formRequest.setRawHeader("X-Probe", "yes");
    qtSend(nam, "POST", formRequest, "z=1&a=%E4%BD%A0&__API__%5Bcharset%5D=utf-8&a=2");

    // A multipart body: text fields around two file parts; the binary part holds every byte
    // value and pieces of the boundary that must not end it.
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const QByteArray boundary = multi->boundary();
    QByteArray bytes;
    // 7 and 256 share no factor, so the values run through all 256 bytes before repeating, and
    // 3000 steps cover them several times over.
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i * 7 % 256));
    // A line that starts like the delimiter but lacks the boundary's last character, followed by a
    // bare "--" line. A parser matching only part of the boundary would cut the file here.
    bytes += "\r\n--" + boundary.left(boundary.size() - 1) + "\r\n\r\n--\r\n";
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    auto textPart = [](const QByteArray &name, const QByteArray &value) {
        QHttpPart p;
        p.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
        p.setBody(value);
        return p;
    };
    auto filePart = [](const QByteArray &name, const QByteArray &fileName, const QByteArray &body) {
        QHttpPart p;
        p.setHeader(QNetworkRequest::ContentDispositionHeader,
                    "form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"");
        p.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        p.setBody(body);
        return p;
    };
    multi->append(textPart("title", "晚安"));
    multi->append(filePart("upfile", "../../block.bin", bytes));
    multi->append(filePart("empty", "empty.bin", QByteArray()));
    multi->append(textPart("after", "x"));
    QtReply up = qtSend(nam, "POST", QNetworkRequest(QUrl(base + "/api/content/upload/upload2")), {}, multi);
    EXPECT_EQ(up.status, 404);

    ASSERT_TRUE(server->waitForRequests(3, sv::test::waitBound(5)));
    // A copy of the list: it is still read after clearRequests() empties the server's own record
    // further down.
    QList<DevServer::Request> reqs = server->requests();
    ASSERT_EQ(reqs.size(), 3);

    const DevServer::Request &q = reqs[0];
    EXPECT_EQ(q.method, "GET");
    EXPECT_EQ(q.path, "/api/q");
    // Order and repeats are kept, + becomes a space while %2B becomes a plus, and both "empty="
    // and a bare "flag" give an empty value.
    EXPECT_EQ(q.query, pairs({{"b", "2"}, {"a", "1"}, {"b", "3"}, {"name", "中文"}, {"plus", "1+1"},
                              {"space", "a b"}, {"empty", ""}, {"flag", ""}}));
    // With a repeated key the first value is returned, here 2 and not 3.
    EXPECT_EQ(q.queryValue("b"), "2");
    // A missing key gives a null string, which callers can tell from a key sent with an empty
    // value.
    EXPECT_TRUE(q.queryValue("missing").isNull());
    EXPECT_TRUE(q.target.endsWith("plus=1%2B1&space=a+b&empty=&flag"));

    // Escapes that do not decode stay as sent.
    server->clearRequests();
    rawGet(server->port(), "/api/q?bad=%zz&cut=%4&pct=100%25");
    // There is no wait here, so a request has to be recorded by the time its reply has been read.
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->requests()[0].query, pairs({{"bad", "%zz"}, {"cut", "%4"}, {"pct", "100%"}}));

    const DevServer::Request &f = reqs[1];
    EXPECT_EQ(f.method, "POST");
    EXPECT_EQ(f.query, pairs({{"os", "ios"}}));
    EXPECT_EQ(f.form, pairs({{"z", "1"}, {"a", "你"}, {"__API__[charset]", "utf-8"}, {"a", "2"}}));
    // Sent as X-Probe and looked up in lower case: header names are matched without regard to
    // case.
    EXPECT_EQ(f.header("x-probe"), "yes");
    EXPECT_EQ(f.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(f.body, "z=1&a=%E4%BD%A0&__API__%5Bcharset%5D=utf-8&a=2");

    const DevServer::Request &m = reqs[2];
    // Only parts without a file name count as form fields; the two file parts sent between them go
    // to the files list.
    EXPECT_EQ(m.form, pairs({{"title", "晚安"}, {"after", "x"}}));
    ASSERT_EQ(m.files.size(), 2);
    const DevServer::FilePart *upfile = m.file("upfile");
    ASSERT_NE(upfile, nullptr);
    // The name is recorded just as the client sent it, including the leading dots.
    EXPECT_EQ(upfile->fileName, "../../block.bin");
    EXPECT_EQ(upfile->contentType, "application/octet-stream");
    EXPECT_EQ(upfile->size, bytes.size());
    EXPECT_EQ(upfile->readBytes(), bytes);
    // The client's file name never picks where the copy goes.
    EXPECT_EQ(QFileInfo(upfile->savedPath).absolutePath(), QDir(server->uploadDir()).absolutePath());
    EXPECT_EQ(m.files[1].field, "empty");
    EXPECT_EQ(m.files[1].size, 0);
    // Even an empty upload gets a file on disk, and it must still exist after the clearRequests()
    // above while this copy of the request is in use.
    EXPECT_TRUE(QFileInfo::exists(m.files[1].savedPath));

    // Since the last clear only the request with the broken escapes has been recorded, so waiting
    // for four has to run out and report false.
    EXPECT_FALSE(server->waitForRequests(4, 0.05));
    server->clearRequests();
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(DevServerTest, OversizedBodiesAreRefused) {
    server->setMaxBodySize(1024);
    auto c = client();
    // This path has a fixture and would answer 200, so the 413 comes from the size alone: 2048
    // bytes against a limit of 1024.
    auto form = c.Post("/api/content/weibo/new", std::string(2048, 'a'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 413);

    httplib::MultipartFormDataItems items = {{"upfile", std::string(4096, '\x01'), "big.bin", "application/octet-stream"}};
    auto multipart = client().Post("/api/content/upload/upload2", items);
    ASSERT_TRUE(multipart);
    EXPECT_EQ(multipart->status, 413);

    // A three-byte form to the same path succeeds, which shows that the limit refuses single
    // requests and leaves the server working.
    auto small = client().Post("/api/content/weibo/new", "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
}

TEST_F(DevServerTest, WithoutRecordingNothingIsKept) {
    server->setRecording(false);
    httplib::MultipartFormDataItems items = {{"upfile", "abc", "a.bin", "application/octet-stream"}};
    // Atomic because the handler sets it on a server thread while the test reads it on its own.
    std::atomic<bool> sawFile{false};
    server->setRoute("POST", "/up", [&sawFile](const DevServer::Request &r) {
        // The upload must be readable while the handler runs, even with recording off.
        sawFile = r.file("upfile") && r.file("upfile")->readBytes() == "abc";
        return DevServer::Reply{};
    });
    auto res = client().Post("/up", items);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(sawFile);
    EXPECT_TRUE(server->requests().isEmpty());
    // With no recorded request to keep it for, the upload's copy has to be gone once the reply is
    // out.
    EXPECT_TRUE(QDir(server->uploadDir()).isEmpty());
}

TEST_F(DevServerTest, StopIsPromptWithDelayedReplyAndIdleConnections) {
    // Were stop() to wait for the delayed reply, this test would run into ctest's time-out.
    server->setRoute("*", "/slow", [](const DevServer::Request &) {
        DevServer::Reply r;
        r.body = "late";
        // 600,000 ms, or ten minutes, which equals the 600-second read time-out of the client
        // below; neither ends on its own within a reasonable test run.
        r.delayMs = 10 * 60 * 1000;
        return r;
    });
    // An idle keep-alive connection after one request, and one that never sends anything.
    httplib::Client keepAlive("127.0.0.1", server->port());
    keepAlive.set_keep_alive(true);
    ASSERT_TRUE(keepAlive.Get("/health"));
    int idle = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(server->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);

    int slowStatus = 0;
    // The port is copied when the lambda is made, because port() turns to 0 once the server stops.
    // slowStatus needs no lock, as it is read only after join().
    std::thread slow([&, port = server->port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(600, 0);
        auto res = c.Get("/slow");
        slowStatus = res ? res->status : -1;
    });
    // Two requests are /health and /slow; the silent connection adds none. Waiting for both
    // ensures that stop() meets the delayed reply in progress and not before it arrived.
    ASSERT_TRUE(server->waitForRequests(2, sv::test::waitBound(5)));

    server->stop();
    slow.join();
    EXPECT_NE(slowStatus, 200);   // cut short: 503 or a closed connection
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->port(), 0);
    // The idle connection was closed by the server, not left to time out.
    pollfd p{idle, POLLIN, 0};
    // A result of 1 within two seconds means the socket has something to report; the recv()
    // returning 0 below shows that it is an orderly close and not data.
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char byte;
    EXPECT_EQ(::recv(idle, &byte, 1, 0), 0);
    ::close(idle);

    server->stop();   // a second stop does nothing
    // A stopped server can be started again, and client() picks up whatever port it has now.
    ASSERT_TRUE(server->start());
    EXPECT_EQ(client().Get("/health")->status, 200);
}

TEST_F(DevServerTest, BusyPortIsReported) {
    DevServer other;
    // A port in use makes start() return false and leaves the object not running, so callers have
    // to check the result.
    EXPECT_FALSE(other.start(server->port()));
    EXPECT_FALSE(other.isRunning());
    EXPECT_FALSE(server->start());   // already running
}

}  // namespace
