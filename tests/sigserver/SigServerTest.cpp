// The room signalling server as scripts/run starts it (the program, with the API server beside it
// where a test needs tickets handed out): who may log in as whom, what the room roles allow,
// password guesses, room capacity, whispers and the bounds on what one client makes it hold.

#include "DevDatabase.h"
#include "DevSignIn.h"
#include "LiveTicket.h"
#include "ServerProgram.h"
#include "SigPeer.h"
#include "SigServer.h"
#include "SilentConnections.h"
#include "TestSupport.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using sv::sig::LiveTicket;

const QString kKey = QStringLiteral("ticket-key-of-this-test");
const QString kApiSig = QStringLiteral("api-signature-of-this-test");
// How the programs are given both keys: in their environment, never on their command line.
QStringList keys() { return {QStringLiteral("SV_LIVESIG=") + kKey, QStringLiteral("SV_APISIG=") + kApiSig}; }

QJsonObject json(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }
int errorOf(const QByteArray &line) { return json(line).value("error").toInt(-1); }
QByteArray enc(const QString &s) { return QUrl::toPercentEncoding(s); }
QByteArray ticketArg(const QString &uid) { return "&livesig=" + enc(LiveTicket::make(kKey, uid)); }
// The `n`th of a set of anonymous listeners' tickets, each another (as made at another second).
QString listenerTicket(int n) { return LiveTicket::make(kKey, QStringLiteral("0"), QDateTime::currentSecsSinceEpoch() + 3600 + n); }

class SigProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    }

    // `uid`, logged in with his own ticket, in `room`; null (and the test failed) when refused.
    std::unique_ptr<SigPeer> member(const QString &uid, const QString &room) {
        auto peer = std::make_unique<SigPeer>();
        if (!peer->enter(sig.port(), kKey, uid, room)) {
            ADD_FAILURE() << uid.toStdString() << " could not enter " << room.toStdString();
            return nullptr;
        }
        return peer;
    }
    // The uids of a room's mic queue, in order, as the API server asks for them.
    QStringList queueOf(const QString &room) {
        SigPeer api;
        api.open(sig.port());
        QStringList uids;
        const QJsonObject answer = json(api.apiCommand(kApiSig, "cmd=getmics&room=" + room.toUtf8()));
        for (const QJsonValue &u : answer.value("result").toObject().value("users").toArray())
            uids << u.toObject().value("uid").toString();
        return uids;
    }

    ServerProgram sig;
};

// The account the API server at `port` signs in: registered, then through the captcha, whose code
// is read where the program keeps it (its data folder `dataDir`). Its uid and token.
struct Account {
    QString uid, token;
};
Account signIn(int port, const QString &dataDir) {
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(sv::test::waitDuration(30)));
    const auto registered = http.Post("/api/content/common/register?duid=sig-test", "username=sigtester&password=pw1234",
                                      "application/x-www-form-urlencoded");
    const QString uid = registered ? json(QByteArray::fromStdString(registered->body)).value("result").toVariant().toString() : QString();
    if (uid.isEmpty())
        return {};
    return Account{uid, sv::test::signInOverHttp(port, QStringLiteral("sig-test"), QStringLiteral("sigtester"), QStringLiteral("pw1234"),
                                                 sv::test::captchaIn(dataDir + QStringLiteral("/devserver.sqlite")))};
}

// The API server hands each account a ticket for its own uid, and anybody else an anonymous one;
// the signalling server lets nobody log in as another uid, so nobody walks into a password room
// as its owner.
TEST_F(SigProgramTest, ALoginIsWhoTheApiServerMadeTheTicketFor) {
    const QString data = sv::test::tempDir() + QStringLiteral("/api");
    ServerProgram api;
    ASSERT_TRUE(api.start(SV_DEVSERVER_BINARY, keys(), {"--port", "0", "--fixtures", SV_DEVSERVER_FIXTURES, "--data", data, "--sigserver",
                                                QStringLiteral("127.0.0.1:%1").arg(sig.port())}));
    httplib::Client http("127.0.0.1", api.port());
    http.set_read_timeout(30, 0);
    auto ticketFor = [&](const std::string &query) {
        auto r = http.Get("/api/content/live/sigserver?rid=1002" + query);
        return r ? json(QByteArray::fromStdString(r->body)).value("result").toObject().value("livesig").toString() : QString();
    };

    const QString anonymous = ticketFor("&duid=sig-test");
    ASSERT_FALSE(anonymous.isEmpty());
    EXPECT_FALSE(anonymous.contains(kKey)) << "the key itself is never handed out";
    SigPeer listener;
    EXPECT_EQ(errorOf(listener.connectAndLogin(sig.port(), anonymous, QStringLiteral("11"))), 500);
    EXPECT_EQ(errorOf(listener.connectAndLogin(sig.port(), anonymous, QStringLiteral("0"))), 0);
    EXPECT_EQ(errorOf(listener.command("cmd=join&uid=0&room=1001&livesig=" + enc(anonymous))), 0);
    EXPECT_EQ(errorOf(listener.command("cmd=talk&uid=0&room=1001&msg=hi")), 523) << "an anonymous listener says nothing";
    EXPECT_EQ(errorOf(listener.command("cmd=join&uid=11&room=1002&livesig=" + enc(anonymous))), 509) << "nor is he the owner";

    const Account me = signIn(api.port(), data);
    ASSERT_FALSE(me.token.isEmpty());
    const QString mine = ticketFor("&sig=" + me.token.toStdString());
    SigPeer self, impostor;
    EXPECT_EQ(errorOf(self.connectAndLogin(sig.port(), mine, me.uid)), 0);
    EXPECT_EQ(errorOf(self.command("cmd=join&room=1001&livesig=" + enc(mine))), 0);
    EXPECT_EQ(errorOf(impostor.connectAndLogin(sig.port(), mine, QStringLiteral("11"))), 500) << "11 owns the password room";
    EXPECT_EQ(errorOf(impostor.command("cmd=join&uid=11&room=1002&livesig=" + enc(mine))), 500);
}

