// The server program as someone who is not the account, or not the app, would use it: calls
// without a current token, guessed passwords, another device's id, a form naming another user,
// a page of another site, and clients that send too much or too slowly. Each is refused or
// bounded, and nothing changes.
#include "ApiReplies.h"
#include "DevDatabase.h"
#include "DevServer.h"
#include "DevServerProcess.h"
#include "DevSignIn.h"
#include "PasswordHash.h"
#include "SignInArea.h"
#include "TestHttp.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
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
    sv::test::CaptchaReader captcha() { return sv::test::captchaIn(data + QStringLiteral("/devserver.sqlite")); }

    // The captcha sign-in as the app makes it, with `codeOverride` sent for the code when given;
    // the reply.
    QJsonObject signInReply(const std::string &user, const std::string &password, const std::string &duid,
                            const std::string &codeOverride = {}) {
        const sv::test::CaptchaReader guess = [codeOverride](const QString &) { return QString::fromStdString(codeOverride); };
        return sv::test::captchaSignInReply(process.port(), QString::fromStdString(duid),
                                            sv::test::passwordFields(QString::fromStdString(user), QString::fromStdString(password)),
                                            codeOverride.empty() ? captcha() : guess);
    }
    std::string signIn(const std::string &user, const std::string &password, const std::string &duid) {
        return sv::test::signInOverHttp(process.port(), QString::fromStdString(duid), QString::fromStdString(user),
                                        QString::fromStdString(password), captcha()).toStdString();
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

// Another local user reads nothing the server keeps: its data folder is its owner's alone, and so
// is everything in it (the database and its journals, uploads). The database holds no login
// digest: what it keeps of a password signs nobody in. A folder an older server left (open to
// others, each password kept as the login digest) is made so at start, and its accounts and
// the seeded ones still sign in.
TEST_F(ServerGuardsTest, TheDatabaseIsTheOwnersAloneAndSignsNobodyIn) {
    registerUser("keeper", "k-phone");
    ASSERT_FALSE(signIn("keeper", "pw", "k-phone").empty());
    const QByteArray loginDigest = QByteArray::fromStdString(digest("keeper", "pw"));
    // Every entry of the folder, the folder too, with the bits another user would go by.
    auto openToOthers = [&] {
        QStringList open;
        QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QStringList paths{data};
        while (it.hasNext())
            paths << it.next();
        for (const QString &path : paths) {
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 077) != 0)
                open << QStringLiteral("%1 %2").arg(path).arg(st.st_mode & 0777, 0, 8);
        }
        return open;
    };
    // The database's files as a copy would have them.
    auto fileBytes = [&] {
        QByteArray all;
        for (const char *name : {"/devserver.sqlite", "/devserver.sqlite-wal"}) {
            QFile f(data + QLatin1String(name));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    };
    auto kept = [&] {
        return withDatabase([](DevDatabase &db) { return api::cellText(db.value("SELECT passhash FROM users WHERE username = 'keeper'")); });
    };
    auto signInWithKept = [&](const QString &what) {
        return post("/api/content/user/login?duid=copier", "__API__[username]=keeper&__API__[password]=" + what.toStdString());
    };

    EXPECT_EQ(openToOthers(), QStringList());
    EXPECT_FALSE(fileBytes().contains(loginDigest));
    const QString hash = kept();
    EXPECT_NE(hash.toUtf8(), loginDigest);
    EXPECT_EQ(codeOf(signInWithKept(hash)), 15) << "what the database keeps is no password";

    // The folder an older server left: open to others, the digest kept as it is.
    process.stop();
    withDatabase([&](DevDatabase &db) {
        return db.execScript("ALTER TABLE users RENAME COLUMN passhash TO passmd5") &&
               db.run("UPDATE users SET passmd5 = ? WHERE username = 'keeper'", {QString::fromLatin1(loginDigest)});
    });
    for (const char *name : {"", "/devserver.sqlite"})
        ASSERT_EQ(::chmod(QFile::encodeName(data + QLatin1String(name)).constData(), *name ? 0644 : 0755), 0);
    ASSERT_TRUE(fileBytes().contains(loginDigest));
    restart();
    EXPECT_EQ(openToOthers(), QStringList());
    EXPECT_FALSE(fileBytes().contains(loginDigest));
    EXPECT_TRUE(PasswordHash::isHash(kept()));
    EXPECT_EQ(codeOf(signInWithKept(kept())), 15);
    EXPECT_FALSE(signIn("keeper", "pw", "k-phone").empty());
    EXPECT_FALSE(signIn("singer", SignInArea::kDefaultDevPassword, "s-phone").empty());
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
        return sv::test::captchaSignInReply(process.port(), QString::fromStdString(duid), QString::fromStdString("sig=" + sig), captcha());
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

// Accounts are not made in bulk: a few from one device, a bounded number from all of them; a
// registration refused for what it sent counts for nothing.
TEST_F(ServerGuardsTest, RegistrationIsBounded) {
    // Refused ones first, from the device that registers next and from many others.
    for (int i = 0; i < SignInArea::kRegistrationsOverall + 5; ++i) {
        const std::string duid = i % 2 ? "one-phone" : "empty" + std::to_string(i);
        EXPECT_EQ(codeOf(post("/api/content/common/register?duid=" + duid, "username=&password=pw")), 115);
    }
    for (int i = 0; i < SignInArea::kRegistrationsPerDevice + 2; ++i)
        EXPECT_EQ(codeOf(post("/api/content/common/register?duid=one-phone", "username=singer&password=pw")), -3) << "a name taken";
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
// at once, before anything is made of it, and challenges nobody answered go.
TEST_F(ServerGuardsTest, GreedyOrSlowClientsAreBounded) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    httplib::MultipartFormDataItems items = {
        {"uid", "42", "", ""},          {"bzid", "1", "", ""},   {"fcid", "1", "", ""},        {"time", "1", "", ""},
        {"blocks", "20000000", "", ""}, {"block", "0", "", ""},  {"block_size", "1", "", ""},  {"song_size", "20000000", "", ""},
        {"sig", token, "", ""},         {"upfile", "a", "a.m4a", "audio/mp4"},
    };
    EXPECT_EQ(codeOf(jsonOf(client->Post("/api/content/upload/upload2", items))), 115);
    EXPECT_TRUE(QDir(data + QStringLiteral("/uploads")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << "nothing was made for it";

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

// Ten clients that never finish their request line hold no worker: on a clock that does not move
// none of them can have been cut, and the health answer comes meanwhile; once the clock passes
// the deadline each is answered 408.
TEST(ServerSlowClientsTest, HealthIsAnsweredWhileHalfRequestsWait) {
    std::atomic<std::int64_t> stepped{0};
    DevServer server;
    server.setClock([&] { return std::chrono::steady_clock::time_point() + std::chrono::milliseconds(stepped.load()); });
    ASSERT_TRUE(server.start());
    std::vector<int> slow;
    for (int i = 0; i < 10; ++i)
        slow.push_back(connectAndSend(server.port(), "GET /api/content/weibo/"));
    httplib::Client health("127.0.0.1", server.port());
    health.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(sv::test::waitDuration(20)));
    auto healthy = health.Get("/health");
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);

    stepped += DevServer::kDefaultRequestDeadlineMs + 1;
    for (int fd : slow) {
        const std::string received = headOf(fd);
        EXPECT_EQ(received.rfind("HTTP/1.1 408", 0), 0u) << received.substr(0, 40);
        ::close(fd);
    }
}

// The work's bytes at `offset` in the file the next test makes: a pattern in three marked
// stretches (its start, its middle and its end) of a sparse file, zeros elsewhere.
char workByte(std::int64_t offset, std::int64_t size) {
    const std::int64_t marks[] = {0, size / 2, size - 4096};
    for (std::int64_t mark : marks)
        if (offset >= mark && offset < mark + 4096)
            return char((offset * 7 + offset / 251) & 0xff);
    return 0;
}

// A resident figure of another process, in kB ("VmRSS:", "VmHWM:").
std::int64_t processStatus(qint64 pid, const std::string &key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray::fromStdString(key)))
            return line.mid(qsizetype(key.size())).trimmed().split(' ').front().toLongLong();
    return -1;
}

