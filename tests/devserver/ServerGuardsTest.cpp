// The server program as someone who is not the account, or not the app, would use it: calls
// without a current token, guessed passwords, another device's id, a form naming another user,
// a page of another site, and clients that send too much or too slowly. Each is refused or
// bounded, and nothing changes.
#include "ApiReplies.h"
#include "DevDatabase.h"
#include "DevServer.h"
#include "DevServerProcess.h"
#include "DevSignIn.h"
#include "SignInArea.h"
#include "TestHttp.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace sv::dev::test {
namespace {

constexpr double kStartBound = 120.0;
constexpr const char *kForm = "application/x-www-form-urlencoded";

// The digest a login sends.
std::string digest(const std::string &user, const std::string &password) {
    return sv::test::loginDigest(QString::fromStdString(user), QString::fromStdString(password)).toStdString();
}

QJsonObject jsonOf(const httplib::Result &r) {
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
}

// A plain socket connected to the server on loopback, and `first` sent on it.
int connectAndSend(int port, const std::string &first) {
    const int fd = connectLoopback(port);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(sendAll(fd, first));
    return fd;
}

int codeOf(const QJsonObject &o) {
    return o.contains("error") ? o.value("code").toInt() : 0;
}

// One server program over its own data folder, and what a client of it does.
class ServerGuardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = sv::test::tempDir() + QStringLiteral("/data");
        ASSERT_TRUE(process.start(SV_DEVSERVER_BINARY, SV_DEVSERVER_FIXTURES, kStartBound, data));
        client = std::make_unique<httplib::Client>("127.0.0.1", process.port());
        client->set_read_timeout(30, 0);
    }

    QJsonObject post(const std::string &path, const std::string &form) { return jsonOf(client->Post(path, form, kForm)); }
    QJsonObject get(const std::string &path) { return jsonOf(client->Get(path)); }

    // Restarts the program over the same folder.
    void restart() {
        process.stop();
        ASSERT_TRUE(process.start(SV_DEVSERVER_BINARY, SV_DEVSERVER_FIXTURES, kStartBound, data));
        client = std::make_unique<httplib::Client>("127.0.0.1", process.port());
        client->set_read_timeout(30, 0);
    }

    // The program's own database, read beside it (written only while it is stopped).
    template <typename Fn>
    auto withDatabase(Fn fn) {
        DevDatabase db;
        QString error;
        EXPECT_TRUE(db.open(data + QStringLiteral("/devserver.sqlite"), &error)) << error.toStdString();
        return fn(db);
    }

    QString pendingCode(const std::string &duid) {
        return sv::test::waitingCaptchaCode(data + QStringLiteral("/devserver.sqlite"), QString::fromStdString(duid));
    }

    // The captcha sign-in as the app makes it; the reply.
    QJsonObject signInReply(const std::string &user, const std::string &password, const std::string &duid,
                            const std::string &codeOverride = {}) {
        const std::string sid = get("/api/content/common/validcode?duid=" + duid).value("result").toObject().value("id").toString().toStdString();
        const std::string code = codeOverride.empty() ? pendingCode(duid).toStdString() : codeOverride;
        return post("/api/content/common/validate?duid=" + duid, "__API__[username]=" + user + "&__API__[password]=" +
                                                                     digest(user, password) + "&sid=" + sid + "&code=" + code);
    }
    std::string signIn(const std::string &user, const std::string &password, const std::string &duid) {
        const QJsonObject reply = signInReply(user, password, duid);
        const std::string token = reply.value("result").toObject().value("result").toString().toStdString();
        EXPECT_FALSE(token.empty()) << QJsonDocument(reply).toJson().toStdString();
        return token;
    }
    std::string registerUser(const std::string &name, const std::string &duid) {
        return post("/api/content/common/register?duid=" + duid, "username=" + name + "&password=pw&nickname=" + name)
            .value("result").toString().toStdString();
    }

    QString data;
    DevServerProcess process;
    std::unique_ptr<httplib::Client> client;
};