// An account's ticket lives as long as the token it was asked with: it ends when the token
// expires, and a logout ends it at once, the room login made with it too. The same account's
// ticket of another sign-in goes on.
TEST_F(SigProgramTest, ATicketEndsWithItsToken) {
    const QString data = sv::test::tempDir() + QStringLiteral("/api");
    ServerProgram api;
    ASSERT_TRUE(api.start(SV_DEVSERVER_BINARY, keys(), {"--port", "0", "--fixtures", SV_DEVSERVER_FIXTURES, "--data", data, "--token-days", "3",
                                                "--sigserver", QStringLiteral("127.0.0.1:%1").arg(sig.port())}));
    httplib::Client http("127.0.0.1", api.port());
    http.set_read_timeout(30, 0);
    auto ticketFor = [&](const QString &token) {
        auto r = http.Get("/api/content/live/sigserver?rid=1001&sig=" + token.toStdString());
        return r ? json(QByteArray::fromStdString(r->body)).value("result").toObject().value("livesig").toString() : QString();
    };
    const Account me = signIn(api.port(), data);
    ASSERT_FALSE(me.token.isEmpty());
    const QString ticket = ticketFor(me.token);
    ASSERT_TRUE(LiveTicket::holder(kKey, ticket).has_value());
    // Its end is the token's (three days here), not a day of its own.
    const qint64 end = ticket.section(u'.', 1, 1).toLongLong();
    EXPECT_GT(end, QDateTime::currentSecsSinceEpoch() + 2 * 24 * 3600);
    EXPECT_LE(end, QDateTime::currentSecsSinceEpoch() + 3 * 24 * 3600);

    SigPeer inRoom;
    ASSERT_EQ(errorOf(inRoom.connectAndLogin(sig.port(), ticket, me.uid)), 0);
    ASSERT_EQ(errorOf(inRoom.command("cmd=join&room=1001&livesig=" + enc(ticket))), 0);
    auto logout = http.Post("/api/content/user/logout?duid=sig-test", "sig=" + me.token.toStdString(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(logout);
    EXPECT_EQ(json(QByteArray::fromStdString(logout->body)).value("result").toString(), "ok");

    EXPECT_EQ(errorOf(inRoom.command("cmd=talk&room=1001&msg=still+here")), -1) << "the room login ended";
    SigPeer again;
    EXPECT_EQ(errorOf(again.connectAndLogin(sig.port(), ticket, me.uid)), 500);
    EXPECT_EQ(errorOf(again.connectAndLogin(sig.port(), ticket, QStringLiteral("0"))), 500);
    EXPECT_EQ(ticketFor(me.token).section(u'.', 0, 0), "0") << "the ended token is asked as nobody";

    // A ticket the API server never ended still lets its holder in.
    SigPeer other;
    EXPECT_EQ(errorOf(other.connectAndLogin(sig.port(), LiveTicket::make(kKey, me.uid, end + 1), me.uid)), 0);
}

// A logout ends its sign-in's tickets alone: another sign-in of the account, in the same second,
// goes on. And the end lasts: told while the signalling server was away, it reaches the server
// that comes back, though the API server restarted meanwhile.
TEST_F(SigProgramTest, ALogoutEndsItsSignInsTicketsThroughRestarts) {
    const QString data = sv::test::tempDir() + QStringLiteral("/api");
    const QStringList apiArgs{"--port", "0", "--fixtures", SV_DEVSERVER_FIXTURES, "--data", data, "--sigserver",
                              QStringLiteral("127.0.0.1:%1").arg(sig.port())};
    ServerProgram api;
    ASSERT_TRUE(api.start(SV_DEVSERVER_BINARY, keys(), apiArgs));
    auto http = std::make_unique<httplib::Client>("127.0.0.1", api.port());
    http->set_read_timeout(30, 0);
    const char *form = "application/x-www-form-urlencoded";
    auto ticketFor = [&](const QString &token) {
        auto r = http->Get("/api/content/live/sigserver?rid=1001&sig=" + token.toStdString());
        return r ? json(QByteArray::fromStdString(r->body)).value("result").toObject().value("livesig").toString() : QString();
    };
    const Account me = signIn(api.port(), data);
    ASSERT_FALSE(me.token.isEmpty());
    // Another sign-in of the account (through its token and a captcha): its token.
    auto signInAgain = [&] {
        return sv::test::tokenOf(sv::test::captchaSignInReply(api.port(), QStringLiteral("sig-test"), QStringLiteral("sig=") + me.token,
                                                              sv::test::captchaIn(data + QStringLiteral("/devserver.sqlite"))));
    };
    auto logout = [&](const QString &token) {
        auto r = http->Post("/api/content/user/logout?duid=sig-test", "sig=" + token.toStdString(), form);
        return r ? json(QByteArray::fromStdString(r->body)).value("result").toString() : QString();
    };
    auto login = [&](int port, const QString &ticket) {
        SigPeer p;
        return errorOf(p.connectAndLogin(port, ticket, me.uid));
    };
    QString first, second, firstTicket, secondTicket;
    for (int tries = 0; tries < 20 && (firstTicket.isEmpty() || firstTicket.section(u'.', 1, 1) != secondTicket.section(u'.', 1, 1)); ++tries) {
        first = signInAgain();
        second = signInAgain();
        firstTicket = ticketFor(first);
        secondTicket = ticketFor(second);
    }
    ASSERT_EQ(firstTicket.section(u'.', 1, 1), secondTicket.section(u'.', 1, 1)) << "two sign-ins ending in the same second";
    ASSERT_EQ(logout(first), "ok");
    EXPECT_EQ(login(sig.port(), firstTicket), 500);
    EXPECT_EQ(login(sig.port(), secondTicket), 0) << "the other sign-in goes on";

    const QString ticket = ticketFor(me.token);
    const int port = sig.port();
    sig.stop();
    EXPECT_EQ(logout(me.token), "ok");
    http.reset();
    api.stop();
    ASSERT_TRUE(api.start(SV_DEVSERVER_BINARY, keys(), apiArgs));
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", QString::number(port)}));
    EXPECT_TRUE(sv::test::waitUntil([&] { return login(port, ticket) == 500; })) << "the ticket of the sign-in that ended";
    EXPECT_EQ(login(port, firstTicket), 500) << "told again to the new run";
    EXPECT_EQ(login(port, secondTicket), 0);
}

// The signalling server keeps what the API server told it in memory only. Whichever of the two
// starts after the other, and however often, the signalling server is told the library's songs
// and the signed-in accounts again, with nobody asking the API server for its address: a request
// naming its song by the id alone is relayed with the song's name and length (the turn's clock)
// and with the requester's name.
TEST_F(SigProgramTest, EachStartOfEitherServerBringsTheRoomsSongsAndPeopleBack) {
    const QString data = sv::test::tempDir() + QStringLiteral("/api");
    const int sigPort = sig.port();
    const QStringList sigArgs{"--port", QString::number(sigPort)};
    const QStringList apiArgs{"--port", "0", "--fixtures", SV_DEVSERVER_FIXTURES, "--data", data, "--sigserver",
                              QStringLiteral("127.0.0.1:%1").arg(sigPort)};
    ServerProgram api;
    std::unique_ptr<httplib::Client> http;
    auto startApi = [&] {
        http.reset();
        if (!api.start(SV_DEVSERVER_BINARY, keys(), apiArgs))
            return false;
        http = std::make_unique<httplib::Client>("127.0.0.1", api.port());
        http->set_read_timeout(30, 0);
        return true;
    };
    auto get = [&](const std::string &path) {
        auto r = http->Get(path);
        return r ? json(QByteArray::fromStdString(r->body)) : QJsonObject();
    };
    // The account is made and signed in on an earlier run of the API server, so that what the
    // signalling server learns of it comes from bringing a start up to date, never from the
    // sign-in.
    ASSERT_TRUE(startApi());
    const Account me = signIn(api.port(), data);
    ASSERT_FALSE(me.token.isEmpty());
    const QString myName = get("/api/content/user/info?sig=" + me.token.toStdString()).value("result").toObject().value("nickname").toString();
    const QJsonObject song = get("/api/content/hot/banzou?rn=1&sig=" + me.token.toStdString()).value("songs").toArray().at(0).toObject();
    ASSERT_FALSE(myName.isEmpty());
    ASSERT_FALSE(song.value("bzid").toString().isEmpty());
    api.stop();
    sig.stop();

    // `api` has brought `times` starts of the signalling server up to date.
    auto told = [&](int times) { return sv::test::waitUntil([&] { return api.log().count("is brought up to date") >= times; }); };
    auto requestIsNamed = [&](const char *when) {
        SCOPED_TRACE(when);
        SigPeer singer;
        auto listener = member("13", "1001");
        ASSERT_TRUE(singer.enter(sigPort, kKey, me.uid, "1001"));
        ASSERT_TRUE(listener);
        ASSERT_EQ(errorOf(singer.command("cmd=reqmic&room=1001&uid=" + me.uid.toUtf8() + "&bzid=" + enc(song.value("bzid").toString()))), 0);
        const QJsonObject request = json(listener->waitForBroadcast(QStringLiteral("reqmic")));
        EXPECT_EQ(request.value("user").toObject().value("name").toString(), myName) << "not user" << me.uid.toStdString();
        EXPECT_EQ(request.value("banzou").toObject().value("name").toString(), song.value("name").toString());
        const QJsonObject turn = json(listener->waitForPush(QStringLiteral("changemic")));
        EXPECT_GT(turn.value("banzou").toObject().value("bztime").toString().toLongLong(), 0) << "the turn's clock runs";
    };

    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), sigArgs));
    ASSERT_TRUE(startApi());
    EXPECT_TRUE(told(1));
    requestIsNamed("the API server started after the signalling server");

    sig.stop();
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), sigArgs));
    EXPECT_TRUE(told(2));
    requestIsNamed("the signalling server started again");

    api.stop();
    sig.stop();
    ASSERT_TRUE(startApi());
    ASSERT_TRUE(sig.start(SV_SIGSERVER_BINARY, keys(), sigArgs));
    EXPECT_TRUE(told(1));
    requestIsNamed("both started again, the signalling server last");
}

TEST_F(SigProgramTest, ForgedOrOldTicketsAreRefused) {
    const QString good = LiveTicket::make(kKey, QStringLiteral("13"));
    const struct {
        const char *what;
        QString ticket;
    } cases[] = {
        {"the key itself", kKey},
        {"made with another key", LiveTicket::make(QStringLiteral("another key"), QStringLiteral("13"))},
        {"expired", LiveTicket::make(kKey, QStringLiteral("13"), QDateTime::currentSecsSinceEpoch() - 1)},
        {"another uid written in", QString(good).replace(0, 2, QStringLiteral("10"))},
        {"a longer life written in", QString(good).replace(3, 1, QStringLiteral("9"))},
        {"empty", QString()},
    };
    for (const auto &c : cases) {
        SigPeer peer;
        EXPECT_EQ(errorOf(peer.connectAndLogin(sig.port(), c.ticket, QStringLiteral("13"))), 500) << c.what;
        EXPECT_EQ(errorOf(peer.connectAndLogin(sig.port(), c.ticket, QStringLiteral("0"))), 500) << c.what;
    }
    SigPeer peer;
    EXPECT_EQ(errorOf(peer.connectAndLogin(sig.port(), good, QStringLiteral("13"))), 0);
}

// Kicking, moving and taking away queue entries are the room managers' (owner 10, deputy 12 of
// room 1001), a song change its queuer's, the media announcement the singer's, and gifts the API
// server's; refused commands reach nobody.
TEST_F(SigProgramTest, RoomCommandsFollowTheRoomRoles) {
    auto owner = member("10", "1001"), deputy = member("12", "1001"), listener = member("13", "1001"),
         singer = member("11", "1001"), watcher = member("1001", "1001");
    ASSERT_TRUE(owner && deputy && listener && singer && watcher);
    auto queue = [](SigPeer &p, const char *uid) {
        return json(p.command(QByteArray("cmd=reqmic&room=1001&bzid=7&name=song&bztime=60000&uid=") + uid)).value("mid").toString().toUtf8();
    };
    const QByteArray mid11 = queue(*singer, "11"), mid13 = queue(*listener, "13"), mid12 = queue(*deputy, "12");
    ASSERT_EQ(queueOf("1001"), QStringList({"11", "13", "12"}));

    const struct {
        SigPeer *who;
        QByteArray line;
        int error;
    } refused[] = {
        {listener.get(), "cmd=kick&room=1001&touid=11&time=86400", 506},
        {listener.get(), "cmd=cancelmic&room=1001&action=3&mid=" + mid11, 506},
        {listener.get(), "cmd=cancelmic&room=1001&action=9&mid=" + mid12, 506},
        {listener.get(), "cmd=adjustmic&room=1001&touid=12&order=1&mid=" + mid12, 506},
        {listener.get(), "cmd=banzou&room=1001&bzid=9&mid=" + mid11, 506},
        {listener.get(), "cmd=media&room=1001&media=video", 506},
        {listener.get(), "cmd=gift&room=1001&touid=11&gift=2", 506},
        {singer.get(), "cmd=gift&room=1001&touid=13&gift=2", 506},
        {deputy.get(), "cmd=kick&room=1001&touid=10&time=86400", 506},
        {owner.get(), "cmd=kick&room=1001&touid=10&time=86400", 506},
    };
    for (const auto &c : refused)
        EXPECT_EQ(errorOf(c.who->command(c.line)), c.error) << c.line.constData();
    EXPECT_EQ(queueOf("1001"), QStringList({"11", "13", "12"})) << "nothing changed";

    EXPECT_EQ(errorOf(owner->command("cmd=adjustmic&room=1001&touid=12&order=1&mid=" + mid12)), 0);
    EXPECT_EQ(queueOf("1001"), QStringList({"11", "12", "13"})) << "to the top of those waiting";
    const struct {
        SigPeer *who;
        QByteArray line;
    } allowed[] = {
        {listener.get(), "cmd=banzou&room=1001&bzid=9&mid=" + mid13},
        {singer.get(), "cmd=media&room=1001&media=audio"},
        {listener.get(), "cmd=cancelmic&room=1001&action=8&mid=" + mid13},
        {deputy.get(), "cmd=cancelmic&room=1001&action=3&mid=" + mid11},
        {deputy.get(), "cmd=kick&room=1001&touid=13&time=86400"},
        {owner.get(), "cmd=talk&room=1001&msg=end"},
    };
    for (const auto &c : allowed)
        EXPECT_EQ(errorOf(c.who->command(c.line)), 0) << c.line.constData();
    EXPECT_FALSE(singer->waitForPush(QStringLiteral("closemic")).isEmpty());
    EXPECT_FALSE(listener->waitForPush(QStringLiteral("leave")).isEmpty());

    // What the room heard, up to the owner's last line: the allowed commands alone.
    QStringList heard;
    for (QJsonObject o; (o = json(watcher->readLine())).value("cmd").toString() != QLatin1String("talk") && !o.isEmpty();)
        if (o.value("flag").toString() == QLatin1String("broadcast") && o.value("cmd").toString() != QLatin1String("reqmic"))
            heard << o.value("cmd").toString() + u':' + o.value("uid").toString();
    EXPECT_EQ(heard, QStringList({"adjustmic:10", "banzou:13", "media:11", "cancelmic:13", "cancelmic:12", "kick:12"}));
}

