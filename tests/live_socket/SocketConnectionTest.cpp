// The room connection against the local signalling server: the road through a visit, line
// reading, tags and acknowledgement, expiry, and how every failure is reported.

#include "Dispatch.h"
#include "LiveServer.h"
#include "LiveTicket.h"
#include "MediaParameter.h"
#include "LiveSignalRoutes.h"
#include "LiverUserList.h"
#include "LiveUser.h"
#include "Room.h"
#include "Scheduler.h"
#include "SocketClient.h"
#include "SocketOperateions.h"
#include "SocketResult.h"
#include "SocketTestRig.h"
#include "SocketUser.h"
#include "TestSupport.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Rig = SocketTestRig;

// Bytes that reached this process's connections to `port` (the app's end of them) and wait
// there unread.
qsizetype unreadFrom(int port) {
    // Each entry in /proc/self/fd is named by its descriptor number, which lets the test look at
    // the app's socket without access to the object that owns it. FIONREAD counts the waiting
    // bytes and leaves them in place.
    qsizetype total = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", std::filesystem::directory_options::skip_permission_denied)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        int waiting = 0;
        // getpeername() fails for plain files and listening sockets, which drops them from the
        // sum. The server runs in this process too, but its accepted sockets have the client's
        // port as their peer port, so only the app's end matches.
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port && ::ioctl(fd, FIONREAD, &waiting) == 0)
            total += waiting;
    }
    return total;
}

// Gives the newest matching line the server has received, or an empty array if there is none. The
// "&" after the name keeps a command from matching a longer one that begins the same way.
QByteArray lastLine(const sv::sig::SigServer &sig, const QByteArray &cmd) {
    QByteArray out;
    for (const auto &l : sig.lines())
        if (l.text.startsWith("cmd=" + cmd + "&"))
            out = l.text;
    return out;
}