// Without a current token nobody acts as an account: not the default one, not the one whose
// device a request names. What is private stays unread, nothing changes, and what is public
// still reads.
TEST_F(ServerGuardsTest, OnlyACurrentTokenActsForAnAccount) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "owner-phone");
    const std::string tid = post("/api/content/weibo/new", "content=mine&sig=" + token).value("tid").toString().toStdString();
    ASSERT_FALSE(tid.empty());
    const std::string expired = signIn("singer", SignInArea::kDefaultDevPassword, "old-phone");
    process.stop();
    withDatabase([&](DevDatabase &db) { return db.run("UPDATE tokens SET expires = 1 WHERE duid = 'old-phone'"); });
    restart();
    const QJsonValue balance = post("/api/content/live/getbalance", "sig=" + token).value("result").toObject().value("balance");
    ASSERT_FALSE(balance.toString().isEmpty());

    struct Caller {
        const char *name;
        std::string credentials;
        int code;
    } callers[] = {
        {"no token", "", 23},
        {"a forged token", "&sig=forged0123456789abcdef0123456789", 23},
        {"an expired token", "&sig=" + expired, 24},
        {"the owner's device", "&duid=owner-phone", 23},
    };
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"/api/content/pm/getmessagelist", "page=1"},
        {"/api/content/user/modify", "signature=taken+over"},
        {"/api/content/weibo/del", "id=" + tid},
        {"/api/content/gift/recharge", "amount=500"},
        {"/api/content/live/getbalance", ""},
        {"/api/content/user/blacklistadd", "uid=1"},
        {"/api/content/user/bind", "type=sina&qvm_uid=s-1&auth=t"},
        {"/api/content/live/trade_get_user_order", "page=1"},
    };
    for (const Caller &c : callers)
        for (const auto &[path, form] : calls) {
            SCOPED_TRACE(std::string(c.name) + " at " + path);
            EXPECT_EQ(codeOf(post(path + "?x=1" + c.credentials, form)), c.code);
        }

    // Nothing changed.
    const QJsonObject me = post("/api/content/user/info", "sig=" + token).value("result").toObject();
    EXPECT_NE(me.value("signature").toString(), "taken over");
    EXPECT_EQ(codeOf(get("/api/content/weibo/show?id=" + tid)), 0) << "the post is still there";
    EXPECT_EQ(post("/api/content/live/getbalance", "sig=" + token).value("result").toObject().value("balance"), balance);
    EXPECT_EQ(post("/api/content/user/blacklist", "sig=" + token).value("result").toObject().value("total"), "0");

    // What is public reads without a token, as nobody's: a read of "mine" is empty.
    EXPECT_EQ(get("/api/content/weibo/show?id=" + tid).value("result").toObject().value("content").toString(), "mine");
    EXPECT_EQ(get("/api/content/user/info?uid=" + me.value("uid").toString().toStdString()).value("result").toObject().value("uid"),
              me.value("uid"));
    EXPECT_EQ(codeOf(get("/api/content/user/info")), 505);

    // Another device's id neither takes that device over nor lets it go.
    const std::string victim = registerUser("victim", "victims-phone");
    registerUser("intruder", "victims-phone");
    post("/api/content/user/login?duid=victims-phone", "__API__[username]=singer&__API__[password]=" +
                                                         digest("singer", SignInArea::kDefaultDevPassword));
    post("/api/content/user/logout?duid=victims-phone", "");
    EXPECT_EQ(withDatabase([](DevDatabase &db) {
                  return db.value("SELECT uid FROM devices WHERE duid = 'victims-phone'").toString().toStdString();
              }),
              victim);
}