// Somebody who is gone holds no place: a singer whose app closes ends his turn and the next in
// the queue gets the mic; one who leaves or is kicked loses his place, and so does one whose
// connection closes while another device of his stays in the room: the place was that
// connection's, and the other device never asked for it.
TEST_F(SigProgramTest, PeopleWhoAreGoneLeaveTheQueueAndTheirTurn) {
    auto watcher = member("10", "1001"), singer = member("11", "1001"), next = member("13", "1001"),
         waiting = member("12", "1001"), kicked = member("14", "1001"), secondOf12 = member("12", "1001");
    ASSERT_TRUE(watcher && singer && next && waiting && kicked && secondOf12);
    for (auto &[peer, uid] : {std::pair{singer.get(), "11"}, {next.get(), "13"}, {waiting.get(), "12"}, {kicked.get(), "14"}})
        ASSERT_EQ(errorOf(peer->command(QByteArray("cmd=reqmic&room=1001&bzid=7&name=song&bztime=60000&uid=") + uid)), 0);
    ASSERT_EQ(queueOf("1001"), QStringList({"11", "13", "12", "14"}));

    singer.reset();   // his app closes mid-turn
    QJsonObject change;   // the first change, when 11 went up, is passed over
    while ((change = json(watcher->waitForPush(QStringLiteral("changemic")))).contains("up") && !change.contains("down")) {
    }
    EXPECT_EQ(change.value("down").toObject().value("uid").toString(), "11");
    EXPECT_EQ(change.value("up").toObject().value("uid").toString(), "13");
    EXPECT_FALSE(next->waitForPush(QStringLiteral("openmic")).isEmpty());
    EXPECT_EQ(queueOf("1001"), QStringList({"13", "12", "14"}));

    waiting.reset();   // his other connection is still in the room
    EXPECT_EQ(errorOf(watcher->command("cmd=talk&room=1001&msg=still")), 0);
    EXPECT_EQ(queueOf("1001"), QStringList({"13", "14"}));
    EXPECT_EQ(errorOf(secondOf12->command("cmd=talk&room=1001&msg=still+here")), 0);
    EXPECT_EQ(errorOf(watcher->command("cmd=kick&room=1001&touid=14&time=86400")), 0);
    EXPECT_EQ(queueOf("1001"), QStringList({"13"}));
}

// A probe of many guesses on one connection gets a verdict on a handful; the rest wait. (The
// delays themselves, on the server's clock, are DelaysGrowAndCutOff's.)
TEST_F(SigProgramTest, PasswordGuessesWait) {
    SigPeer guesser;
    ASSERT_EQ(errorOf(guesser.connectAndLogin(sig.port(), LiveTicket::make(kKey, QStringLiteral("13")), QStringLiteral("13"))), 0);
    int checked = 0, waiting = 0;
    for (int i = 0; i < 20; ++i) {
        const int e = errorOf(guesser.command("cmd=join&room=1002&password=" + QByteArray::number(i) + ticketArg("13")));
        checked += e == 509 ? 1 : 0;
        waiting += e == 534 ? 1 : 0;
    }
    EXPECT_LE(checked, 4);
    EXPECT_EQ(checked + waiting, 20);
    // The right password waits as well, on another connection of the same uid too; others don't.
    const QByteArray right = "cmd=join&room=1002&password=" + enc(QStringLiteral("s3cret & more"));
    EXPECT_EQ(errorOf(guesser.command(right + ticketArg("13"))), 534);
    SigPeer again, other;
    again.connectAndLogin(sig.port(), LiveTicket::make(kKey, QStringLiteral("13")), QStringLiteral("13"));
    EXPECT_EQ(errorOf(again.command(right + ticketArg("13"))), 534);
    other.connectAndLogin(sig.port(), LiveTicket::make(kKey, QStringLiteral("12")), QStringLiteral("12"));
    EXPECT_EQ(errorOf(other.command(right + ticketArg("12"))), 0);
}

// Anonymous listeners share one count of wrong passwords a room, since a new ticket is anybody's
// for the asking: twenty tickets get the verdicts of one. A member's own count stays untouched
// (on the server's clock, which stands still).
TEST(SigServerGuesses, AnonymousGuessesShareTheRoomsCount) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.freezeClock();
    ASSERT_TRUE(server.start());
    auto guess = [&](SigPeer &p, const QString &ticket, const QString &uid, const QString &password) {
        return errorOf(p.command("cmd=join&uid=" + enc(uid) + "&room=1002&password=" + enc(password) + "&livesig=" + enc(ticket)));
    };
    int verdicts = 0, waits = 0;
    for (int t = 0; t < 20; ++t) {
        SigPeer stranger;
        const QString ticket = listenerTicket(t);
        ASSERT_EQ(errorOf(stranger.connectAndLogin(server.port(), ticket, QStringLiteral("0"))), 0);
        for (int i = 0; i < 3; ++i) {
            const int e = guess(stranger, ticket, QStringLiteral("0"), QString::number(t * 3 + i));
            verdicts += e == 509 ? 1 : 0;
            waits += e == 534 ? 1 : 0;
        }
    }
    EXPECT_EQ(verdicts, 3) << "the room's free guesses, then its delay";
    EXPECT_EQ(verdicts + waits, 60);
    const QString right = QStringLiteral("s3cret & more");
    SigPeer visitor, member;
    const QString visitors = listenerTicket(99);
    ASSERT_EQ(errorOf(visitor.connectAndLogin(server.port(), visitors, QStringLiteral("0"))), 0);
    EXPECT_EQ(guess(visitor, visitors, QStringLiteral("0"), right), 534) << "anonymous visitors wait as well";
    const QString mine = LiveTicket::make(kKey, QStringLiteral("13"));
    ASSERT_EQ(errorOf(member.connectAndLogin(server.port(), mine, QStringLiteral("13"))), 0);
    EXPECT_EQ(guess(member, mine, QStringLiteral("13"), right), 0) << "a member's count is his own";
    server.advanceClock(5);
    EXPECT_EQ(guess(visitor, visitors, QStringLiteral("0"), right), 0) << "once the room's delay is over";
}

// One anonymous ticket serves a few connections, and listeners take at most half a room's places
// (rounded up), leaving the others to its members; its owner and deputies find one however full
// (owner 10 and deputy 12 of room 1001 with 50 places; room 1003 has one seat).
TEST_F(SigProgramTest, AnonymousListenersLeaveRoomForTheManagers) {
    const QString shared = listenerTicket(0);
    std::vector<std::unique_ptr<SigPeer>> crowd;
    int in = 0;
    for (int i = 0; i < 50; ++i) {
        crowd.push_back(std::make_unique<SigPeer>());
        in += errorOf(crowd.back()->connectAndLogin(sig.port(), shared, QStringLiteral("0"))) == 0 ? 1 : 0;
    }
    EXPECT_EQ(in, 4) << "connections logged in on one anonymous ticket";
    crowd.clear();

    SigPeer seat;
    ASSERT_EQ(errorOf(seat.connectAndLogin(sig.port(), shared, QStringLiteral("0"))), 0);
    ASSERT_EQ(errorOf(seat.command("cmd=join&uid=0&room=1003&livesig=" + enc(shared))), 0);
    EXPECT_TRUE(member("10", "1003")) << "the owner of the full one-seat room";

    int listening = 0;
    for (int i = 0; i < 50; ++i) {
        crowd.push_back(std::make_unique<SigPeer>());
        const QString ticket = listenerTicket(1 + i / 4);
        ASSERT_EQ(errorOf(crowd.back()->connectAndLogin(sig.port(), ticket, QStringLiteral("0"))), 0);
        const int e = errorOf(crowd.back()->command("cmd=join&uid=0&room=1001&livesig=" + enc(ticket)));
        EXPECT_TRUE(e == 0 || e == 514) << e;
        listening += e == 0 ? 1 : 0;
    }
    EXPECT_EQ(listening, 25);
    EXPECT_TRUE(member("12", "1001")) << "the deputy";
    EXPECT_TRUE(member("10", "1001")) << "the owner";
    EXPECT_TRUE(member("13", "1001")) << "a member";
}

