#include "DevServerProcess.h"
#include "DevSignIn.h"
#include "SignInArea.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using sv::dev::DevServerProcess;

namespace {

// Only a bound against a server that never comes up: the start waits for the server's own
// "listening" line. Generous, because the ThreadSanitizer build on a busy machine starts slowly.
constexpr double kStartBound = 120.0;

TEST(DevServerProcessTest, StartsOnEphemeralPortAndAnswers) {
    DevServerProcess process;
    ASSERT_TRUE(process.start(SV_DEVSERVER_BINARY, SV_DEVSERVER_FIXTURES, kStartBound));
    ASSERT_GT(process.port(), 0);
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(process.baseUrl(), QString("http://127.0.0.1:%1").arg(process.port()));

    httplib::Client c("127.0.0.1", process.port());
    c.set_read_timeout(10, 0);
    auto health = c.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, R"({"result":"ok"})");
    auto fixture = c.Post("/api/content/log/activelog", "msg=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(fixture);
    EXPECT_EQ(fixture->status, 200);
    // The event log's uploads are confirmed by the bare text "ok", as the app reads them.
    EXPECT_EQ(fixture->body, "ok");

    process.stop();   // SIGTERM: a clean exit
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(c.Get("/health"));
}

// A program started without a password for the seeded accounts makes one for that start and
// prints it: the password the README once published signs nobody in, the printed one does.
TEST(DevServerProcessTest, TheSeededAccountsPasswordIsMadeForEachStart) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SV_DEV_PASSWORD"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(SV_DEVSERVER_BINARY, {"--port", "0", "--fixtures", SV_DEVSERVER_FIXTURES, "--data", sv::test::tempDir() + "/data"});
    QByteArray said;
    const QRegularExpression passwordLine(QStringLiteral("sign in with the password (\\S+)\n")),
        listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)"));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        said += program.readAll();
        return passwordLine.match(QString::fromUtf8(said)).hasMatch() && listening.match(QString::fromUtf8(said)).hasMatch();
    }, kStartBound)) << said.toStdString();
    const QString password = passwordLine.match(QString::fromUtf8(said)).captured(1);
    EXPECT_GE(password.size(), 8);
    EXPECT_NE(password, QString::fromLatin1(sv::dev::SignInArea::kDefaultDevPassword));

    httplib::Client c("127.0.0.1", listening.match(QString::fromUtf8(said)).captured(1).toInt());
    c.set_read_timeout(30, 0);
    auto login = [&](const QString &tried) {
        auto r = c.Post("/api/content/user/login?duid=proc", "__API__[username]=singer&__API__[password]=" +
                                                                 sv::test::loginDigest(QStringLiteral("singer"), tried).toStdString(),
                        "application/x-www-form-urlencoded");
        return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("code").toInt() : -1;
    };
    EXPECT_EQ(login(QString::fromLatin1(sv::dev::SignInArea::kDefaultDevPassword)), 15);
    EXPECT_EQ(login(password), 0);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(int(sv::test::waitBound(30) * 1000)));
}

// The program asks a signed-in user for the calls that act for one, and keeps what is written in
// its data folder: a post made before a restart is there after it, and so is the sign-in.
TEST(DevServerProcessTest, KeepsItsStateAcrossARestart) {
    const QString data = sv::test::tempDir() + QStringLiteral("/data");
    DevServerProcess process;
    ASSERT_TRUE(process.start(SV_DEVSERVER_BINARY, SV_DEVSERVER_FIXTURES, kStartBound, data));
    auto replyOf = [](const httplib::Result &r) {
        return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
    };
    const char *form = "application/x-www-form-urlencoded";
    std::string tid, sig;
    {
        httplib::Client c("127.0.0.1", process.port());
        EXPECT_EQ(replyOf(c.Post("/api/content/weibo/new", "content=anyone", form)).value("code").toInt(), 23);
        // The code of the picture, read where the program keeps it.
        sig = sv::test::signInOverHttp(process.port(), QStringLiteral("proc"), QStringLiteral("singer"), sv::test::devPassword(),
                                       sv::test::captchaIn(data + QStringLiteral("/devserver.sqlite"))).toStdString();
        ASSERT_FALSE(sig.empty());
        auto posted = c.Post("/api/content/weibo/new", "content=still+here&sig=" + sig, form);
        ASSERT_TRUE(posted);
        tid = replyOf(posted).value("tid").toString().toStdString();
        ASSERT_FALSE(tid.empty()) << posted->body;
    }
    process.stop();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/devserver.sqlite")));

    ASSERT_TRUE(process.start(SV_DEVSERVER_BINARY, SV_DEVSERVER_FIXTURES, kStartBound, data));
    httplib::Client c("127.0.0.1", process.port());
    auto shown = c.Get("/api/content/weibo/show?id=" + tid);
    ASSERT_TRUE(shown);
    const QJsonObject post = QJsonDocument::fromJson(QByteArray::fromStdString(shown->body)).object().value("result").toObject();
    EXPECT_EQ(post.value("content").toString(), "still here");
    EXPECT_FALSE(replyOf(c.Post("/api/content/weibo/new", "content=later&sig=" + sig, form)).contains("error"));
}

TEST(DevServerProcessTest, FailsCleanlyWhenTheServerCannotRun) {
    DevServerProcess process;
    EXPECT_FALSE(process.start(sv::test::tempDir() + "/no-such-binary", SV_DEVSERVER_FIXTURES));
    EXPECT_FALSE(process.start(SV_DEVSERVER_BINARY, sv::test::tempDir() + "/no-such-folder"));
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.port(), 0);
}

// Every JSON fixture shipped with the server must parse, or the client under test would be
// blamed for the server's typo.
TEST(DevServerFixturesTest, ShippedJsonFixturesAreValid) {
    QDirIterator it(SV_DEVSERVER_FIXTURES, {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        QJsonParseError error{};
        QJsonDocument::fromJson(f.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString() << ": " << error.errorString().toStdString();
        ++count;
    }
    EXPECT_GT(count, 0);
}

}  // namespace