// A password is checked, for the seeded accounts too (the development password), the captcha's
// code before it, and guessing soon has to wait.
TEST_F(ServerGuardsTest, PasswordsAreCheckedAndGuessingWaits) {
    auto login = [&](const std::string &user, const std::string &password, const std::string &duid) {
        return post("/api/content/user/login?duid=" + duid, "__API__[username]=" + user + "&__API__[password]=" + digest(user, password));
    };
    EXPECT_EQ(codeOf(login("singer", "anything", "d1")), 15);
    EXPECT_EQ(login("singer", SignInArea::kDefaultDevPassword, "d1").value("result").toObject().value("username"), "singer");

    // A wrong code learns nothing of the password: the same answer, right password or not.
    const QJsonObject wrongBoth = signInReply("singer", "bad", "d2", "ZZZZ");
    const QJsonObject wrongCode = signInReply("singer", SignInArea::kDefaultDevPassword, "d2", "ZZZZ");
    EXPECT_EQ(wrongBoth.value("status"), "error");
    EXPECT_EQ(wrongCode.value("status"), "error");
    EXPECT_FALSE(wrongBoth.contains("code"));
    EXPECT_EQ(codeOf(signInReply("singer", "bad", "d2")), 15) << "past the code, the password is checked";

    // A stranger guessing an account by its name soon waits on his device; the owner's own
    // device (which held the account's token) signs in as before, with or without the captcha.
    registerUser("target", "t-phone");
    ASSERT_FALSE(signIn("target", "pw", "t-phone").empty());
    for (int i = 0; i < SignInArea::kFreeGuesses; ++i)
        EXPECT_EQ(codeOf(login("target", "guess" + std::to_string(i), "stranger")), 15);
    const QJsonObject waiting = login("target", "pw", "stranger");
    EXPECT_EQ(codeOf(waiting), 16);
    EXPECT_GE(waiting.value("wait").toString().toInt(), 1);
    EXPECT_EQ(codeOf(login("target", "pw", "t-phone")), 0);
    EXPECT_FALSE(signIn("target", "pw", "t-phone").empty());
    // Guesses spread over made-up devices meet the account's own count: a device new to the
    // account then waits, the right password too; the owner's device still signs in.
    for (int i = 0; i < SignInArea::kAccountFreeGuesses; ++i)
        login("target", "guess" + std::to_string(i), "g" + std::to_string(i));
    EXPECT_EQ(codeOf(login("target", "pw", "g-last")), 16);
    EXPECT_EQ(codeOf(signInReply("target", "pw", "g-last")), 16);
    EXPECT_EQ(codeOf(login("target", "pw", "t-phone")), 0);
    EXPECT_FALSE(signIn("target", "pw", "t-phone").empty());
    // Per device: one device guessing many accounts soon waits too.
    for (int i = 0; i < SignInArea::kFreeGuesses; ++i)
        EXPECT_EQ(codeOf(login("nobody" + std::to_string(i), "x", "greedy")), 15);
    EXPECT_EQ(codeOf(login("singer", SignInArea::kDefaultDevPassword, "greedy")), 16);
    // Everyone else signs in as before.
    EXPECT_EQ(codeOf(login("singer", SignInArea::kDefaultDevPassword, "calm")), 0);
}