// Follows one user from the ticket over HTTP through login, join, chat, a queued song and leaving.
// Each step waits for the message that proves the one before it, since the answers arrive
// asynchronously.
TEST_F(Rig, RoadThroughAVisit) {
    // The API server where this device is signed in as 12 hands out a ticket for 12.
    sv::dev::installLiveSignalRoutes(env.server(), QStringLiteral("127.0.0.1"), sig.port(), sig.livesig(), QString(),
                                     [](const sv::dev::DevServer::Request &) { return qint64(12); });
    // The HTTP request runs on the real clock. The test clock is back before the socket opens, so
    // that socket timers depend on the time the test hands out.
    fnd::Scheduler::instance().useRealClock();
    LiveServer server;
    server.rid = QStringLiteral("1001");
    ASSERT_EQ(env.run(server, [&] { server.getLiveServerUrl(); }), 3);
    fnd::Scheduler::instance().useTestClock();
    EXPECT_EQ(server.address, "127.0.0.1");
    // The ticket names its holder: read with the server's livesig it must give back uid 12, the
    // user the API server was told is signed in.
    EXPECT_EQ(sv::sig::LiveTicket::holder(sig.livesig(), server.sig), QStringLiteral("12"));

    sv::test::ModelTestEnv::setUser(QStringLiteral("12"), QStringLiteral("me"));
    SocketClient::getRoomSocket(server.address, server.port);
    ASSERT_TRUE(waitFor([&] { return count("notif_socketConnected") == 1; }));
    SocketClient::sendLoginMessage(QStringLiteral("12"), server.sig);
    // Goes out without waiting for the login's answer. Both lines travel on one connection, which
    // keeps their order, so the server sees the login first.
    SocketClient::sendJoinRoomMessage(QStringLiteral("12"), QStringLiteral("听众甲"), QStringLiteral("1001"), 1, QString(),
                                      QString(), server.sig);
    ASSERT_TRUE(waitFor([&] { return find("kSVSocketClientSendjoin", "ack") != nullptr; }));
    auto join = find("kSVSocketClientSendjoin", "ack");
    EXPECT_EQ(join->errorCode, 0);
    ASSERT_TRUE(join->socketResult()->hasRoom());
    auto room = join->socketResult()->room();
    EXPECT_EQ(room->rid, "1001");
    EXPECT_EQ(room->heartBeatInterval, 10);
    EXPECT_EQ(room->owner, "10");
    ASSERT_TRUE(room->ownerSocketUser);
    EXPECT_TRUE(room->ownerSocketUser->admin);
    EXPECT_TRUE(room->isDeputyAdmin(QStringLiteral("12")));
    ASSERT_TRUE(join->mediaParameter);   // "rtmp" carries only "prop" in a join answer
    EXPECT_EQ(join->mediaParameter->fps, "20");
    EXPECT_FALSE(room->isMyRoom());

    // Another user in the same room chats: the line arrives as a broadcast.
    SocketOperateions other;
    other.initSocket(QStringLiteral("127.0.0.1"), sig.port());
    // The count is 2 because the first connection has already been reported once.
    ASSERT_TRUE(waitFor([&] { return count("notif_socketConnected") == 2; }));
    const QString ticket13 = sv::sig::LiveTicket::make(sig.livesig(), QStringLiteral("13"));
    other.sendMessages(SocketClient::loginText(QStringLiteral("13"), ticket13));
    other.sendMessages(SocketClient::joinText(QStringLiteral("13"), QStringLiteral("乙"), QStringLiteral("1001"), 2,
                                              QString(), ticket13));
    // The broadcast shows that the server has taken 13 into the room; a chat line sent earlier
    // could come from someone who is not yet a member.
    ASSERT_TRUE(waitFor([&] { return find("kSVSocketClientSendjoin", "broadcast") != nullptr; }));
    EXPECT_EQ(find("kSVSocketClientSendjoin", "broadcast")->uid, "13");
    // The text holds an "&", which separates parameters in a command line, and non-ASCII
    // characters. It has to come back unchanged.
    other.sendMessages(SocketClient::chatText("talk", QStringLiteral("13"), QStringLiteral("1001"),
                                              QStringLiteral("大家好 & hi"), QString()));
    ASSERT_TRUE(waitFor([&] { return find("kSVSocketClientSendtalk", "broadcast") != nullptr; }));
    auto talk = find("kSVSocketClientSendtalk", "broadcast");
    EXPECT_EQ(talk->text, "大家好 & hi");
    EXPECT_EQ(talk->sockerUserFrom->uid, "13");

    // A queued song: the mic queue over HTTP is the signalling server's queue.
    SocketClient::sendReqmicMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("77"),
                                    QStringLiteral("5"), QString());
    ASSERT_TRUE(waitFor([&] { return find("kSVSocketServerSendopenmic") != nullptr; }));
    auto openmic = find("kSVSocketServerSendopenmic");
    EXPECT_TRUE(openmic->rtmpUrlAudio.startsWith("rtmp://"));
    ASSERT_TRUE(openmic->mediaParameter);
    EXPECT_EQ(openmic->mediaParameter->widthNum, "320");
    fnd::Scheduler::instance().useRealClock();
    LiverUserList mics;
    mics.apiType = 0;
    mics.rid = QStringLiteral("1001");
    ASSERT_EQ(env.run(mics, [&] { mics.refresh(); }), 3);
    fnd::Scheduler::instance().useTestClock();
    // One reqmic was sent, so the list fetched over HTTP holds exactly that entry, with the same
    // uid and song id.
    ASSERT_EQ(mics.userList.size(), 1u);
    EXPECT_EQ(mics.userList[0]->uid, "12");
    EXPECT_EQ(mics.userList[0]->banzou->bzid, "77");

    SocketClient::sendLeaveRoomMessage(QStringLiteral("12"), QStringLiteral("1001"));
    ASSERT_TRUE(waitFor([&] { return find("kSVSocketClientSendleave", "broadcast") != nullptr; }));
    other.closeSocketStreams();
}