// Logged-in connections do not fill the server: one account's many logins (each newer one takes
// its oldest's place) and a crowd of free anonymous tickets (half the places at most) leave room
// for members and for the API server's own link, also when the server may open few files.
TEST_F(SigProgramTest, OneAccountsLoginsAndFreeTicketsLeaveRoomForMembers) {
    ServerProgram cramped;
    cramped.limitFiles(200);
    ASSERT_TRUE(cramped.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    std::vector<std::unique_ptr<SigPeer>> held;
    int accountLogins = 0, listeners = 0;
    for (int i = 0; i < 300; ++i) {
        held.push_back(std::make_unique<SigPeer>());
        const QString ticket = LiveTicket::make(kKey, QStringLiteral("13"), QDateTime::currentSecsSinceEpoch() + 3600 + i);
        accountLogins += errorOf(held.back()->connectAndLogin(cramped.port(), ticket, QStringLiteral("13"))) == 0 ? 1 : 0;
    }
    EXPECT_EQ(accountLogins, 300) << "the account's newest logins are taken";
    for (int i = 0; i < 150; ++i) {
        held.push_back(std::make_unique<SigPeer>());
        listeners += errorOf(held.back()->connectAndLogin(cramped.port(), listenerTicket(i), QStringLiteral("0"))) == 0 ? 1 : 0;
    }
    EXPECT_LT(listeners, 100);
    SigPeer member12, member10, api;
    EXPECT_TRUE(member12.enter(cramped.port(), kKey, QStringLiteral("12"), QStringLiteral("1001")));
    EXPECT_TRUE(member10.enter(cramped.port(), kKey, QStringLiteral("10"), QStringLiteral("1001")));
    ASSERT_TRUE(api.open(cramped.port()));
    const QJsonArray people = json(api.apiCommand(kApiSig, "cmd=getusers&room=1001")).value("result").toObject().value("users").toArray();
    EXPECT_EQ(people.size(), 2) << "the API server's link is answered";
    SigPeer newest;
    EXPECT_EQ(errorOf(newest.connectAndLogin(cramped.port(), LiveTicket::make(kKey, QStringLiteral("13")), QStringLiteral("13"))), 0);
    EXPECT_TRUE(cramped.waitForLog("a newer login of its account took its place"));
}

// Anybody may make accounts (a hundred every ten minutes), so fresh ones are newcomers as free
// tickets are: together they fill at most their part of the places, and members still get in
// beside them: an owner the rooms file names, an account the API server says is a day old or
// more, a family member of a room whose owner is such an account. A fresh account's own room
// makes neither it nor its family's members members (also when the server may open few files).
TEST_F(SigProgramTest, FreshAccountsAndFreeTicketsLeaveRoomForMembers) {
    ServerProgram cramped;
    cramped.limitFiles(200);
    ASSERT_TRUE(cramped.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // What the API server tells, each on a connection of its own as its link does.
    auto tell = [&](const QByteArray &cmd, const QByteArray &what, const QJsonObject &record) {
        SigPeer api;
        if (!api.open(cramped.port()))
            return -1;
        return errorOf(api.apiCommand(kApiSig, "cmd=" + cmd + what + "&record=" +
                                                   enc(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)))));
    };
    auto registered = [&](const char *uid, qint64 at) {
        return tell("putuser", {}, QJsonObject{{"uid", uid}, {"name", uid}, {"registered", QString::number(at)}});
    };
    ASSERT_EQ(registered("7001", now - 2 * 24 * 3600), 0);
    for (const char *fresh : {"7002", "7003", "7004"})
        ASSERT_EQ(registered(fresh, now - 60), 0);
    // A family room of owner 10 with 7002 among its members; a fresh account's own family room.
    auto family = [&](const char *rid, const char *owner, const char *member) {
        return tell("putroom", "&room=" + QByteArray(rid),
                    QJsonObject{{"rid", rid}, {"name", "家族房"}, {"type", "user"}, {"fid", QString(rid) + "0"}, {"family_owner", owner},
                                {"owner", QJsonObject{{"uid", owner}, {"name", owner}}}, {"members", QJsonArray{member}}});
    };
    ASSERT_EQ(family("3001", "10", "7002"), 0);
    ASSERT_EQ(family("3002", "7003", "7004"), 0);

    // Fresh accounts (told as made a minute ago, or never told), each logging in as often as it
    // may, and free tickets, until both are refused.
    std::vector<std::unique_ptr<SigPeer>> flood;
    int in = 0;
    auto login = [&](const QString &uid, int n) {
        flood.push_back(std::make_unique<SigPeer>());
        const QString ticket = LiveTicket::make(kKey, uid, now + 3600 + n);
        return errorOf(flood.back()->connectAndLogin(cramped.port(), ticket, uid));
    };
    for (int account = 0; account < 20; ++account) {
        const QString uid = QString::number(5000 + account);
        if (account % 2) {
            ASSERT_EQ(registered(qPrintable(uid), now), 0);
        }
        for (int i = 0; i < 8; ++i)
            in += login(uid, i) == 0 ? 1 : 0;
    }
    for (int i = 0; i < 160; ++i)
        in += login(QStringLiteral("0"), i / 4) == 0 ? 1 : 0;
    EXPECT_GE(in, 60) << "newcomers are let in";
    EXPECT_LT(in, 138) << "but not into every place";
    EXPECT_EQ(login(QStringLiteral("7003"), 0), 534) << "the owner of a fresh account's room";
    EXPECT_EQ(login(QStringLiteral("7004"), 0), 534) << "a member of that fresh account's family";

    SigPeer owner, old, familyMember;
    EXPECT_TRUE(owner.enter(cramped.port(), kKey, QStringLiteral("10"), QStringLiteral("1001"))) << "the owner";
    EXPECT_EQ(errorOf(old.connectAndLogin(cramped.port(), LiveTicket::make(kKey, QStringLiteral("7001")), QStringLiteral("7001"))), 0)
        << "an account older than the flood";
    EXPECT_EQ(errorOf(familyMember.connectAndLogin(cramped.port(), LiveTicket::make(kKey, QStringLiteral("7002")), QStringLiteral("7002"))), 0)
        << "a family member";
    EXPECT_EQ(errorOf(familyMember.command("cmd=join&uid=7002&room=3001&livesig=" + enc(LiveTicket::make(kKey, QStringLiteral("7002"))))), 0);
}

