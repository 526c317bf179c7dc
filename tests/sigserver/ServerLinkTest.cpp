// The link between the two server programs, as the run script starts them: how they take their
// keys, how each proves itself to the other, and what outlives a restart of either: a match turn
// until the API server stored it, a family dissolved through the API server.

#include "DevSignIn.h"
#include "ForgedSignallingServer.h"
#include "LiveTicket.h"
#include "ServerProgram.h"
#include "SigPeer.h"
#include "SilentConnections.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace linktest {
namespace {

const QString kKey = QStringLiteral("ticket-key-of-the-link-test");
const QString kApiSig = QStringLiteral("link-key-of-the-link-test");

QStringList keys() { return {QStringLiteral("SV_LIVESIG=") + kKey, QStringLiteral("SV_APISIG=") + kApiSig}; }
QJsonObject json(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }
int errorOf(const QByteArray &line) { return json(line).value("error").toInt(-1); }

// User 13 sings "麦田边" in match room 1005 of the signalling server at `port`, and comes down:
// a finished turn waits there. False when a step failed.
bool singATurn(int port) {
    SigPeer singer;
    if (!singer.enter(port, kKey, QStringLiteral("13"), QStringLiteral("1005")))
        return false;
    const QByteArray mid = singer.takeMic(QStringLiteral("1005"), "bzid=77&name=%E9%BA%A6%E7%94%B0%E8%BE%B9&bztime=300").value("mid").toString().toUtf8();
    return !mid.isEmpty() && errorOf(singer.command("cmd=media&room=1005&media=audio")) == 0 &&
           errorOf(singer.command("cmd=cancelmic&room=1005&action=7&mid=" + mid)) == 0;
}
// The finished turns waiting at the signalling server at `port`.
QJsonArray waitingTurns(int port) {
    SigPeer link;
    if (!link.open(port))
        return {};
    return json(link.apiCommand(kApiSig, "cmd=taketurns")).value("result").toObject().value("turns").toArray();
}

class ServerLinkTest : public ::testing::Test {
protected:
    QString data = sv::test::tempDir() + QStringLiteral("/api");
    // The API server linked to the signalling server at `sigPort`.
    bool startApi(int sigPort) {
        http.reset();
        if (!api.start(SV_DEVSERVER_BINARY, keys() << QStringLiteral("SV_DEV_PASSWORD=") + sv::test::devPassword(),
                       {"--port", "0", "--fixtures", SV_DEVSERVER_FIXTURES, "--data", data, "--sigserver",
                        QStringLiteral("127.0.0.1:%1").arg(sigPort)}))
            return false;
        http = std::make_unique<httplib::Client>("127.0.0.1", api.port());
        http->set_read_timeout(30, 0);
        return true;
    }
    QJsonObject get(const std::string &path) {
        auto r = http->Get(path);
        return r ? json(QByteArray::fromStdString(r->body)) : QJsonObject();
    }
    // `api` has brought `times` starts of the signalling server up to date.
    bool told(int times) {
        return sv::test::waitUntil([&] { return api.log().count("is brought up to date") >= times; });
    }