// Logging out ends the token it is called with, and neither an ended nor an expired token
// earns a new one through the captcha, from any device: only a current token or the password
// does.
TEST_F(ServerGuardsTest, LogoutAndExpiryEndATokenForGood) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "s-phone");
    const std::string kept = signIn("singer", SignInArea::kDefaultDevPassword, "s-tablet");
    ASSERT_EQ(codeOf(post("/api/content/weibo/new", "content=before&sig=" + token)), 0);
    EXPECT_EQ(codeOf(post("/api/content/user/logout?duid=s-phone", "sig=" + token)), 0);
    EXPECT_EQ(codeOf(post("/api/content/weibo/new", "content=after&sig=" + token)), 23);
    EXPECT_EQ(codeOf(post("/api/content/live/getbalance", "sig=" + token)), 23);
    EXPECT_EQ(codeOf(post("/api/content/weibo/new", "content=other+device&sig=" + kept)), 0) << "only that token ends";

    const std::string expired = signIn("singer", SignInArea::kDefaultDevPassword, "old-phone");
    process.stop();
    withDatabase([&](DevDatabase &db) { return db.run("UPDATE tokens SET expires = 1 WHERE duid = 'old-phone'"); });
    restart();
    auto renew = [&](const std::string &sig, const std::string &duid) {
        const std::string sid = get("/api/content/common/validcode?duid=" + duid).value("result").toObject().value("id").toString().toStdString();
        return post("/api/content/common/validate?duid=" + duid,
                    "sig=" + sig + "&sid=" + sid + "&code=" + pendingCode(duid).toStdString());
    };
    for (const auto &[sig, duid] : {std::pair{token, std::string("s-phone")}, {token, std::string("elsewhere")},
                                    {expired, std::string("old-phone")}, {expired, std::string("elsewhere")}}) {
        const QJsonObject reply = renew(sig, duid);
        EXPECT_EQ(codeOf(reply), 23) << duid;
        EXPECT_FALSE(reply.value("result").toObject().contains("result")) << duid;
    }
    const std::string renewed = renew(kept, "s-tablet").value("result").toObject().value("result").toString().toStdString();
    EXPECT_FALSE(renewed.empty()) << "a current token is renewed";
    EXPECT_EQ(codeOf(post("/api/content/weibo/new", "content=renewed&sig=" + renewed)), 0);
}

// The captcha cannot be passed by guessing: its code is long, a device that misses it soon
// waits, and so does every device new to an account once that account's code was missed from
// many of them; the owner's own device passes as before.
TEST_F(ServerGuardsTest, CaptchaGuessingIsBounded) {
    registerUser("owner", "o-phone");
    ASSERT_FALSE(signIn("owner", "pw", "o-phone").empty());
    get("/api/content/common/validcode?duid=look");
    EXPECT_EQ(pendingCode("look").size(), SignInArea::kCodeLength);
    ASSERT_GE(SignInArea::kCodeLength, 6);

    auto guess = [&](const std::string &duid, const std::string &code = "ZZZZZZ") {   // Z is never drawn
        return signInReply("owner", "pw", duid, code);
    };
    for (int i = 0; i < SignInArea::kFreeGuesses; ++i)
        EXPECT_EQ(guess("guesser").value("status"), "error");
    const QJsonObject waiting = signInReply("owner", "pw", "guesser");   // the right code
    EXPECT_EQ(codeOf(waiting), 16);
    EXPECT_GE(waiting.value("wait").toString().toInt(), 1);

    // An attacker's loop over made-up devices, bounded: nothing passes, and past the account's
    // free misses every try waits, the right code too.
    int passed = 0, waited = 0;
    for (int i = 0; i < 3 * SignInArea::kAccountFreeCodeMisses; ++i) {
        const QJsonObject reply = guess("made-up-" + std::to_string(i));
        passed += reply.value("status") == "ok";
        waited += codeOf(reply) == 16;
    }
    EXPECT_EQ(passed, 0);
    EXPECT_GE(waited, 2 * SignInArea::kAccountFreeCodeMisses);
    EXPECT_EQ(codeOf(signInReply("owner", "pw", "new-device")), 16);
    EXPECT_FALSE(signIn("owner", "pw", "o-phone").empty()) << "the owner is not locked out";
}