TEST_F(Rig, JoinErrors) {
    // A null password is sent as an empty string, and a null sigText stands for the valid ticket
    // made below. All five joins use one connection, so a refused join must not end it.
    const struct {
        const char *room;
        const char *password;
        const char *sigText;
        int error;
    } cases[] = {
        {"1002", "wrong", nullptr, 509},
        {"1002", "s3cret & more", nullptr, 0},   // an "&" in a password travels encoded
        {"1004", nullptr, nullptr, 533},
        {"9999", nullptr, nullptr, 501},
        {"1001", nullptr, "forged", 500},
    };
    sv::test::ModelTestEnv::setUser(QStringLiteral("12"));
    SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), QString::number(sig.port()));
    ASSERT_TRUE(waitFor([&] { return count("notif_socketConnected") == 1; }));
    const QString ticket = sv::sig::LiveTicket::make(sig.livesig(), QStringLiteral("12"));
    SocketClient::sendLoginMessage(QStringLiteral("12"), ticket);
    for (const auto &c : cases) {
        // Only messages from this index on count; without it the join answer of the previous case
        // would satisfy the wait at once.
        const size_t before = messages().size();
        SocketClient::sendJoinRoomMessage(QStringLiteral("12"), QStringLiteral("n"), QLatin1String(c.room), 1, QString(),
                                          c.password ? QString::fromUtf8(c.password) : QString(),
                                          c.sigText ? QLatin1String(c.sigText) : ticket);
        ASSERT_TRUE(waitFor([&] {
            for (size_t i = before; i < messages().size(); ++i)
                if (messages()[i]->fullType == "kSVSocketClientSendjoin")
                    return true;
            return false;
        })) << c.room;
        EXPECT_EQ(messages().back()->errorCode, c.error) << c.room;
    }
    // A second client fills the one-seat room.
    SocketClient::sendJoinRoomMessage(QStringLiteral("12"), QStringLiteral("n"), QStringLiteral("1003"), 1, QString(),
                                      QString(), ticket);
    // Five joins from the table plus this one make six. Waiting for the sixth makes sure 12 has
    // asked for the single seat before 13 does; otherwise either of them could be the one refused
    // with 514.
    ASSERT_TRUE(sig.waitForLines(6, QStringLiteral("join")));
    SocketOperateions other;
    other.initSocket(QStringLiteral("127.0.0.1"), sig.port());
    ASSERT_TRUE(waitFor([&] { return count("notif_socketConnected") == 2; }));
    const QString ticket13 = sv::sig::LiveTicket::make(sig.livesig(), QStringLiteral("13"));
    other.sendMessages(SocketClient::loginText(QStringLiteral("13"), ticket13));
    other.sendMessages(SocketClient::joinText(QStringLiteral("13"), "n", QStringLiteral("1003"), 1, QString(), ticket13));
    ASSERT_TRUE(waitFor([&] { return messages().back()->errorCode == 514; }));
}