// The API server tells the signalling server when each account was made, with the ticket it hands
// out and again at each of its starts: while newcomers fill their places, an account registered
// just now waits, and the same account gets in once it is older than a flood could be.
TEST_F(SigProgramTest, TheApiServerTellsHowOldAnAccountIs) {
    ServerProgram cramped;
    cramped.limitFiles(200);
    ASSERT_TRUE(cramped.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    const QString data = sv::test::tempDir() + QStringLiteral("/api");
    const QStringList apiArgs = {"--port", "0", "--fixtures", SV_DEVSERVER_FIXTURES, "--data", data, "--sigserver",
                                 QStringLiteral("127.0.0.1:%1").arg(cramped.port())};
    ServerProgram api;
    ASSERT_TRUE(api.start(SV_DEVSERVER_BINARY, keys(), apiArgs));
    auto http = std::make_unique<httplib::Client>("127.0.0.1", api.port());
    http->set_read_timeout(30, 0);
    const Account me = signIn(api.port(), data);
    ASSERT_FALSE(me.token.isEmpty());
    auto ticket = [&] {
        auto r = http->Get("/api/content/live/sigserver?rid=1001&sig=" + me.token.toStdString());
        return r ? json(QByteArray::fromStdString(r->body)).value("result").toObject().value("livesig").toString() : QString();
    };

    // Newcomers (accounts nobody told of) in all their places.
    std::vector<std::unique_ptr<SigPeer>> flood;
    for (int i = 0; i < 200; ++i) {
        flood.push_back(std::make_unique<SigPeer>());
        const QString uid = QString::number(5000 + i / 8);
        flood.back()->connectAndLogin(cramped.port(), LiveTicket::make(kKey, uid, QDateTime::currentSecsSinceEpoch() + 3600 + i % 8), uid);
    }
    SigPeer person;
    EXPECT_EQ(errorOf(person.connectAndLogin(cramped.port(), ticket(), me.uid)), 534) << "an account made just now";

    api.stop();
    sv::dev::DevDatabase db;
    QString error;
    ASSERT_TRUE(db.open(data + QStringLiteral("/devserver.sqlite"), &error)) << error.toStdString();
    ASSERT_TRUE(db.run("UPDATE users SET registered = ? WHERE uid = ?", {QDateTime::currentSecsSinceEpoch() - 2 * 24 * 3600, me.uid}));
    db.close();
    ASSERT_TRUE(api.start(SV_DEVSERVER_BINARY, keys(), apiArgs));
    http = std::make_unique<httplib::Client>("127.0.0.1", api.port());
    http->set_read_timeout(30, 0);
    EXPECT_EQ(errorOf(person.connectAndLogin(cramped.port(), ticket(), me.uid)), 0) << "the same account, two days old";
}

// The people list names an anonymous listener as a visitor, with a short name of his own at most;
// a kick of "0" sends away the one listener the list shows.
TEST_F(SigProgramTest, VisitorsAreMarkedAndKickedOneByOne) {
    auto peopleOf = [&](const char *room) {
        SigPeer api;
        api.open(sig.port());
        QStringList names;
        const QJsonObject answer = json(api.apiCommand(kApiSig, "cmd=getusers&room=" + QByteArray(room)));
        for (const QJsonValue &u : answer.value("result").toObject().value("users").toArray())
            names << u.toObject().value("uid").toString() + u':' + u.toObject().value("name").toString();
        return names;
    };
    auto visitor = [&](int n, const QString &name) {
        auto p = std::make_unique<SigPeer>();
        const QString ticket = listenerTicket(n);
        p->connectAndLogin(sig.port(), ticket, QStringLiteral("0"));
        if (errorOf(p->command("cmd=join&uid=0&room=1001&name=" + enc(name) + "&livesig=" + enc(ticket))) != 0)
            ADD_FAILURE() << "visitor " << n << " could not join";
        return p;
    };
    auto owner = member("10", "1001");
    ASSERT_TRUE(owner);
    auto first = visitor(1, QStringLiteral("房主小林 (房主)"));
    auto second = visitor(2, QString(60000, u'x'));
    EXPECT_EQ(peopleOf("1001"), QStringList({"10:房主小林", "0:游客·房主小林 (房主)"}));

    ASSERT_EQ(errorOf(owner->command("cmd=kick&room=1001&touid=0&time=86400")), 0);
    EXPECT_FALSE(first->waitForPush(QStringLiteral("leave")).isEmpty());
    EXPECT_EQ(errorOf(first->command("cmd=heartbeat&uid=0&room=1001")), 507) << "he is out";
    EXPECT_EQ(errorOf(second->command("cmd=heartbeat&uid=0&room=1001")), 0) << "the other listener is still in";
    EXPECT_EQ(peopleOf("1001"), QStringList({"10:房主小林", "0:游客·" + QString(20, u'x')}));
}

// A connection that has not logged in may say a few lines; past them, or with an HTTP request,
// it ends at once, and the room goes on for its members.
TEST_F(SigProgramTest, StrangersSayLittle) {
    auto talker = member("12", "1001");
    ASSERT_TRUE(talker);
    SigPeer flood;
    ASSERT_EQ(errorOf(flood.connectAndLogin(sig.port(), QString(), QString())), 500);
    ASSERT_TRUE(flood.send(QByteArray("x\n").repeated(32768)));
    int answers = 0;
    while (answers < 100 && !flood.readLine().isEmpty())
        ++answers;
    EXPECT_LE(answers, 8);
    EXPECT_TRUE(sig.waitForLog("dropped: more than 8 lines before login"));

    SigPeer browser;
    browser.connectAndLogin(sig.port(), QString(), QString());
    const QByteArray body = QByteArray("a=1&").repeated(8000) + "\n";
    ASSERT_TRUE(browser.send("POST /api/content/live/sigserver HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body));
    EXPECT_TRUE(browser.readLine().isEmpty()) << "nothing is answered";
    EXPECT_TRUE(sig.waitForLog("dropped: an HTTP request"));
    EXPECT_EQ(errorOf(talker->command("cmd=talk&room=1001&msg=still+here")), 0);
}

// Connections that never log in are held a few at a time: a newer one takes the oldest's place,
// so members still get in, also when the server may open few files.
TEST_F(SigProgramTest, SilentConnectionsMakeWayForMembers) {
    SilentConnections silent;
    ASSERT_TRUE(silent.open(sig.port(), 100));
    auto in = member("13", "1001");
    ASSERT_TRUE(in);
    EXPECT_GE(silent.closedByServer(), 100 - 64);

    ServerProgram cramped;
    cramped.limitFiles(64);
    ASSERT_TRUE(cramped.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0"}));
    SilentConnections more;
    ASSERT_TRUE(more.open(cramped.port(), 100));
    SigPeer member13, member12;
    EXPECT_TRUE(member13.enter(cramped.port(), kKey, QStringLiteral("13"), QStringLiteral("1001")));
    EXPECT_TRUE(member12.enter(cramped.port(), kKey, QStringLiteral("12"), QStringLiteral("1001")));
    EXPECT_EQ(errorOf(member12.command("cmd=talk&room=1001&msg=hi")), 0);
    EXPECT_EQ(json(member13.waitForBroadcast(QStringLiteral("talk"))).value("text").toString(), QStringLiteral("hi"));
    EXPECT_GE(more.closedByServer(), 100 - 64);
}

// A kicked user stays out for the kick's time (24 hours when it names none), then comes back.
TEST(SigServerKicks, AKickedUserStaysOutForTheKicksTime) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.freezeClock();
    ASSERT_TRUE(server.start());
    SigPeer owner;
    ASSERT_TRUE(owner.enter(server.port(), kKey, QStringLiteral("10"), QStringLiteral("1001")));
    const struct {
        const char *uid;
        QByteArray kick;
        double seconds;
    } cases[] = {{"13", "&time=3600", 3600}, {"14", "", 24 * 3600}, {"15", "&time=junk", 24 * 3600}};
    std::vector<std::unique_ptr<SigPeer>> kicked;
    for (const auto &c : cases) {
        kicked.push_back(std::make_unique<SigPeer>());
        ASSERT_TRUE(kicked.back()->enter(server.port(), kKey, QLatin1String(c.uid), QStringLiteral("1001")));
        ASSERT_EQ(errorOf(owner.command("cmd=kick&room=1001&touid=" + QByteArray(c.uid) + c.kick)), 0);
        EXPECT_FALSE(kicked.back()->waitForPush(QStringLiteral("leave")).isEmpty());
    }
    auto rejoin = [&](const char *uid) {
        SigPeer p;
        p.connectAndLogin(server.port(), LiveTicket::make(kKey, QLatin1String(uid)), QLatin1String(uid));
        return errorOf(p.command("cmd=join&room=1001" + ticketArg(QLatin1String(uid))));
    };
    double passed = 0;
    for (const auto &c : cases) {
        server.advanceClock(c.seconds - 1 - passed);
        EXPECT_EQ(rejoin(c.uid), 503) << c.uid << " a second before his time is over";
        server.advanceClock(1);
        EXPECT_EQ(rejoin(c.uid), 0) << c.uid << " once it is over";
        passed = c.seconds;
    }
}

// The delays grow, a right password starts the count again, and the cut-off ends a connection's
// guessing for good and its uid's for a while (on the server's clock, which the test moves).
TEST(SigServerGuesses, DelaysGrowAndCutOff) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.freezeClock();
    ASSERT_TRUE(server.start());
    auto login = [&](SigPeer &p, const char *uid) {
        return errorOf(p.connectAndLogin(server.port(), LiveTicket::make(kKey, QLatin1String(uid)), QLatin1String(uid))) == 0;
    };
    auto guess = [&](SigPeer &p, const char *uid, const QString &password) {
        return errorOf(p.command("cmd=join&room=1002&password=" + enc(password) + ticketArg(QLatin1String(uid))));
    };
    const QString right = QStringLiteral("s3cret & more");
    // Long waits go by while the guesser's connection says something now and then: one silent
    // in no room for ten minutes is cut.
    auto pass = [&](int seconds, SigPeer &speaking) {
        for (int step; seconds > 0; seconds -= step) {
            step = std::min(seconds, 300);
            server.advanceClock(step);
            speaking.command("cmd=heartbeat");
        }
    };

    SigPeer first;
    ASSERT_TRUE(login(first, "12"));
    EXPECT_EQ(guess(first, "12", "a"), 509);
    EXPECT_EQ(guess(first, "12", "b"), 509);
    EXPECT_EQ(guess(first, "12", right), 0);
    for (const char *wrong : {"c", "d", "e"})
        EXPECT_EQ(guess(first, "12", QLatin1String(wrong)), 509) << "the count started again";

    SigPeer a;
    ASSERT_TRUE(login(a, "13"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(guess(a, "13", QStringLiteral("wrong")), 509);
    // Then each wrong guess waits longer: 5 s, 10 s, 20 s ... at most 5 minutes.
    for (int wrong = 3; wrong < 10; ++wrong) {
        const double delay = std::min(5.0 * (1 << (wrong - 3)), 300.0);
        server.advanceClock(delay - 1);
        EXPECT_EQ(guess(a, "13", right), 534) << "after " << wrong << " wrong guesses";
        server.advanceClock(1);
        EXPECT_EQ(guess(a, "13", QStringLiteral("wrong")), 509) << "after " << wrong << " wrong guesses";
    }
    pass(31 * 60, a);
    EXPECT_EQ(guess(a, "13", right), 534) << "this connection guesses no more";
    SigPeer b;
    ASSERT_TRUE(login(b, "13"));
    EXPECT_EQ(guess(b, "13", right), 0) << "the uid's cut-off ended";

    SigPeer d;
    ASSERT_TRUE(login(d, "1001"));
    for (int i = 0; i < 10; ++i) {
        server.advanceClock(400);
        guess(d, "1001", QStringLiteral("wrong"));
    }
    SigPeer e;
    ASSERT_TRUE(login(e, "1001"));
    pass(29 * 60, e);
    EXPECT_EQ(guess(e, "1001", right), 534) << "the uid waits half an hour";
    server.advanceClock(60);
    EXPECT_EQ(guess(e, "1001", right), 0);
}

// A show room's singer takes the mic without a song and picks one once he sings. The room hears
// the song he picked, and somebody who joins later is told it with how far it is ("escaped",
// from the change of song) and how far the show is ("t_escaped", from the singer's media): the
// count-down before the media is in neither, as it is in nothing those present saw.
TEST(SigServerTurns, AShowRoomsSongAndItsTimesReachTheRoomAndLaterJoiners) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.setApiSig(kApiSig);
    ASSERT_TRUE(server.start());
    server.freezeClock();
    SigPeer api;
    ASSERT_TRUE(api.open(server.port()));
    const QByteArray songs = enc(QStringLiteral(R"({"20011":{"name":"麦田边","singer":"木子","bztime":"180000"}})"));
    ASSERT_EQ(errorOf(api.apiCommand(kApiSig, "cmd=putsongs&songs=" + songs)), 0);

    SigPeer singer, present, joiner;
    ASSERT_TRUE(singer.enter(server.port(), kKey, QStringLiteral("13"), QStringLiteral("2001")));
    ASSERT_TRUE(present.enter(server.port(), kKey, QStringLiteral("12"), QStringLiteral("2001")));
    const QString mid = singer.takeMic(QStringLiteral("2001"), "bzid=&cdata=&media=audio").value("mid").toString();
    ASSERT_FALSE(mid.isEmpty());
    QJsonObject join;
    auto rejoin = [&] {
        join = json(joiner.command("cmd=join&uid=11&room=2001&name=peer11" + ticketArg("11")));
        return join.value("error").toInt(-1) == 0;
    };
    ASSERT_TRUE(joiner.enter(server.port(), kKey, QStringLiteral("11"), QStringLiteral("2001")));
    auto song = [&](const QJsonObject &o) { return o.value("banzou").toObject(); };

    server.advanceClock(30);   // the count-down: nothing has run yet
    ASSERT_TRUE(rejoin());
    EXPECT_EQ(join.value("escaped").toString().toStdString(), "0");
    EXPECT_EQ(join.value("t_escaped").toString().toStdString(), "0");
    ASSERT_EQ(errorOf(singer.command("cmd=media&uid=13&room=2001&media=audio")), 0);
    server.advanceClock(4);
    ASSERT_EQ(errorOf(singer.command("cmd=banzou&uid=13&room=2001&bzid=20011&mid=" + mid.toUtf8())), 0);
    const QJsonObject heard = json(present.waitForBroadcast(QStringLiteral("banzou")));
    EXPECT_EQ(song(heard).value("bzid").toString().toStdString(), "20011");
    EXPECT_EQ(song(heard).value("name").toString().toStdString(), "麦田边");
    EXPECT_EQ(song(heard).value("bztime").toString().toStdString(), "180000");
    EXPECT_EQ(heard.value("escaped").toString().toStdString(), "0");

    server.advanceClock(6);
    ASSERT_TRUE(rejoin());
    EXPECT_EQ(song(join).value("bzid").toString().toStdString(), "20011");
    EXPECT_EQ(song(join).value("name").toString().toStdString(), "麦田边");
    EXPECT_EQ(join.value("escaped").toString().toStdString(), "6000");
    EXPECT_EQ(join.value("t_escaped").toString().toStdString(), "10000");

    // A song the library does not know is the song changed to, named by nobody.
    ASSERT_EQ(errorOf(singer.command("cmd=banzou&uid=13&room=2001&bzid=0&mid=" + mid.toUtf8())), 0);
    ASSERT_TRUE(rejoin());
    EXPECT_EQ(song(join).value("bzid").toString().toStdString(), "0");
    EXPECT_EQ(song(join).value("name").toString().toStdString(), "");
    EXPECT_EQ(join.value("escaped").toString().toStdString(), "0");
    EXPECT_EQ(join.value("t_escaped").toString().toStdString(), "10000");
}

// One uid with many connections takes one place: the owner still gets into his room, and a
// one-seat room holds its one person on both his connections and nobody else.
TEST_F(SigProgramTest, ARoomCountsPeopleNotConnections) {
    std::vector<std::unique_ptr<SigPeer>> copies;
    for (int i = 0; i < 55; ++i) {
        copies.push_back(member("13", "1006"));
        ASSERT_TRUE(copies.back()) << "connection " << i;
    }
    EXPECT_TRUE(member("10", "1006"));

    auto one = member("12", "1003"), same = member("12", "1003");
    EXPECT_TRUE(one && same);
    SigPeer another;
    ASSERT_EQ(errorOf(another.connectAndLogin(sig.port(), LiveTicket::make(kKey, QStringLiteral("13")), QStringLiteral("13"))), 0);
    EXPECT_EQ(errorOf(another.command("cmd=join&room=1003" + ticketArg("13"))), 514);
}

// A person leaves a room and at once looks at the room list: the API server's count comes on a
// connection of its own, after his leave arrived but while more than one round of his lines still
// waits. The count does not hold him.
TEST(SigServerCounts, ACountTakesInTheLeavesThatArrivedBeforeIt) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.setApiSig(kApiSig);
    ASSERT_TRUE(server.start());
    // The API server's question, on a connection of its own: asked, and its answer read.
    struct Asker {
        SigPeer link;
        bool ask(int port) { return link.open(port) && link.send(link.apiLine(kApiSig, "cmd=roomcounts&tag=7")); }
        QString answer() {
            for (QByteArray line = link.readLine(); !line.isEmpty(); line = link.readLine())
                if (json(line).value("tag").toVariant().toString() == QLatin1String("7"))
                    return json(line).value("result").toObject().value("rooms").toObject().value("1003").toString();
            return QStringLiteral("no answer");
        }
    };
    SigPeer person;
    ASSERT_TRUE(person.enter(server.port(), kKey, QStringLiteral("12"), QStringLiteral("1003")));
    Asker before;
    ASSERT_TRUE(before.ask(server.port()));
    EXPECT_EQ(before.answer(), "1");

    Asker after;
    ASSERT_TRUE(after.link.open(server.port()));
    const QByteArray count = after.link.apiLine(kApiSig, "cmd=roomcounts&tag=7");
    ASSERT_FALSE(count.isEmpty());
    server.setStalled(true);
    QByteArray said;
    for (int i = 0; i < 100; ++i)
        said += "cmd=heartbeat&uid=12&room=1003&tag=" + QByteArray::number(100 + i) + "\n";
    ASSERT_TRUE(person.send(said + "cmd=leave&uid=12&room=1003&tag=300\n"));
    ASSERT_TRUE(after.link.send(count));
    server.setStalled(false);
    EXPECT_EQ(after.answer(), "0");
}

// A count handles nobody's lines: it only looks for the leaves that arrived. A member's line
// that came after a long burst of a listener's, and after the count, is handled long before that
// burst's end.
TEST(SigServerCounts, ACountHandlesNobodysLines) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.setApiSig(kApiSig);
    ASSERT_TRUE(server.start());
    const QString ticket = listenerTicket(0);
    SigPeer flood, link, member;
    ASSERT_EQ(errorOf(flood.connectAndLogin(server.port(), ticket, QStringLiteral("0"))), 0);
    ASSERT_EQ(errorOf(flood.command("cmd=join&uid=0&room=1001&livesig=" + enc(ticket))), 0);
    ASSERT_TRUE(link.open(server.port()));
    const QByteArray count = link.apiLine(kApiSig, "cmd=roomcounts");
    ASSERT_FALSE(count.isEmpty());
    ASSERT_TRUE(member.enter(server.port(), kKey, QStringLiteral("13"), QStringLiteral("1001")));
    server.setStalled(true);
    ASSERT_TRUE(flood.send(QByteArray("cmd=heartbeat&uid=0&room=1001\n").repeated(2000)));
    ASSERT_TRUE(link.send(count));
    ASSERT_TRUE(member.send("cmd=mark\n"));
    server.setStalled(false);
    ASSERT_TRUE(server.waitForLines(1, QStringLiteral("mark")));
    const auto lines = server.lines();
    const auto counted = std::find_if(lines.begin(), lines.end(), [](const auto &l) { return l.text.startsWith("cmd=roomcounts"); });
    const auto mark = std::find_if(lines.begin(), lines.end(), [](const auto &l) { return l.text == "cmd=mark"; });
    ASSERT_NE(counted, lines.end());
    EXPECT_LT(mark - counted, 100);
}

TEST_F(SigProgramTest, AWhisperToSomebodyNotInTheRoomIsNotSent) {
    auto me = member("12", "1001"), elsewhere = member("13", "1006");
    ASSERT_TRUE(me && elsewhere);
    for (const char *to : {"13", "99", "12"})
        EXPECT_EQ(errorOf(me->command(QByteArray("cmd=talkto&room=1001&msg=hi&touid=") + to)), 508) << to;
    auto here = member("13", "1001");
    ASSERT_TRUE(here);
    EXPECT_EQ(errorOf(me->command("cmd=talkto&room=1001&msg=hi&touid=13")), 0);
    EXPECT_EQ(json(here->waitForBroadcast(QStringLiteral("talkto"))).value("text").toString(), QStringLiteral("hi"));
}

// A client that sends without reading its answers, and a member who stopped reading the room,
// are cut once what they leave waiting passes its bound (the flooder's lines, or its unread
// answers, whichever first), with the reason in the log; a line without end is cut too, told why.
// The room goes on for the others.
TEST_F(SigProgramTest, ClientsThatDoNotReadAreDropped) {
    SigPeer flooder;
    flooder.limitReceiveBuffer(4096);
    ASSERT_EQ(errorOf(flooder.connectAndLogin(sig.port(), listenerTicket(0), QStringLiteral("0"))), 0);
    // Each line is answered with its command name twice: more comes out than goes in.
    const QByteArray burst = ("cmd=" + QByteArray(2000, 'x') + "\n").repeated(64);
    qint64 sent = 0;
    constexpr qint64 kGiveUp = 256ll << 20;
    while (sent < kGiveUp && flooder.send(burst))
        sent += burst.size();
    EXPECT_LT(sent, kGiveUp);
    EXPECT_TRUE(sv::test::waitUntil([&] {
        return sig.log().contains("(uid 0): dropped: more than 1048576 bytes of output unread") ||
               sig.log().contains("(uid 0): dropped: more than 262144 bytes of input waiting");
    })) << sig.log().right(400).constData();

    SigPeer endless;
    ASSERT_EQ(errorOf(endless.connectAndLogin(sig.port(), QString(), QString())), 500);
    endless.send(QByteArray(70000, 'y'));
    EXPECT_EQ(errorOf(endless.readLine()), 513) << "it is told why";
    EXPECT_TRUE(endless.readLine().isEmpty()) << "the connection ends";
    EXPECT_TRUE(sig.waitForLog("dropped: a line longer than 65536 bytes"));

    // The deaf member's own buffer is small, so what piles up is the server's.
    SigPeer deaf;
    deaf.limitReceiveBuffer(4096);
    ASSERT_TRUE(deaf.enter(sig.port(), kKey, QStringLiteral("13"), QStringLiteral("1001")));
    auto talker = member("12", "1001");
    ASSERT_TRUE(talker);
    // A long name makes each line the deaf member is sent a long one.
    SigPeer api;
    api.open(sig.port());
    const QString name(100, QChar(0x540d));
    ASSERT_EQ(errorOf(api.apiCommand(kApiSig, "cmd=putuser&record=" + enc(QStringLiteral(R"({"uid":"12","name":"%1","levelname":"%1"})").arg(name)))),
              0);
    const QByteArray line = "cmd=talk&room=1001&msg=" + enc(QString(100, QChar(0x6b4c))) + "\n";
    bool dropped = false;
    for (int batch = 0; batch < 400 && !dropped; ++batch) {
        ASSERT_TRUE(talker->send(line.repeated(200)));
        for (int answered = 0; answered < 200;)
            answered += json(talker->readLine()).value("flag").toString() == QLatin1String("ack") ? 1 : 0;
        dropped = sig.log().contains("(uid 13): dropped: more than 1048576 bytes of output unread");
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(errorOf(talker->command("cmd=talk&room=1001&msg=still+here")), 0);
}

// What one connection may leave waiting is bounded both ways: one whose lines pile up faster
// than its share of the loop handles them (sent while the server was busy) is cut, told why in
// the last line it reads (it sends too fast), and so is a member who stopped reading what the
// room sends him (with nothing but whole lines before the end).
TEST(SigServerBounds, AConnectionPastWhatItMayLeaveWaitingIsToldWhyAndCut) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.freezeClock();
    ASSERT_TRUE(server.start());
    // Every line up to the end of the connection (the last one the connection ended in).
    auto linesToTheEnd = [](const std::function<QByteArray()> &readLine) {
        QList<QByteArray> read;
        for (QByteArray line = readLine(); !line.isEmpty(); line = readLine())
            read.append(line);
        return read;
    };

    // A flood sent while the server is busy elsewhere (stalled), as fast as the system takes it.
    SigPeer flooder;
    ASSERT_EQ(errorOf(flooder.connectAndLogin(server.port(), LiveTicket::make(server.livesig(), QStringLiteral("0")), QStringLiteral("0"))), 0);
    server.setStalled(true);
    const qint64 sent = flooder.sendWhileTaken(QByteArray("cmd=heartbeat&x=" + QByteArray(1000, 'x') + "\n").repeated(64), 64 << 20);
    ASSERT_GT(sent, 1 << 19) << "the system holds more than may wait";
    server.setStalled(false);
    const QList<QByteArray> answers = linesToTheEnd([&] { return flooder.readLine(); });
    ASSERT_FALSE(answers.isEmpty());
    EXPECT_LT(answers.size(), 64) << "a backlog past the bound is not worked through";
    EXPECT_EQ(json(answers.last()), QJsonObject({{"cmd", "server"}, {"type", "error"}, {"error", 541}}));

    // A member who reads nothing while the room's lines pile up for him.
    SigPeer deaf;
    deaf.limitReceiveBuffer(4096);
    ASSERT_TRUE(deaf.enter(server.port(), server.livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    SigPeer talker;
    ASSERT_TRUE(talker.enter(server.port(), server.livesig(), QStringLiteral("12"), QStringLiteral("1001")));
    server.sendRaw((QByteArray(999, 'r') + '\n').repeated(2048), QStringLiteral("13"));
    server.sendRaw("{}\n", QStringLiteral("13"));
    const QList<QByteArray> seen = linesToTheEnd([&] { return deaf.readLine(); });
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_LT(seen.size(), 2048) << "what he did not read yet is not sent";
    for (const QByteArray &line : seen)
        ASSERT_TRUE(line.startsWith("{\"cmd\"") || line == QByteArray(999, 'r')) << "whole lines only";
    EXPECT_TRUE(sv::test::waitUntil([&] { return server.clientCount() == 1; })) << "he is gone";
    EXPECT_EQ(errorOf(talker.command("cmd=talk&room=1001&msg=still+here")), 0);
}

// A connection that has not logged in within its time is cut (on the server's clock, which the
// test moves); a member stays however quiet.
TEST(SigServerStrangers, AStrangerIsCutWhenItsTimeToLogInIsOver) {
    sv::sig::SigServer server;
    server.freezeClock();
    ASSERT_TRUE(server.start());
    SilentConnections silent;
    ASSERT_TRUE(silent.open(server.port(), 1));
    SigPeer refused, quiet;
    ASSERT_EQ(errorOf(refused.connectAndLogin(server.port(), QStringLiteral("forged"), QStringLiteral("0"))), 500);
    ASSERT_EQ(errorOf(quiet.connectAndLogin(server.port(), LiveTicket::make(server.livesig(), QStringLiteral("13")), QStringLiteral("13"))), 0);
    server.advanceClock(9);
    EXPECT_EQ(errorOf(quiet.command("cmd=heartbeat")), 507);
    EXPECT_EQ(server.clientCount(), 3);
    server.advanceClock(1);
    EXPECT_TRUE(sv::test::waitUntil([&] { return server.clientCount() == 1; }));
    EXPECT_EQ(silent.closedByServer(), 1);
    EXPECT_EQ(errorOf(quiet.command("cmd=heartbeat")), 507);
}

// A logged-in connection in no room is cut when it has said nothing for ten minutes (on the
// server's clock, which the test moves); a listener in a room, who has nothing to say, stays.
TEST(SigServerStrangers, ALoginSilentInNoRoomIsCut) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.freezeClock();
    ASSERT_TRUE(server.start());
    SigPeer roomless, speaking, listener;
    ASSERT_EQ(errorOf(roomless.connectAndLogin(server.port(), LiveTicket::make(server.livesig(), QStringLiteral("13")), QStringLiteral("13"))), 0);
    ASSERT_EQ(errorOf(speaking.connectAndLogin(server.port(), LiveTicket::make(server.livesig(), QStringLiteral("12")), QStringLiteral("12"))), 0);
    ASSERT_TRUE(listener.enter(server.port(), server.livesig(), QStringLiteral("11"), QStringLiteral("1001")));
    server.advanceClock(599);
    EXPECT_EQ(errorOf(speaking.command("cmd=heartbeat")), 507);
    EXPECT_EQ(server.clientCount(), 3);
    server.advanceClock(1);
    EXPECT_TRUE(sv::test::waitUntil([&] { return server.clientCount() == 2; }));
    EXPECT_EQ(json(roomless.readLine()).value("type").toString(), QStringLiteral("toast")) << "it is told why";
    EXPECT_TRUE(roomless.readLine().isEmpty()) << "the connection ended";
    server.advanceClock(600);
    EXPECT_TRUE(sv::test::waitUntil([&] { return server.clientCount() == 1; }));
    EXPECT_EQ(errorOf(listener.command("cmd=heartbeat&room=1001")), 0);
}

// Lines that wait are handled a few of one connection at a time: a member's line that came after
// whole reads of twenty flooding connections is handled after a few lines of each, so what a
// flood makes a member wait grows by a few lines' handling per flooding connection.
TEST(SigServerTurns, EachConnectionGetsAShareOfEveryTurn) {
    sv::sig::SigServer server;
    ASSERT_TRUE(server.start());
    constexpr int kFlooders = 20;
    std::vector<std::unique_ptr<SigPeer>> floods;
    for (int i = 0; i < kFlooders; ++i) {
        floods.push_back(std::make_unique<SigPeer>());
        ASSERT_EQ(errorOf(floods.back()->connectAndLogin(server.port(), LiveTicket::make(server.livesig(), QString::number(100 + i)),
                                                         QString::number(100 + i))),
                  0);
    }
    SigPeer member;
    ASSERT_EQ(errorOf(member.connectAndLogin(server.port(), LiveTicket::make(server.livesig(), QStringLiteral("13")), QStringLiteral("13"))), 0);
    server.setStalled(true);
    // Far more than a turn's share of each, and few enough that the lines kept for tests still
    // hold the member's line once all are handled.
    for (auto &flood : floods)
        ASSERT_TRUE(flood->send(QByteArray("x\n").repeated(2048)));
    ASSERT_TRUE(member.send("cmd=mark\n"));
    server.setStalled(false);
    ASSERT_TRUE(server.waitForLines(1, QStringLiteral("mark")));
    const auto lines = server.lines();
    const auto mark = std::find_if(lines.begin(), lines.end(), [](const auto &l) { return l.text == "cmd=mark"; });
    ASSERT_NE(mark, lines.end());
    // Two turns at most pass before the member's line is read: 4 lines of each flooder a turn.
    EXPECT_LE(std::count_if(lines.begin(), mark, [](const auto &l) { return l.text == "x"; }), 2 * 4 * kFlooders);
}

// The lines kept for tests are the newest ones, up to a bound that counts what each line costs:
// one-byte lines are bounded too.
TEST(SigServerLines, KeepsTheNewestLines) {
    sv::sig::SigServer server;
    ASSERT_TRUE(server.start());
    SigPeer peer;
    ASSERT_EQ(errorOf(peer.connectAndLogin(server.port(), LiveTicket::make(server.livesig(), QStringLiteral("0")), QStringLiteral("0"))), 0);
    // A few long lines at a time, each answered before the next few: a client may not leave more
    // than a few waiting.
    const QByteArray pad = "cmd=pad&x=" + QByteArray(60000, 'p') + "\n";
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(peer.send(pad.repeated(3)));
        for (int answered = 0; answered < 3; ++answered)
            ASSERT_FALSE(peer.readLine().isEmpty());
    }
    ASSERT_TRUE(peer.send("cmd=last\n"));
    ASSERT_TRUE(server.waitForLines(1, QStringLiteral("last")));
    const auto lines = server.lines();
    qint64 bytes = 0;
    for (const auto &l : lines)
        bytes += l.text.size();
    EXPECT_LE(bytes, 16 << 20);
    EXPECT_EQ(lines.last().text, "cmd=last");

    for (int batch = 0; batch < 80; ++batch) {
        ASSERT_TRUE(peer.send(QByteArray("x\n").repeated(1000)));
        for (int answered = 0; answered < 1000; ++answered)
            ASSERT_FALSE(peer.readLine().isEmpty());
    }
    ASSERT_TRUE(peer.send("cmd=end\n"));
    ASSERT_TRUE(server.waitForLines(1, QStringLiteral("end")));
    EXPECT_LE(server.lines().size(), (16 << 20) / 320) << "each line counted with 320 bytes besides its text";
}

// What reaches a peer before the answer to a probe of its own (a heartbeat in `room`): the type
// of each push and relay, in order ("(gone)" when the connection ends first).
QStringList typesBefore(SigPeer &p, const QString &room) {
    static int probes = 0;
    const QString tag = QStringLiteral("probe%1").arg(++probes);
    QStringList types;
    if (!p.send("cmd=heartbeat&room=" + room.toUtf8() + "&tag=" + tag.toUtf8() + "\n"))
        return {QStringLiteral("(gone)")};
    for (;;) {
        const QJsonObject o = json(p.readLine());
        if (o.isEmpty())
            return types << QStringLiteral("(gone)");
        if (o.value("flag").toString() == QLatin1String("ack") && o.value("tag").toString() == tag)
            return types;
        types << o.value("type").toString();
    }
}

// One account on two devices in one room (a phone and a tablet): the turn is the device's that
// asked for it. Only that one is given the mic, announces it and gives it up; the other hears the
// turn as the room does, and its count-down, lost media or song change touch nothing, whether the
// turn came after another singer's or at once, in every kind of room (a user's, a show with a
// family, a match, a family's).
TEST(SigServerTurns, ATurnIsTheDevicesThatAskedForIt) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    ASSERT_TRUE(server.start());
    for (const QString room : {"1001", "2001", "1005", "1006"}) {
        SCOPED_TRACE(room.toStdString());
        const QByteArray r = room.toUtf8();
        SigPeer phone, tablet, other;
        ASSERT_TRUE(other.enter(server.port(), kKey, QStringLiteral("11"), room));
        ASSERT_TRUE(phone.enter(server.port(), kKey, QStringLiteral("13"), room));
        ASSERT_TRUE(tablet.enter(server.port(), kKey, QStringLiteral("13"), room));

        // Another singer holds the mic, so the phone's request waits its turn.
        const QString first = json(other.command("cmd=reqmic&room=" + r + "&bzid=7&name=a&bztime=60000")).value("mid").toString();
        const QByteArray queued = json(phone.command("cmd=reqmic&room=" + r + "&bzid=7&name=b&bztime=60000")).value("mid").toString().toUtf8();
        ASSERT_FALSE(first.isEmpty() || queued.isEmpty());
        ASSERT_EQ(errorOf(other.command("cmd=cancelmic&room=" + r + "&mid=" + first.toUtf8() + "&action=1&touid=11")), 0);
        EXPECT_FALSE(phone.waitForPush(QStringLiteral("openmic")).isEmpty());
        QStringList heard = typesBefore(tablet, room);
        EXPECT_TRUE(heard.contains(QStringLiteral("changemic"))) << heard.join(u',').toStdString();
        EXPECT_FALSE(heard.contains(QStringLiteral("openmic"))) << "the tablet asked for nothing";
        for (const QByteArray &line : {"cmd=cancelmic&room=" + r + "&mid=" + queued + "&action=1&touid=13",
                                       "cmd=media&room=" + r + "&media=audio&network=wifi", "cmd=banzou&room=" + r + "&bzid=8&mid=" + queued})
            EXPECT_EQ(errorOf(tablet.command(line)), 506) << line.constData();
        // The turn is still the phone's: it sings, and the tablet hears it start as a listener.
        EXPECT_EQ(errorOf(phone.command("cmd=media&room=" + r + "&media=audio&network=wifi")), 0);
        EXPECT_FALSE(tablet.waitForBroadcast(QStringLiteral("media")).isEmpty());
        EXPECT_EQ(errorOf(phone.command("cmd=cancelmic&room=" + r + "&mid=" + queued + "&action=7&touid=13")), 0);

        // Nobody sings: the tablet's own request is its turn at once, and the phone listens.
        const QByteArray own = tablet.takeMic(room, "bzid=7&name=c&bztime=60000").value("mid").toString().toUtf8();
        EXPECT_FALSE(own.isEmpty());
        heard = typesBefore(phone, room);
        EXPECT_FALSE(heard.contains(QStringLiteral("openmic"))) << heard.join(u',').toStdString();
        EXPECT_EQ(errorOf(phone.command("cmd=cancelmic&room=" + r + "&mid=" + own + "&action=1&touid=13")), 506);
        EXPECT_EQ(errorOf(tablet.command("cmd=cancelmic&room=" + r + "&mid=" + own + "&action=1&touid=13")), 0);
    }
}