// A work is sent from its file as readers take it: ranges read back its own bytes, and many
// readers at once cost the server a piece each, not the work; past the account's share of the
// files being sent a reader is asked to come back, and the health answer still comes.
TEST_F(ServerGuardsTest, AWorkIsSentFromItsFileInPieces) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    httplib::MultipartFormDataItems items = {
        {"bzid", "100", "", ""},  {"fcid", "70", "", ""},     {"time", "7", "", ""},        {"blocks", "1", "", ""},
        {"block", "0", "", ""},   {"block_size", "4", "", ""}, {"song_size", "4", "", ""}, {"sig", token, "", ""},
        {"upfile", "abcd", "a.m4a", "audio/mp4"},
    };
    const QString content = jsonOf(client->Post("/api/content/upload/upload2", items)).value("result").toObject().value("content").toString();
    const QString fcid = QRegularExpression(QStringLiteral("fcid=(\\d+)")).match(content).captured(1);
    ASSERT_FALSE(fcid.isEmpty()) << content.toStdString();
    // The work grows to 2 GB (sparse: nothing is written but the marks), as large as an upload may be.
    QFile work(data + QStringLiteral("/works/%1.m4a").arg(fcid));
    const std::int64_t size = 2ll * 1024 * 1024 * 1024;
    ASSERT_TRUE(work.open(QIODevice::ReadWrite) && work.resize(size));
    for (std::int64_t mark : {std::int64_t(0), size / 2, size - 4096}) {
        QByteArray bytes(4096, 0);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = workByte(mark + i, size);
        ASSERT_TRUE(work.seek(mark) && work.write(bytes) == bytes.size());
    }
    work.close();
    const std::string path = "/api/content/url/song?fcid=" + fcid.toStdString();

    struct Range {
        std::string header;
        int status;
        std::int64_t first, length;
    } ranges[] = {
        {"bytes=0-99", 206, 0, 100},
        {"bytes=" + std::to_string(size / 2 - 24) + "-" + std::to_string(size / 2 + 75), 206, size / 2 - 24, 100},
        {"bytes=-1", 206, size - 1, 1},
        {"bytes=" + std::to_string(size - 10) + "-", 206, size - 10, 10},
        {"bytes=" + std::to_string(size - 5) + "-" + std::to_string(size + 100), 206, size - 5, 5},
        {"bytes=" + std::to_string(size) + "-", 416, 0, 0},
    };
    for (const Range &r : ranges) {
        SCOPED_TRACE(r.header);
        auto reply = client->Get(path, {{"Range", r.header}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, r.status);
        std::string expected;
        for (std::int64_t i = 0; i < r.length; ++i)
            expected += workByte(r.first + i, size);
        EXPECT_EQ(reply->body == expected, true);
        if (r.status == 206)
            EXPECT_EQ(reply->get_header_value("Content-Range"),
                      "bytes " + std::to_string(r.first) + "-" + std::to_string(r.first + r.length - 1) + "/" + std::to_string(size));
    }

    // More of the account's readers than it may be sent to at once, each taking its bytes a little
    // at a time.
    const qint64 pid = process.pid();
    // The peak is counted from here ("5" sets it to the resident size now).
    QFile clearRefs(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1);
    clearRefs.close();
    const std::int64_t residentBefore = processStatus(pid, "VmRSS:");
    ASSERT_GT(residentBefore, 0);
    const int readerCount = DevServer::kFileStreamsPerClient + 4;
    std::vector<int> readers;
    std::vector<std::string> heads(static_cast<size_t>(readerCount));
    for (int i = 0; i < readerCount; ++i)
        readers.push_back(connectAndSend(process.port(), "GET " + path + "&sig=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                             std::to_string(process.port()) + "\r\n\r\n"));
    std::mutex headsMutex;
    std::atomic<bool> done{false};
    std::thread drain([&] {
        std::vector<pollfd> fds;
        for (int fd : readers)
            fds.push_back(pollfd{fd, POLLIN, 0});
        char buffer[1024];
        while (!done) {
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                std::lock_guard lock(headsMutex);
                if (n > 0 && heads[i].find("\r\n\r\n") == std::string::npos)
                    heads[i].append(buffer, size_t(n));
            }
        }
    });
    auto headsIn = [&] {
        std::lock_guard lock(headsMutex);
        return std::all_of(heads.begin(), heads.end(), [](const std::string &h) { return h.find("\r\n\r\n") != std::string::npos; });
    };
    EXPECT_TRUE(sv::test::waitUntil(headsIn));
    httplib::Client health("127.0.0.1", process.port());
    health.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(sv::test::waitDuration(20)));
    auto healthy = health.Get("/health");
    const std::int64_t peak = processStatus(pid, "VmHWM:");
    done = true;
    drain.join();
    for (int fd : readers)
        ::close(fd);

    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
    int sending = 0, busy = 0;
    for (const std::string &head : heads) {
        sending += head.rfind("HTTP/1.1 200", 0) == 0;
        busy += head.rfind("HTTP/1.1 503", 0) == 0 && head.find("Retry-After: 1") != std::string::npos;
    }
    EXPECT_EQ(sending, DevServer::kFileStreamsPerClient);
    EXPECT_EQ(busy, readerCount - DevServer::kFileStreamsPerClient);
    EXPECT_LT(peak - residentBefore, 64 * 1024) << "kB grown while " << sending << " readers took a 2 GB work";
}