// Accounts are not made in bulk: a few from one device, a bounded number from all of them.
TEST_F(ServerGuardsTest, RegistrationIsBounded) {
    for (int i = 0; i < SignInArea::kRegistrationsPerDevice; ++i)
        EXPECT_FALSE(registerUser("same" + std::to_string(i), "one-phone").empty());
    const QJsonObject refused = post("/api/content/common/register?duid=one-phone", "username=onemore&password=pw&nickname=onemore");
    EXPECT_EQ(codeOf(refused), 16);
    EXPECT_GE(refused.value("wait").toString().toInt(), 1);
    int made = SignInArea::kRegistrationsPerDevice;
    for (int i = 0; i < SignInArea::kRegistrationsOverall + 5; ++i)
        made += !registerUser("spread" + std::to_string(i), "phone" + std::to_string(i)).empty();
    EXPECT_EQ(made, SignInArea::kRegistrationsOverall);
    EXPECT_EQ(codeOf(post("/api/content/user/checkusername", "username=onemore")), 0) << "nothing was made of the refused ones";
}

// What belongs to an account goes to its own token only: its bindings' tokens, the posts its
// uploads make, its family room's password, its development coins.
TEST_F(ServerGuardsTest, WhatAnAccountHoldsGoesToItsOwnToken) {
    registerUser("binder", "b-phone");
    const std::string binder = signIn("binder", "pw", "b-phone");
    ASSERT_EQ(codeOf(post("/api/content/user/bind", "type=sina&qvm_uid=s-9&auth=secret-token&sig=" + binder)), 0);
    const std::string binderUid = post("/api/content/user/info", "sig=" + binder).value("result").toObject().value("uid").toString().toStdString();
    for (const std::string &who : {std::string(), std::string("&duid=b-phone"), std::string("&sig=forged")})
        EXPECT_FALSE(post("/api/content/user/info?uid=" + binderUid + who, "").value("result").toObject().contains("authStr")) << who;
    EXPECT_EQ(post("/api/content/user/info", "sig=" + binder).value("result").toObject().value("authStr").toObject().value("sina"),
              "secret-token");

    // An upload is posted as the token's account, whatever "uid" its form names.
    const std::string singerUid = "42";
    httplib::MultipartFormDataItems items = {
        {"uid", singerUid, "", ""},       {"bzid", "100", "", ""}, {"fcid", "7", "", ""},    {"time", "1", "", ""},
        {"blocks", "1", "", ""},          {"block", "0", "", ""},  {"block_size", "4", "", ""}, {"song_size", "4", "", ""},
        {"sig", binder, "", ""},          {"content", "mine", "", ""}, {"upfile", "abcd", "a.m4a", "audio/mp4"},
    };
    const QJsonObject uploaded = jsonOf(client->Post("/api/content/upload/upload2", items)).value("result").toObject();
    EXPECT_EQ(uploaded.value("uid").toString().toStdString(), binderUid);

    // An upload is the account's that sends it: another account naming the same song, file
    // time and "uid" neither reads its progress nor finishes it into the first one's post.
    const std::string thief = signIn("singer", SignInArea::kDefaultDevPassword, "s-phone");
    auto block = [&](const std::string &sig, const std::string &index) {
        httplib::MultipartFormDataItems part = {
            {"uid", binderUid, "", ""}, {"bzid", "100", "", ""},  {"fcid", "8", "", ""},        {"time", "2", "", ""},
            {"blocks", "2", "", ""},    {"block", index, "", ""}, {"block_size", "4", "", ""}, {"song_size", "8", "", ""},
            {"sig", sig, "", ""},       {"content", "by " + sig, "", ""}, {"upfile", "abcd", "a.m4a", "audio/mp4"},
        };
        return jsonOf(client->Post("/api/content/upload/upload2", part)).value("result").toObject();
    };
    EXPECT_EQ(block(binder, "0").value("bank"), "10");
    const std::string mapQuery = "/api/content/upload/upload_request2?uid=" + binderUid + "&bzid=100&fcid=8&time=2&sig=";
    EXPECT_EQ(get(mapQuery + binder).value("result").toObject().value("bank"), "10");
    EXPECT_EQ(get(mapQuery + thief).value("result").toObject().value("bank"), "");
    const QJsonObject stolen = block(thief, "1");
    EXPECT_EQ(stolen.value("bank"), "01");
    EXPECT_FALSE(stolen.contains("tid"));
    const QJsonObject own = block(binder, "1");
    EXPECT_EQ(own.value("uid").toString().toStdString(), binderUid);
    EXPECT_EQ(own.value("bank"), "11");

    // A family room's password: its owner reads it, nobody else does.
    ASSERT_EQ(codeOf(post("/api/content/family/add_family", "family_name=guarded&roomname=r&sig=" + binder)), 0);
    const std::string fid = post("/api/content/family/get_family", "sig=" + binder).value("result").toObject().value("fid").toString().toStdString();
    ASSERT_EQ(codeOf(post("/api/content/family/edit_family", "fid=" + fid + "&needpwd=1&password=4321&sig=" + binder)), 0);
    EXPECT_EQ(post("/api/content/family/get_family", "fid=" + fid + "&sig=" + binder).value("result").toObject().value("password"), "4321");
    const std::string &other = thief;
    for (const std::string &who : {std::string(), "&sig=" + other})
        EXPECT_EQ(post("/api/content/family/get_family", "fid=" + fid + who).value("result").toObject().value("password").toString(), "")
            << who;

    // Coins without payment need the account's token, and say they are a development credit.
    const qint64 before = post("/api/content/live/getbalance", "sig=" + binder).value("result").toObject().value("balance").toString().toLongLong();
    const QJsonObject credit = post("/api/content/gift/recharge", "amount=50&sig=" + binder);
    EXPECT_EQ(credit.value("credit"), "development");
    EXPECT_EQ(credit.value("result").toObject().value("balance").toString().toLongLong(), before + 50);
}