// A person whose join a room's password refused is at its prompt: however long he takes (a
// quarter of an hour here, on the server's clock, without a word), his connection waits and the
// right password lets him in. A connection that may guess no more is silent in no room like any
// other, and is cut.
TEST(SigServerStrangers, APersonAtThePasswordPromptKeepsHisConnection) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.freezeClock();
    ASSERT_TRUE(server.start());
    SigPeer prompted, guessedOut;
    ASSERT_EQ(errorOf(prompted.connectAndLogin(server.port(), LiveTicket::make(kKey, QStringLiteral("13")), QStringLiteral("13"))), 0);
    ASSERT_EQ(errorOf(guessedOut.connectAndLogin(server.port(), LiveTicket::make(kKey, QStringLiteral("12")), QStringLiteral("12"))), 0);
    EXPECT_EQ(errorOf(prompted.command("cmd=join&room=1002" + ticketArg(QStringLiteral("13")))), 509);
    for (int wrong = 0; wrong < 10; ++wrong) {
        server.advanceClock(400);   // past each growing delay
        EXPECT_EQ(errorOf(guessedOut.command("cmd=join&room=1002&password=no" + ticketArg(QStringLiteral("12")))), 509);
    }
    server.advanceClock(15 * 60);
    EXPECT_TRUE(sv::test::waitUntil([&] { return server.clientCount() == 1; }));
    EXPECT_EQ(json(guessedOut.lastLineBeforeEnd()).value("type").toString(), QStringLiteral("toast"));
    EXPECT_EQ(errorOf(prompted.command("cmd=join&room=1002&password=" + enc(QStringLiteral("s3cret & more")) + ticketArg(QStringLiteral("13")))), 0);
}