// Strangers' bodies do not take the room an account's upload needs: a page of another site is
// refused before its body, a large body without a token at once, and bodies of unknown length
// count what they sent; the member's blocks go through beside them.
TEST_F(ServerGuardsTest, StrangersBodiesLeaveRoomForAMembersUpload) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    const int port = process.port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string start(20 * 1024, 'x');
    const std::string large = "Content-Length: " + std::to_string(DevServer::kDefaultMaxBodySize) + "\r\n\r\n" + start;
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n5000\r\n" + start + "\r\n";
    struct Stranger {
        const char *name;
        std::string request;
        int refusedWith;   // 0: read on, held open
    } strangers[] = {
        {"a page of another site", "POST /api/content/upload/upload2 HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n" + large, 403},
        {"a large body without a token", "POST /api/content/upload/upload2 HTTP/1.1\r\n" + host + large, 413},
        {"a trickled body", "POST /api/content/upload/upload2 HTTP/1.1\r\n" + host + chunked, 0},
        {"another trickled body", "POST /api/content/weibo/new HTTP/1.1\r\n" + host + chunked, 0},
    };
    std::vector<int> held;
    for (const Stranger &s : strangers) {
        SCOPED_TRACE(s.name);
        const int fd = connectAndSend(port, s.request);
        held.push_back(fd);
        if (!s.refusedWith)
            continue;
        const std::string received = headOf(fd);
        EXPECT_EQ(received.rfind("HTTP/1.1 " + std::to_string(s.refusedWith), 0), 0u) << received.substr(0, 40);
    }

    // The member's 64 KB blocks, the token among the form's first fields as the app sends it.
    const std::string block(64 * 1024, 'b');
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        httplib::MultipartFormDataItems items = {
            {"blocks", "3", "", ""},   {"block", std::to_string(i), "", ""}, {"block_size", "65536", "", ""},
            {"bzid", "100", "", ""},   {"fcid", "71", "", ""},               {"sig", token, "", ""},
            {"song_size", std::to_string(3 * 65536), "", ""},                {"time", "8", "", ""},
            {"upfile", block, "a.m4a", "audio/mp4"},
        };
        auto reply = client->Post("/api/content/upload/upload2", items);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200) << reply->body.substr(0, 200);
        EXPECT_EQ(jsonOf(reply).value("result").toObject().value("bank").toString().toStdString(),
                  std::string(size_t(i + 1), '1') + std::string(size_t(2 - i), '0'));
    }
    for (int fd : held)
        ::close(fd);
}