TEST_F(Rig, LinesSplitAcrossReadsAndJunk) {
    enter(QStringLiteral("12"));
    const size_t before = batches.size();
    // One write carries two valid toasts with an empty line, a JSON array and plain text between
    // them, then the first part of a third toast.
    sig.sendRaw("{\"cmd\":\"server\",\"type\":\"toast\",\"msg\":\"one\"}\n\n[1,2]\nnot json\n"
                "{\"cmd\":\"server\",\"type\":\"toast\",\"msg\":\"two\"}\n{\"cmd\":\"server\",\"ty");
    ASSERT_TRUE(waitFor([&] { return batches.size() > before; }));
    // Only the two complete objects are delivered, together in one batch. The junk between them
    // neither produces a message nor ends the connection, and the unfinished tail stays buffered.
    ASSERT_EQ(batches.back().size(), 2u);
    EXPECT_EQ(batches.back()[0]->toastMsg, "one");
    EXPECT_EQ(batches.back()[1]->toastMsg, "two");
    // Completes the "ty" left over from the first write. The toast comes out whole only if the
    // reader kept that tail across the two reads.
    sig.sendRaw("pe\":\"toast\",\"msg\":\"three\"}\n");
    ASSERT_TRUE(waitFor([&] { return batches.size() > before + 1; }));
    ASSERT_EQ(batches.back().size(), 1u);
    EXPECT_EQ(batches.back()[0]->toastMsg, "three");
    EXPECT_EQ(batches.back()[0]->fullType, "kSVSocketServerSendtoast");

    // Written a few bytes at a time, lines still come out whole.
    sig.setSplitWrites(3);
    // Chinese characters take three bytes each in UTF-8, so a cut can fall inside one. The text
    // survives only if it is decoded after the whole line has been put together.
    sig.push(QStringLiteral("system"), QJsonObject{{"text", "系统消息：欢迎"}});
    ASSERT_TRUE(waitFor([&] { return find("kSVSocketServerSendsystem") != nullptr; }));
    EXPECT_EQ(find("kSVSocketServerSendsystem")->text, "系统消息：欢迎");
}

TEST_F(Rig, AFloodingServerIsReadInBoundedPasses) {
    enter(QStringLiteral("12"));
    // 1 MiB of 128-byte lines, piling up while the socket queue is busy elsewhere.
    QByteArray line = "{\"cmd\":\"server\",\"type\":\"toast\",\"msg\":\"";
    // The 3 stands for the closing quote, the brace and the line feed. The opening part is 38
    // bytes, so 128 - 38 - 3 = 87 filler bytes bring the line to 128.
    line += QByteArray(128 - line.size() - 3, 'x') + "\"}\n";
    ASSERT_EQ(line.size(), 128);
    constexpr int kLines = 8192;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    // Holds the socket queue until the gate opens. Nothing is read meanwhile, so the flood gathers
    // in the kernel's buffer, where unreadFrom() can measure it.
    SocketOperation::socketQueue().async([open] { open.wait(); });
    const size_t before = messages().size();
    const size_t batchesBefore = batches.size();
    sig.sendRaw(line.repeated(kLines));
    // More than one pass's worth waits at the app's end before it reads again.
    EXPECT_TRUE(sv::test::waitUntil([&] { return unreadFrom(sig.port()) > SocketOperation::kMaxReadPass; }, 20));
    gate.set_value();
    ASSERT_TRUE(waitFor([&] { return messages().size() >= before + kLines; }));
    // No pass (one batch) takes more than its bound, so writes queued behind it get their turn.
    size_t largest = 0;
    for (size_t i = batchesBefore; i < batches.size(); ++i)
        largest = std::max(largest, batches[i].size());
    // The extra one is for a line begun in an earlier pass and finished in this one. With a pass
    // of 300 bytes, 300 / 128 gives 2, but 127 bytes carried over make 427, enough for 3 whole
    // lines.
    EXPECT_LE(largest, size_t(SocketOperation::kMaxReadPass / line.size() + 1));
    // A command sent while the flood is read still goes out.
    SocketClient::roomSocket()->sendMessages(SocketClient::chatText("talk", QStringLiteral("12"), QStringLiteral("1001"),
                                                                    QStringLiteral("hi"), QString()));
    // A second flood keeps the reader busy behind the command, which must still get its turn to be
    // written.
    sig.sendRaw(line.repeated(kLines));
    EXPECT_TRUE(sig.waitForLines(1, QStringLiteral("talk")));
}