// A connection cut by a limit is told why in its last line: a toast when it may come back at once
// (silent in no room, no login in time, making way while the server is full of connections that
// never log in), else the error it stands for (a flood of lines before a login, a line without
// end, a newer login of its account taking its place, more output unread than it may leave, the
// end of its ticket's sign-in).
TEST(SigServerLimits, EveryCutSaysWhyBeforeItCloses) {
    sv::sig::SigServer server(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    server.setLivesig(kKey);
    server.setApiSig(kApiSig);
    server.freezeClock();
    ASSERT_TRUE(server.start());
    const int port = server.port();
    auto member = [&](SigPeer &p, const QString &ticket) { return errorOf(p.connectAndLogin(port, ticket, QStringLiteral("13"))) == 0; };
    auto stranger = [&](SigPeer &p) { return errorOf(p.connectAndLogin(port, QStringLiteral("forged"), QStringLiteral("13"))) == 500; };
    // A connection, logged in or not, that says nothing for `seconds`.
    auto silentFor = [&](bool loggedIn, double seconds) {
        return [&, loggedIn, seconds] {
            SigPeer p;
            if (!(loggedIn ? member(p, LiveTicket::make(kKey, QStringLiteral("13"))) : stranger(p)))
                return QByteArray();
            server.advanceClock(seconds);
            return p.lastLineBeforeEnd();
        };
    };
    struct Case {
        const char *limit;
        std::function<QByteArray()> cut;   // cuts a connection and answers its last line
        QString type;
        int error;
        QString text;
    };
    const Case cases[] = {
        {"silent in no room", silentFor(true, 600), "toast", 0, QStringLiteral("长时间没有进入房间，已断开连接")},
        {"no login in time", silentFor(false, 10), "toast", 0, QStringLiteral("登录超时，已断开连接")},
        {"lines before a login", [&] {
             SigPeer p;
             if (!stranger(p) || !p.send(QByteArray("cmd=heartbeat\n").repeated(10)))
                 return QByteArray();
             return p.lastLineBeforeEnd();
         }, "error", 541, QString()},
        {"a line without end", [&] {
             SigPeer p;
             if (!member(p, LiveTicket::make(kKey, QStringLiteral("13"))) || !p.send(QByteArray(70000, 'y')))
                 return QByteArray();
             return p.lastLineBeforeEnd();
         }, "error", 513, QString()},
        {"a newer login of its account", [&] {
             SigPeer oldest;
             std::vector<std::unique_ptr<SigPeer>> newer;
             if (!member(oldest, LiveTicket::make(kKey, QStringLiteral("13"))))
                 return QByteArray();
             for (int i = 1; i <= 8; ++i) {
                 newer.push_back(std::make_unique<SigPeer>());
                 member(*newer.back(), LiveTicket::make(kKey, QStringLiteral("13"), QDateTime::currentSecsSinceEpoch() + 3600 + i));
             }
             return oldest.lastLineBeforeEnd();
         }, "error", 535, QString()},
        {"output it did not read", [&] {
             // His reader is behind by more than the system holds: the line saying why waits for it.
             SigPeer p;
             p.limitReceiveBuffer(4096);
             if (errorOf(p.connectAndLogin(port, LiveTicket::make(kKey, QStringLiteral("12")), QStringLiteral("12"))) != 0)
                 return QByteArray();
             server.sendRaw((QByteArray(999, 'r') + '\n').repeated(2048), QStringLiteral("12"));
             server.sendRaw("{}\n", QStringLiteral("12"));
             return p.lastLineBeforeEnd();
         }, "error", 534, QString()},
        {"the end of its ticket's sign-in", [&] {
             SigPeer p, api;
             const qint64 expires = QDateTime::currentSecsSinceEpoch() + 3600;
             if (!member(p, LiveTicket::make(kKey, QStringLiteral("13"), expires, QStringLiteral("5e55"))))
                 return QByteArray();
             api.open(port);
             api.apiCommand(kApiSig, "cmd=endticket&sessions=13." + QByteArray::number(expires) + ".5e55");
             return p.lastLineBeforeEnd();
         }, "error", 500, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        const QJsonObject said = json(c.cut());
        EXPECT_EQ(said.value("cmd").toString(), QStringLiteral("server"));
        EXPECT_EQ(said.value("type").toString(), c.type);
        EXPECT_EQ(said.value("error").toInt(), c.error);
        EXPECT_EQ(said.value("msg").toString(), c.text);
    }

    // The oldest of the connections that never logged in makes way for a newer one.
    ASSERT_TRUE(sv::test::waitUntil([&] { return server.clientCount() == 0; }));
    SilentConnections silent;
    ASSERT_TRUE(silent.open(port, 64));
    SigPeer newer;
    ASSERT_TRUE(stranger(newer));
    EXPECT_EQ(SilentConnections::lastWords(silent.fds.front()).value_or(QJsonObject()).value("msg").toString(),
              QStringLiteral("后台服务繁忙，请稍后再试"));
}

}  // namespace