// A client that asks to be told to go on ("Expect: 100-continue") sends its small body only
// when a worker reads it: such a body is not here whole, so it counts as a stranger's large body
// does. Two strangers' are read at once (each is told to go on); members go on. A body that is
// refused is never asked for: its refusal comes first, without "100 Continue" before it.
TEST_F(ServerGuardsTest, SmallBodiesThatAskToGoOnCountAsBodiesNotYetHere) {
    const int port = process.port();
    const std::string head = "POST /api/content/weibo/new HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string request = head + "Expect: 100-continue\r\nContent-Length: 16000\r\n\r\n";
    std::vector<int> held;
    for (int i = 0; i < 2; ++i)
        held.push_back(connectAndSend(port, request));
    // Both are being read (each worker was told to go on) before the others ask.
    for (int fd : held)
        EXPECT_EQ(headOf(fd).rfind("HTTP/1.1 100", 0), 0u);
    struct Refused {
        const char *what;
        std::string request;
        int status;
    } refused[] = {
        {"a third stranger's body", request, 503},
        {"a body past the limit",
         head + "Expect: 100-continue\r\nContent-Length: " + std::to_string(DevServer::kDefaultMaxBodySize + 1) + "\r\n\r\n", 413},
        {"a page of another site", head + "Origin: http://evil.example\r\nExpect: 100-continue\r\nContent-Length: 16000\r\n\r\n", 403},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        const int fd = connectAndSend(port, r.request);
        const std::string answer = headOf(fd);
        EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(r.status), 0), 0u) << answer.substr(0, 40);
        ::close(fd);
    }
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    EXPECT_FALSE(token.empty()) << "a member signs in meanwhile";
    for (int fd : held)
        ::close(fd);
}