TEST_F(Rig, ADeviceLibraryMicRequestEncodesItsAddress) {
    enter(QStringLiteral("12"));
    // The address holds the characters that structure a command line: a raw "&" would begin a new
    // parameter, here cmd=kick, and a raw line feed would begin a new command, here cmd=leave.
    SocketClient::sendReqmicMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("0"),
                                    QStringLiteral("ipod-library://item?id=1&cmd=kick\ncmd=leave"), QStringLiteral("歌"),
                                    QString(), QStringLiteral("200"), QString());
    ASSERT_TRUE(sig.waitForLines(1, QStringLiteral("reqmic")));
    const QByteArray line = lastLine(sig, "reqmic");
    // In the expected text "&" has become %26, "=" %3D and the line feed %0A, so the whole address
    // stays inside cdata. The name is percent-encoded from its UTF-8 bytes.
    EXPECT_TRUE(line.contains("&cdata=ipod-library%3A%2F%2Fitem%3Fid%3D1%26cmd%3Dkick%0Acmd%3Dleave&name=%E6%AD%8C&"))
        << line.constData();
    // The part after the line feed must not show up at the server as a command of its own.
    EXPECT_TRUE(lastLine(sig, "leave").isEmpty());
}

TEST_F(Rig, TagsAreUniqueAndAcknowledgedOnce) {
    // Without acknowledgements the tags of the talk commands stay outstanding, so the test can
    // answer them itself, one by one.
    sig.withholdAck(QStringLiteral("talk"));
    SocketOperateions *op = enter(QStringLiteral("12"));
    // Read before anything is sent: the three chats take first, first + 1 and first + 2. If first
    // is 5, the last line ends in &tag=7.
    const int first = SocketOperation::peekNextTag();
    for (int i = 0; i < 3; ++i)
        SocketClient::sendChatMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("x"), QString());
    ASSERT_TRUE(sig.waitForLines(3, QStringLiteral("talk")));
    EXPECT_TRUE(lastLine(sig, "talk").endsWith("&tag=" + QByteArray::number(first + 2)));
    const QStringList tags{QString::number(first), QString::number(first + 1), QString::number(first + 2)};
    EXPECT_EQ(op->outstandingTags(), tags);

    const size_t had = messages().size();
    const QByteArray middle = "{\"cmd\":\"talk\",\"type\":\"talk\",\"flag\":\"ack\",\"tag\":\"" + tags[1].toUtf8() + "\"}\n";
    sig.sendRaw(middle + middle);   // the second answer with the same tag removes nothing
    // Both answers are still delivered as messages; only the removal of the tag happens once.
    ASSERT_TRUE(waitFor([&] { return messages().size() >= had + 2; }));
    EXPECT_EQ(op->outstandingTags(), (QStringList{tags[0], tags[2]}));
    // Here the tag is a bare number, while the answers above carried it as a string. Both forms
    // have to release the tag.
    sig.sendRaw("{\"cmd\":\"talk\",\"type\":\"talk\",\"flag\":\"ack\",\"tag\":" + tags[2].toUtf8() + "}\n");
    ASSERT_TRUE(waitFor([&] { return op->outstandingTags() == QStringList{tags[0]}; }));

    // Tags go on across a new connection.
    SocketClient::closeRoomSocket();
    batches.clear();
    enter(QStringLiteral("12"));
    // After three chats the next tag was first + 3. It must now be larger, since entering the room
    // again used up tags from the same counter, which belongs to the class and not to one
    // connection.
    EXPECT_GT(SocketOperation::peekNextTag(), first + 3);
    // The join is the last command enter() sent, so it carries the tag just before the next free
    // one.
    EXPECT_TRUE(lastLine(sig, "join").endsWith("&tag=" + QByteArray::number(SocketOperation::peekNextTag() - 1)));
}