    ServerProgram sig, api;
    std::unique_ptr<httplib::Client> http;
};

// Another local user listens on the signalling server's port while that server is down. The API
// server's asks reach him, but what he hears makes no line of his good (neither key is in it,
// only challenges), and nothing he answers is kept: no turn of 999999 is ranked. Nobody is sent
// to him either: the apps ask for the room server's address and their tickets (which they would
// log in and join password rooms with there) and are told it is unavailable.
TEST_F(ServerLinkTest, AListenerOnTheSignallingPortLearnsNoKeyAndGetsNothingStored) {
    ForgedSignallingServer forged;
    ASSERT_TRUE(forged.start());
    ASSERT_TRUE(startApi(forged.port()));
    ASSERT_TRUE(sv::test::waitUntil([&] { return forged.connections() >= 3; })) << "the API server's asks for a new start";
    const QString token = sv::test::signInOverHttp(api.port(), QStringLiteral("squat-test"), QStringLiteral("user10"), sv::test::devPassword(),
                                                   sv::test::captchaIn(data + QStringLiteral("/devserver.sqlite")));
    ASSERT_FALSE(token.isEmpty());
    for (const std::string &asker : {"/api/content/live/sigserver?rid=1002&sig=" + token.toStdString(),
                                     std::string("/api/content/live/sigserver?rid=1002")}) {
        SCOPED_TRACE(asker);
        const QJsonObject answer = get(asker);
        EXPECT_FALSE(answer.contains("result")) << QJsonDocument(answer).toJson().constData();
        EXPECT_EQ(answer.value("code").toInt(), 530);
    }
    // A ranking and a score take the finished turns from whatever answers.
    const QJsonObject ranking = get("/api/content/live/roomrank?rid=1005&uid=13");
    const QJsonObject score = get("/api/content/live/songscore?rid=1005&uid=13");
    ASSERT_TRUE(ranking.contains("result"));
    EXPECT_NE(ranking.value("result").toObject().value("user").toObject().value("highscore").toString(), "999999");
    for (const QJsonValue &u : ranking.value("result").toObject().value("top").toArray())
        EXPECT_NE(u.toObject().value("highscore").toString(), "999999");
    // 13's own score, answered: he sang no turn that was kept.
    const QJsonObject mine = score.value("result").toObject();
    EXPECT_EQ(mine.value("uid").toString(), "13") << QJsonDocument(score).toJson().toStdString();
    EXPECT_EQ(mine.value("score").toString(), "0");
    EXPECT_EQ(mine.value("songname").toString(), QString());
    EXPECT_EQ(mine.value("rank").toString(), "-1");

    const QByteArray heard = forged.heard();
    EXPECT_FALSE(heard.contains(kApiSig.toUtf8()));
    EXPECT_FALSE(heard.contains(kKey.toUtf8()));
    for (const QByteArray &line : heard.split('\n')) {
        if (!line.isEmpty())
            EXPECT_TRUE(line.startsWith("cmd=challenge&nonce=")) << line.constData();
    }
    EXPECT_TRUE(api.waitForLog("did not prove it is the signalling server"));
}

// A match turn sung while the API server is down, whose signalling server then restarts before
// anybody took it, is ranked once the API server is back: the signalling server keeps it, on disk,
// until the API server says it is stored.
TEST_F(ServerLinkTest, AMatchTurnOutlivesBothServersUntilItIsStored) {
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    const int sigPort = sig.port();
    ASSERT_TRUE(startApi(sigPort));
    ASSERT_TRUE(told(1));
    api.stop();

    ASSERT_TRUE(singATurn(sigPort));
    sig.stop();
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", QString::number(sigPort)}));
    ASSERT_TRUE(startApi(sigPort));

    const QJsonObject mine = get("/api/content/live/songscore?rid=1005&uid=13").value("result").toObject();
    EXPECT_EQ(mine.value("songname").toString(), QStringLiteral("麦田边"));
    EXPECT_NE(mine.value("rank").toString(), "-1") << "ranked";
    // Stored once: the signalling server let it go, and asking again adds nothing.
    const QString place = mine.value("rank").toString();
    EXPECT_EQ(get("/api/content/live/roomrank?rid=1005&uid=13").value("result").toObject().value("user").toObject()
                  .value("rank").toString(), place);
    EXPECT_TRUE(waitingTurns(sigPort).isEmpty());
}

// Two signalling servers of one user, given no data folder, keep their turns apart: each in a
// folder of its port's under the user's data folder, where a restart on that port finds them.
TEST_F(ServerLinkTest, TwoSignallingServersOfOneUserKeepTheirOwnTurns) {
    const QString home = sv::test::tempDir() + QStringLiteral("/xdg");
    const QStringList defaults = keys() << QStringLiteral("XDG_DATA_HOME=") + home << QStringLiteral("SV_SIGSERVER_DATA=");
    ServerProgram other;
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, defaults, {"--port", "0"}));
    ASSERT_TRUE(singATurn(sig.port()));
    ASSERT_EQ(waitingTurns(sig.port()).size(), 1);
    ASSERT_TRUE(other.start(SV_SIGSERVER_BINARY, defaults, {"--port", "0"}));
    EXPECT_TRUE(waitingTurns(other.port()).isEmpty()) << "the other server took this one's turn";
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/sonvela-sigserver/port-%1/turns.json").arg(sig.port())));

    const int port = sig.port();
    sig.stop();
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, defaults, {"--port", QString::number(port)}));
    EXPECT_EQ(waitingTurns(port).size(), 1);
}