// An account's large bodies are received only while those in flight leave room: of three 60 MB
// bodies sent at once one is refused with 503 (the client may try again), and a small one still
// passes.
TEST_F(ServerGuardsTest, BodiesPastTheInFlightBudgetAreRefused) {
    const std::string token = signIn("singer", SignInArea::kDefaultDevPassword, "p");
    const int port = process.port();
    const std::string head = "POST /api/content/upload/upload2?sig=" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                             std::to_string(port) + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(60 * 1024 * 1024) + "\r\n\r\n" + std::string(64 * 1024, 'b');
    std::vector<int> senders;
    for (int i = 0; i < 3; ++i)
        senders.push_back(connectAndSend(port, head));
    std::vector<pollfd> fds;
    for (int fd : senders)
        fds.push_back(pollfd{fd, POLLIN, 0});
    std::string refusal;
    if (sv::test::waitUntil([&] { return ::poll(fds.data(), fds.size(), 20) > 0; }))
        for (const pollfd &p : fds)
            if (p.revents && refusal.empty())
                refusal = headOf(p.fd);
    for (int fd : senders)
        ::close(fd);
    EXPECT_EQ(refusal.rfind("HTTP/1.1 503", 0), 0u) << refusal.substr(0, 40);
    EXPECT_NE(refusal.find("Retry-After"), std::string::npos);

    auto small = client->Post("/health", std::string(100 * 1024, 's'), "application/octet-stream");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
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