// Sends five commands that get no acknowledgement and moves the test clock past their limit. The
// talk, reqmic and join come back as error 599, while the heartbeat and media commands expire
// without a message.
TEST_F(Rig, UnansweredCommandsComeBackOnceAs599) {
    enter(QStringLiteral("12"));
    for (const char *cmd : {"talk", "reqmic", "heartbeat", "media", "join"})
        sig.withholdAck(QLatin1String(cmd));
    SocketClient::sendChatMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("x"), QString());
    SocketClient::sendReqmicMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("2"), QString());
    SocketClient::sendHeartBeatMessage(QStringLiteral("12"), QStringLiteral("1001"));
    SocketClient::sendAudionMessage(QStringLiteral("12"), QStringLiteral("1001"), QString());
    SocketClient::sendJoinRoomMessage(QStringLiteral("12"), "n", QStringLiteral("1001"), 1, QString(), QString(),
                                      sv::sig::LiveTicket::make(sig.livesig(), QStringLiteral("12")));
    // The first join came from enter(), the second from this test. It was sent last on the
    // connection, so once it is there the four commands before it have arrived too.
    ASSERT_TRUE(sig.waitForLines(2, QStringLiteral("join")));
    // This push answers the song request and has to be in before the batches are cleared; arriving
    // later it would be counted among the expired commands.
    ASSERT_TRUE(waitFor([&] { return find("kSVSocketServerSendopenmic") != nullptr; }));   // the queue was empty
    batches.clear();
    // The limit lies between the two steps: nothing may expire at 4.5 seconds, everything has by
    // 5.5.
    advance(4.5);
    // Lets the socket queue and then the main queue finish their work. Without this the check for
    // no messages could pass simply because a report was still on its way.
    SocketOperation::socketQueue().waitUntilIdle();
    fnd::drainMainQueue();
    EXPECT_TRUE(batches.empty());
    advance(1.0);
    ASSERT_TRUE(waitFor([&] { return messages().size() == 3; }));
    QStringList types;
    for (const auto &m : messages()) {
        types << m->fullType;
        EXPECT_EQ(m->errorCode, 599);
    }
    EXPECT_EQ(types, (QStringList{"kSVSocketClientSendtalk", "kSVSocketClientSendreqmic", "kSVSocketClientSendjoin"}));
    // Ten more seconds must bring no second report for the same commands.
    advance(10.0);
    SocketOperation::socketQueue().waitUntilIdle();
    fnd::drainMainQueue();
    EXPECT_EQ(messages().size(), 3u);
    // Heartbeat and media gave no message, but their tags must be gone as well, or the list would
    // grow for as long as nobody answers.
    EXPECT_TRUE(SocketClient::roomSocket()->outstandingTags().isEmpty());
    EXPECT_TRUE(lastLine(sig, "media").startsWith("cmd=media&uid=12&room=1001&media=audio&network=wifi&tag="));
}

// An end from the peer and a line that grows too long are reported differently, the first as end,
// the second as error. In both cases there is exactly one report and the streams are gone.
TEST_F(Rig, PeerCloseAndOverlongLinesEndTheConnection) {
    const struct {
        const char *name;
        std::function<void(sv::sig::SigServer &)> fault;
        const char *report;
    } cases[] = {
        {"close mid-line", [](sv::sig::SigServer &s) { s.closeMidLine("{\"cmd\":\"server\",\"type\":\"toast\"}\n"); },
         "socketEndEncountered"},
        {"line over 1 MiB", [](sv::sig::SigServer &s) { s.sendRaw(QByteArray(SocketOperation::kMaxLine + 10, 'x')); },
         "socketErrorOccurred"},
    };
    for (const auto &c : cases) {
        SocketOperateions *op = enter(QStringLiteral("12"));
        c.fault(sig);
        ASSERT_TRUE(waitFor([&] {
            // The test clock stands still by itself, so each look at the condition moves it a
            // little for work that is waiting on a timer.
            advance(0.05);
            return count(c.report) > 0;
        })) << c.name;
        EXPECT_EQ(count(c.report), 1) << c.name;
        EXPECT_FALSE(op->hasStreams()) << c.name;
        // An open room connection is reused, so it is closed here and the records are emptied; the
        // next case then starts on its own connection and counts only its own reports.
        SocketClient::closeRoomSocket();
        reports.clear();
        batches.clear();
    }
}