// One client cannot starve or exhaust the others: a block count no file size allows is refused
// at once, ten clients that never finish their request leave the health answer and everyone else
// answered, and challenges nobody answered go.
TEST_F(ServerGuardsTest, GreedyOrSlowClientsAreBounded) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    httplib::MultipartFormDataItems items = {
        {"uid", "42", "", ""},          {"bzid", "1", "", ""},   {"fcid", "1", "", ""},        {"time", "1", "", ""},
        {"blocks", "20000000", "", ""}, {"block", "0", "", ""},  {"block_size", "1", "", ""},  {"song_size", "20000000", "", ""},
        {"sig", token, "", ""},         {"upfile", "a", "a.m4a", "audio/mp4"},
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(codeOf(jsonOf(client->Post("/api/content/upload/upload2", items))), 115);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "refused before any work";

    // Ten clients that send half a request line and then nothing.
    std::vector<int> slow;
    for (int i = 0; i < 10; ++i)
        slow.push_back(connectAndSend(process.port(), "GET /api/content/weibo/"));
    // A worker of its own for each, and one more for the health answer.
    httplib::Client health("127.0.0.1", process.port());
    health.set_read_timeout(20, 0);
    const auto asked = std::chrono::steady_clock::now();
    auto healthy = health.Get("/health");
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(DevServer::kDefaultRequestDeadlineMs / 1000))
        << "answered before any slow client was cut";
    for (int fd : slow)
        ::close(fd);

    // An unanswered challenge of long ago goes when the next one is made.
    process.stop();
    withDatabase([](DevDatabase &db) {
        return db.run("INSERT INTO challenges(duid, sid, code, expires) VALUES('gone', 's', 'AAAA', 1)");
    });
    restart();
    get("/api/content/common/validcode?duid=another");
    process.stop();
    EXPECT_TRUE(withDatabase([](DevDatabase &db) { return db.value("SELECT sid FROM challenges WHERE duid = 'gone'").isNull(); }));
}