// The rooms file of the signalling server names family 501's room 1006. Dissolved through the
// API server, it does not come back with a restart of the signalling server.
TEST_F(ServerLinkTest, ADissolvedFamilyStaysDissolvedOverARestart) {
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    const int sigPort = sig.port();
    ASSERT_TRUE(startApi(sigPort));
    ASSERT_TRUE(told(1));
    const QString owner = sv::test::signInOverHttp(api.port(), QStringLiteral("link-test"), QStringLiteral("user10"), sv::test::devPassword(),
                                                   sv::test::captchaIn(data + QStringLiteral("/devserver.sqlite")));
    ASSERT_FALSE(owner.isEmpty());
    auto enters = [&](const char *uid) {
        SigPeer p;
        return p.enter(sigPort, kKey, QString::fromLatin1(uid), QStringLiteral("1006"));
    };
    ASSERT_TRUE(enters("13"));
    const QJsonObject dissolved = get("/api/content/family/del_family?fid=501&sig=" + owner.toStdString());
    ASSERT_EQ(dissolved.value("result").toString(), "ok") << QJsonDocument(dissolved).toJson().constData();
    EXPECT_FALSE(enters("12"));

    sig.stop();
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", QString::number(sigPort)}));
    ASSERT_TRUE(told(2));
    EXPECT_FALSE(enters("12")) << "the rooms file brought the dissolved family's room back";
}

// A signalling server full of connections that never log in makes the oldest make way, with
// its "busy" push: when that is the API server's ask, the API server says the server is busy and
// asks again later; it takes it for no impostor. The ask is made to wait (the server held) ahead
// of more connections than the server keeps for strangers, so it is the oldest when they come.
TEST_F(ServerLinkTest, ABusySignallingServerIsNoImpostor) {
    sig.limitFiles(64);   // a dozen places for strangers
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    ASSERT_TRUE(startApi(sig.port()));
    ASSERT_TRUE(told(1));
    // The API server asks every half second, each ask waiting 3 s at most: a round whose ask
    // gave up before the crowd came is tried again.
    for (int round = 0; round < 5 && !api.log().contains("is busy"); ++round) {
        sig.hold(true);
        ASSERT_TRUE(sv::test::waitUntil([&] { return sig.waitingConnections() >= 1; })) << "the API server's next ask";
        SilentConnections crowd;
        ASSERT_TRUE(crowd.open(sig.port(), 15));
        ASSERT_TRUE(sv::test::waitUntil([&] { return sig.waitingConnections() >= 16; }));
        sig.hold(false);
        sv::test::waitUntil([&] { return api.log().contains("is busy"); }, 10);
    }
    EXPECT_TRUE(api.log().contains("is busy")) << api.log().right(600).constData();
    EXPECT_FALSE(api.log().contains("did not prove it is the signalling server"));
    // Asked again, it answers.
    EXPECT_FALSE(get("/api/content/live/sigserver?rid=1001").value("result").toObject().value("addr").toString().isEmpty());
}