TEST_F(Rig, BadAddressesReportAnError) {
    // Started and stopped at once to obtain a port number on which nothing listens any more, so
    // that connecting to it is refused.
    sv::sig::SigServer closed;
    ASSERT_TRUE(closed.start());
    const QString refused = QString::number(closed.port());
    closed.stop();
    // Not a number, zero, a value above the highest port 65535, and a valid port that refuses: all
    // four have to end in the same report.
    for (const QString &port : {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("70000"), refused}) {
        reports.clear();
        SocketOperateions *op = SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(waitFor([&] {
            advance(0.05);
            return !reports.isEmpty();
        })) << port.toStdString();
        // Comparing the whole list also rules out a second report, such as a timeout following the
        // error.
        EXPECT_EQ(reports, QStringList{"socketErrorOccurred"}) << port.toStdString();
        EXPECT_FALSE(op->hasStreams()) << port.toStdString();
        SocketClient::closeRoomSocket();
    }
}

TEST_F(Rig, OpenConnectionIsKeptAndSendWithoutOneTimesOut) {
    SocketOperateions *op = enter(QStringLiteral("12"));
    // Asking again for the same address gives back the same object. The server still sees one
    // client, and no second connection is announced.
    EXPECT_EQ(SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), QString::number(sig.port())), op);
    EXPECT_EQ(sig.clientCount(), 1);
    EXPECT_EQ(count("notif_socketConnected"), 1);

    // Never given an address, so there is no connection to write to. The send is answered with a
    // timeout report and is not silently lost.
    SocketOperateions idle;
    idle.sendMessages(QStringLiteral("cmd=talk&uid=1"));
    ASSERT_TRUE(waitFor([&] { return count("socketTimeoutOccurred") == 1; }));
}

TEST_F(Rig, NoEventWithinFiveSecondsTimesOut) {
    // A listener that never accepts, its queue filled: a further connection never completes.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is still 0, which lets the system choose a free one; getsockname()
    // below reads back which it was.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because connect() would otherwise wait once the queue is full. The results
        // are ignored: an attempt left pending serves its purpose as well.
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(f, reinterpret_cast<sockaddr *>(&a), sizeof a);
        fillers.push_back(f);
    }
    SocketOperateions *op = SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), QString::number(ntohs(a.sin_port)));
    ASSERT_TRUE(waitFor([&] {
        // Steps of a quarter second, so twenty of them make up the five seconds without an event.
        advance(0.25);
        return !reports.isEmpty();
    }));
    EXPECT_EQ(reports, QStringList{"socketTimeoutOccurred"});
    EXPECT_FALSE(op->hasStreams());
    for (int f : fillers)
        ::close(f);
    ::close(listener);
}

// Leaving sends "leave" and closes at once: the line still reaches the server.
TEST_F(Rig, ALineSentJustBeforeTheCloseReachesTheServer) {
    enter(QStringLiteral("12"));
    SocketClient::sendLeaveRoomMessage(QStringLiteral("12"), QStringLiteral("1001"));
    // Closes without waiting for the write. What was handed over before the close must still be
    // sent, so the server's record is looked at only afterwards.
    SocketClient::closeRoomSocket();
    EXPECT_TRUE(waitFor([&] { return !lastLine(sig, "leave").isEmpty(); }));
}

TEST_F(Rig, CloseReturnsWhileAWriteIsBlocked) {
    enter(QStringLiteral("12"));
    sig.setStalled(true);   // reads nothing more: the socket buffers fill and the writer waits
    // Each message is a little over 1 MiB and 24 of them are sent, far more than the socket
    // buffers take, so a write is left waiting on the stalled server.
    const QString big = QStringLiteral("cmd=talk&uid=12&room=1001&msg=") + QString(1 << 20, QLatin1Char('a'));
    for (int i = 0; i < 24; ++i)
        SocketClient::roomSocket()->sendMessages(big);
    SocketClient::closeRoomSocket();   // would hang here if the writer never gave up
    EXPECT_EQ(SocketClient::roomSocket(), nullptr);
    // Lets the server read again before the fixture is torn down.
    sig.setStalled(false);
}

}  // namespace