// A browser on the same machine: a page of another site reaches nothing, by another name for the
// loopback address (DNS rebinding) or by its own origin, and a preflight runs no handler.
TEST_F(ServerGuardsTest, PagesOfOtherSitesAreRefused) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    const int port = process.port();
    const std::string own = "127.0.0.1:" + std::to_string(port);
    auto modify = [&](const std::string &method, const std::string &headers) {
        const std::string body = "signature=from+elsewhere&sig=" + token;
        return rawRequest(port, method + " /api/content/user/modify HTTP/1.1\r\n" + headers +
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    };
    struct Case {
        const char *name;
        std::string method, headers;
        int status;
    } cases[] = {
        {"another name for loopback", "POST", "Host: rebound.example:" + std::to_string(port) + "\r\n", 421},
        {"another port", "POST", "Host: 127.0.0.1:1\r\n", 421},
        {"a foreign origin", "POST", "Host: " + own + "\r\nOrigin: http://evil.example\r\n", 403},
        {"another local origin", "POST", "Host: " + own + "\r\nOrigin: http://localhost:3000\r\n", 403},
        {"a page on loopback port 80", "POST", "Host: " + own + "\r\nOrigin: http://127.0.0.1\r\n", 403},
        {"a cross-site fetch", "POST", "Host: " + own + "\r\nSec-Fetch-Site: cross-site\r\n", 403},
        {"a preflight", "OPTIONS", "Host: " + own + "\r\nOrigin: http://evil.example\r\n", 403},
        {"a same-origin preflight", "OPTIONS", "Host: " + own + "\r\n", 204},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RawReply reply = modify(c.method, c.headers);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.headers.find("Access-Control-Allow"), std::string::npos);
    }
    EXPECT_NE(post("/api/content/user/info", "sig=" + token).value("result").toObject().value("signature"), "from elsewhere");
    // The app's own requests and a page of the server itself pass.
    EXPECT_EQ(modify("POST", "Host: " + own + "\r\nOrigin: http://" + own + "\r\n").status, 200);
    EXPECT_EQ(post("/api/content/user/info", "sig=" + token).value("result").toObject().value("signature"), "from elsewhere");
}

// A post's length counts characters as a person does: an emoji is one.
TEST_F(ServerGuardsTest, APostsLengthCountsCharacters) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    std::string emoji;
    for (int i = 0; i < 6000; ++i)
        emoji += "%F0%9F%8E%A4";   // U+1F3A4, two UTF-16 units
    EXPECT_EQ(codeOf(post("/api/content/weibo/new", "content=" + emoji + "&sig=" + token)), 0);
    EXPECT_EQ(codeOf(post("/api/content/weibo/new", "content=" + std::string(10001, 'a') + "&sig=" + token)), 513);
    EXPECT_EQ(codeOf(post("/api/content/weibo/new", "content=" + std::string(10000, 'a') + "&sig=" + token)), 0);
}

// A client that keeps sending a request past the deadline is cut, and the one sending a body too.
TEST(ServerDeadlineTest, ARequestThatDoesNotArriveInTimeIsCut) {
    DevServer server;
    server.setRequestDeadline(std::chrono::milliseconds(300));
    ASSERT_TRUE(server.start());
    const int headers = connectAndSend(server.port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    const int body = connectAndSend(server.port(), "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\nab");
    // Each keeps trickling a byte well inside the library's own idle timeout; the deadline ends it.
    for (int fd : {headers, body}) {
        bool cut = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!cut && std::chrono::steady_clock::now() < until) {
            const char byte = 'x';
            cut = ::send(fd, fd == headers ? "X-A: b\r\n" : &byte, fd == headers ? 8 : 1, MSG_NOSIGNAL) < 0;
            if (!cut) {
                char buf[512];
                timeval wait{0, 100000};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                cut = n == 0 || (n > 0 && std::string(buf, size_t(n)).find("408") != std::string::npos);
            }
        }
        EXPECT_TRUE(cut);
        ::close(fd);
    }
}

}  // namespace
}  // namespace sv::dev::test