// Keys come from the environment or from a file only their owner reads: never from the command
// line (every user lists it), nor from a file others may read or change, nor from what is no
// file (a FIFO is refused at once, never waited on); a short key is refused, and a server given
// none does not start on a key of its own. The key a program took is the one it proves itself
// with.
TEST_F(ServerLinkTest, KeysAreTakenFromTheEnvironmentOrAPrivateFileAlone) {
    const QString folder = sv::test::tempDir() + QStringLiteral("/keys");
    QDir().mkpath(folder);
    auto keyFile = [&](const char *name, QFileDevice::Permissions permissions) {
        const QString path = folder + u'/' + QLatin1String(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kApiSig.toUtf8() + "\n");
        f.close();
        EXPECT_TRUE(QFile::setPermissions(path, permissions));
        return path;
    };
    const QString mine = keyFile("mine", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString shared = keyFile("shared", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString others = keyFile("others", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool othersIsAnothers = ::chown(QFile::encodeName(others).constData(), 65534, 65534) == 0;
    const QString fifo = folder + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList ticketKey{QStringLiteral("SV_LIVESIG=") + kKey};
    const struct {
        const char *binary;
        QStringList environment;
        QStringList args;
        const char *said;   // on standard error, when it refuses to start (exit code 2)
    } refused[] = {
        {SV_SIGSERVER_BINARY, keys(), {"--port", "0", "--apisig", kApiSig}, "keys are not taken on the command line"},
        {SV_SIGSERVER_BINARY, keys(), {"--port", "0", "--livesig", kKey}, "keys are not taken on the command line"},
        {SV_SIGSERVER_BINARY, keys(), {"--port", "0", "--apisig-file", shared}, "may be read or changed by other users"},
        {SV_SIGSERVER_BINARY, {}, {"--port", "0"}, "no key in $SV_LIVESIG: give it there or in a file only you can read (--livesig-file)"},
        {SV_SIGSERVER_BINARY, ticketKey, {"--port", "0"}, "no key in $SV_APISIG: give it there or in a file only you can read (--apisig-file)"},
        {SV_SIGSERVER_BINARY, ticketKey, {"--port", "0", "--apisig-file", fifo}, "is no regular file"},
        {SV_SIGSERVER_BINARY, {ticketKey.first(), QStringLiteral("SV_APISIG=short-key")}, {"--port", "0"}, "shorter than 16 characters"},
        {SV_SIGSERVER_BINARY, ticketKey, {"--port", "0", "--apisig-file", others},
         othersIsAnothers ? "belongs to another user" : "cannot read the key file"},
        {SV_DEVSERVER_BINARY, keys(), {"--port", "0", "--sigserver", "127.0.0.1:1", "--apisig", kApiSig}, "keys are not taken on the command line"},
        {SV_DEVSERVER_BINARY, keys(), {"--port", "0", "--sigserver", "127.0.0.1:1", "--livesig-file", shared}, "may be read or changed by other users"},
        {SV_DEVSERVER_BINARY, {}, {"--port", "0", "--sigserver", "127.0.0.1:1"}, "no key in $SV_LIVESIG"},
        {SV_DEVSERVER_BINARY, keys(), {"--port", "0", "--sigserver", "127.0.0.1:1", "--livesig-file", fifo}, "is no regular file"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.args.join(u' ').toStdString() + " with " + c.environment.join(u' ').toStdString());
        ServerProgram p;
        EXPECT_FALSE(p.start(c.binary, c.environment, c.args));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.log().contains(c.said)) << p.log().constData();
    }

    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from the environment");
        ServerProgram p;
        ASSERT_TRUE(fromFile ? p.start(SV_SIGSERVER_BINARY, ticketKey, {"--port", "0", "--apisig-file", mine})
                             : p.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
        SigPeer link, stranger;
        ASSERT_TRUE(link.open(p.port()));
        EXPECT_EQ(errorOf(link.apiCommand(kApiSig, "cmd=roomcounts")), 0);
        ASSERT_TRUE(stranger.open(p.port()));
        EXPECT_EQ(errorOf(stranger.apiCommand(QStringLiteral("a guess"), "cmd=roomcounts")), 500);
    }
}

}  // namespace
}  // namespace linktest
