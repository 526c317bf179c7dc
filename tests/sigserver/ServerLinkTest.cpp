// The link between the two server programs, as the run script starts them: how they take their
// keys, how each proves itself to the other, and what outlives a restart of either: a match turn
// until the API server stored it, a family dissolved through the API server.

#include "DevSignIn.h"
#include "LiveTicket.h"
#include "ServerProgram.h"
#include "SigPeer.h"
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
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace linktest {
namespace {

const QString kKey = QStringLiteral("ticket-key-of-the-link-test");
const QString kApiSig = QStringLiteral("link-key-of-the-link-test");

QStringList keys() { return {QStringLiteral("SV_LIVESIG=") + kKey, QStringLiteral("SV_APISIG=") + kApiSig}; }
QJsonObject json(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }
int errorOf(const QByteArray &line) { return json(line).value("error").toInt(-1); }

// Whatever listens on the signalling server's port while that server is down: it keeps every byte
// it is sent, and answers every line with one made to pass for any answer the API server waits
// for (a challenge's, a new start's, a list of finished turns with a score of 999999).
class ForgedSignallingServer {
public:
    ~ForgedSignallingServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listen_ >= 0)
            ::close(listen_);
    }
    bool start() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        socklen_t length = sizeof a;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &length) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
        return true;
    }
    int port() const { return port_; }
    int connections() const { return connections_; }
    QByteArray heard() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    static QByteArray forgedAnswer() {
        const QJsonObject turn{{"turn", "forged.1"}, {"rid", "1005"},  {"uid", "13"},       {"name", "冒名"},   {"gender", "1"},
                               {"level", "1"},       {"bzid", "1"},    {"songname", "假歌"}, {"score", "999999"}, {"sung", "1"},
                               {"giftcount", "0"},   {"giftvalue", "0"}};
        const QJsonObject answer{{"cmd", "taketurns"},
                                 {"type", "taketurns"},
                                 {"flag", "ack"},
                                 {"error", 0},
                                 {"tag", "0"},
                                 {"nonce", QString(32, u'b')},
                                 {"proof", QString(64, u'a')},
                                 {"instance", "forged"},
                                 {"result", QJsonObject{{"instance", "forged"}, {"turns", QJsonArray{turn}}}}};
        return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
    }
    void serve() {
        std::map<int, QByteArray> clients;
        while (!stop_) {
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (const auto &[fd, in] : clients)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN)
                for (int s; (s = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                    clients.emplace(s, QByteArray());
                    ++connections_;
                }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[4096];
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT);
                QByteArray &in = clients[fds[i].fd];
                if (n <= 0) {
                    ::close(fds[i].fd);
                    clients.erase(fds[i].fd);
                    continue;
                }
                in.append(buf, n);
                {
                    std::lock_guard lock(mutex_);
                    heard_.append(buf, n);
                }
                for (qsizetype end = in.indexOf('\n'); end >= 0; end = in.indexOf('\n')) {
                    in.remove(0, end + 1);
                    const QByteArray answer = forgedAnswer();
                    ::send(fds[i].fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
                }
            }
        }
        for (const auto &[fd, in] : clients)
            ::close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QByteArray heard_;
    std::thread thread_;
};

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
// only challenges), and nothing he answers is kept: no turn of 999999 is ranked.
TEST_F(ServerLinkTest, AListenerOnTheSignallingPortLearnsNoKeyAndGetsNothingStored) {
    ForgedSignallingServer forged;
    ASSERT_TRUE(forged.start());
    ASSERT_TRUE(startApi(forged.port()));
    ASSERT_TRUE(sv::test::waitUntil([&] { return forged.connections() >= 3; })) << "the API server's asks for a new start";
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

    SigPeer singer;
    ASSERT_TRUE(singer.enter(sigPort, kKey, QStringLiteral("13"), QStringLiteral("1005")));
    const QByteArray mid = singer.takeMic(QStringLiteral("1005"), "bzid=77&name=%E9%BA%A6%E7%94%B0%E8%BE%B9&bztime=300").value("mid").toString().toUtf8();
    ASSERT_FALSE(mid.isEmpty());
    ASSERT_EQ(errorOf(singer.command("cmd=media&room=1005&media=audio")), 0);
    ASSERT_EQ(errorOf(singer.command("cmd=cancelmic&room=1005&action=7&mid=" + mid)), 0);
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
    SigPeer link;
    ASSERT_TRUE(link.open(sigPort));
    EXPECT_TRUE(json(link.apiCommand(kApiSig, "cmd=taketurns")).value("result").toObject().value("turns").toArray().isEmpty());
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

// Keys come from the environment or from a file only their owner reads: never from the command
// line (every user lists it), nor from a file others may read. The key a program took is the one
// it proves itself with.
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
    const struct {
        const char *binary;
        QStringList args;
        const char *said;   // on standard error, when it refuses to start
    } refused[] = {
        {SV_SIGSERVER_BINARY, {"--port", "0", "--apisig", kApiSig}, "keys are not taken on the command line"},
        {SV_SIGSERVER_BINARY, {"--port", "0", "--livesig", kKey}, "keys are not taken on the command line"},
        {SV_SIGSERVER_BINARY, {"--port", "0", "--apisig-file", shared}, "may be read or changed by other users"},
        {SV_DEVSERVER_BINARY, {"--port", "0", "--sigserver", "127.0.0.1:1", "--apisig", kApiSig}, "keys are not taken on the command line"},
        {SV_DEVSERVER_BINARY, {"--port", "0", "--sigserver", "127.0.0.1:1", "--livesig-file", shared}, "may be read or changed by other users"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        ServerProgram p;
        EXPECT_FALSE(p.start(c.binary, c.args));
        EXPECT_TRUE(p.log().contains(c.said)) << p.log().constData();
    }

    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from the environment");
        ServerProgram p;
        ASSERT_TRUE(fromFile ? p.start(SV_SIGSERVER_BINARY, {"--port", "0", "--apisig-file", mine})
                             : p.start(SV_SIGSERVER_BINARY, {QStringLiteral("SV_APISIG=") + kApiSig}, {"--port", "0"}));
        SigPeer link, stranger;
        ASSERT_TRUE(link.open(p.port()));
        EXPECT_EQ(errorOf(link.apiCommand(kApiSig, "cmd=roomcounts")), 0);
        ASSERT_TRUE(stranger.open(p.port()));
        EXPECT_EQ(errorOf(stranger.apiCommand(QStringLiteral("a guess"), "cmd=roomcounts")), 500);
    }
}

}  // namespace
}  // namespace linktest
