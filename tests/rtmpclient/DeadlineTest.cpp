// Servers that keep a connection waiting: silent after the handshake, pinging or notifying without
// answering connect, createStream, play or publish, a played stream without media or with media
// whose timestamps stand still, a server that stops reading while we publish, and one that calls
// for answers faster than it reads them. Each ends the
// connection with a one-line reason once its deadline (made small here) has passed, and the
// connection is then no longer connected: the room's watchdog connects again.
#include "ClientTestSupport.h"
#include "HubTestSupport.h"
#include "NetStream.h"
#include "RtmpTestSession.h"
#include "RTMPMessageQueue.h"
#include "ScriptServer.h"
#include "StreamAVPacket.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>

using app_rtmpclient::NetConnection;
using app_rtmpclient::NetStream;
using app_rtmpclient::StreamAVPacket;
using app_rtmpclient::kTypeH264;
using namespace clienttest;

namespace {

// Deadlines of 0.3 s; the read time-out long, so that only the deadline under test can end it.
Variant shortDeadlines() {
    Variant parameters;
    parameters["answerTimeout"] = 0.3;
    parameters["mediaTimeout"] = 0.3;
    parameters["writeTimeout"] = 0.3;
    parameters["readTimeout"] = 30.0;
    return parameters;
}

// The reason the connection ended with, once it has ended and left the registry.
std::string endedWith(ConnectionRecorder &connection) {
    if (!connection.waitKey("islive"))
        return "(still connected)";
    EXPECT_TRUE(sv::test::waitUntil([&] { return !NetConnection::isRegistered(&connection.connection); }));
    EXPECT_FALSE(connection.connection.isConnected());
    Variant ended = connection.events().back();
    return ended["description"].IsString() ? std::string(ended["description"]) : ended.ToString();
}

std::string endedWith(OneStreamClient &client) { return endedWith(client.connection); }

// Our socket to the server on `port` holds a few kilobytes at most, as on a slow link, instead of
// the megabytes the system grows it to: what the server does not read then piles up in the
// connection's own queue within seconds. False when no such socket is open.
bool shrinkSendBuffer(uint16_t port) {
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != port)
            continue;
        int size = 4096;
        return setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0;
    }
    return false;
}

}  // namespace

TEST(Deadlines, AServerThatKeepsAConnectionWaitingEndsItWithAReason) {
    const std::vector<uint8_t> chatter = ScriptServer::Ping(7) + ScriptServer::Notification("onBWDone");
    const std::vector<uint8_t> created = ScriptServer::CreateStreamResult(2, Variant(1.0));
    const std::vector<uint8_t> playing = ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Play.Start"));
    const std::vector<uint8_t> sound = {0xAF, 0x01, 0x21, 0x10};
    using Step = ScriptServer::Step;
    // Pings and notifications every 50 ms: the connection never falls silent.
    auto chatterOn = [&](const char *after) { return Step{after, 1, chatter, false, false, 50}; };
    struct Case {
        const char *name;
        bool publish;
        std::vector<Step> steps;
        const char *reason;
    } cases[] = {
        {"silent after the handshake", false, {}, "the server did not answer connect within 0.3 s"},
        {"pinging instead of answering connect", false, {chatterOn("")},
         "the server did not answer connect within 0.3 s"},
        {"createStream unanswered", false, {{"connect", 1, ScriptServer::ConnectSuccess()}, chatterOn("")},
         "the server did not answer createStream within 0.3 s"},
        {"play unanswered", false, {{"connect", 1, ScriptServer::ConnectSuccess()}, {"createStream", 1, created}, chatterOn("")},
         "the server did not answer play within 0.3 s"},
        {"publish unanswered", true, {{"connect", 1, ScriptServer::ConnectSuccess()}, {"createStream", 1, created}, chatterOn("")},
         "the server did not answer publish within 0.3 s"},
        // A "_result" to a play (transaction 4, after FCSubscribe) is no status: the stream has not
        // started.
        {"play answered by a result only", false,
         {{"connect", 1, ScriptServer::ConnectSuccess()},
          {"createStream", 1, created},
          {"play", 1, ScriptServer::CreateStreamResult(4, Variant())},
          chatterOn("")},
         "the server did not answer play within 0.3 s"},
        {"a played stream without media", false,
         {{"connect", 1, ScriptServer::ConnectSuccess()}, {"createStream", 1, created}, {"play", 1, playing}, chatterOn("")},
         "the played stream brought no media within 0.3 s"},
        {"media that stops", false,
         {{"connect", 1, ScriptServer::ConnectSuccess()},
          {"createStream", 1, created},
          {"play", 1, playing + ScriptServer::Media(true, 1, sound, 40)},
          chatterOn("")},
         "the played stream's media stood still for 0.3 s"},
        {"frozen timestamps", false,
         {{"connect", 1, ScriptServer::ConnectSuccess()},
          {"createStream", 1, created},
          {"play", 1, playing},
          {"", 1, ScriptServer::Media(true, 1, sound, 40) + ScriptServer::Media(true, 1, sound, 40), false, false,
           20}},
         "the played stream's media stood still for 0.3 s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server(c.steps);
        OneStreamClient client(c.publish);
        ClientRun run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(client.connection.connect("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live",
                                              shortDeadlines()));
        EXPECT_EQ(endedWith(client), c.reason);
    }
}

// The socket takes nothing more and we have nothing more to send: only the write time-out can end
// the connection (the queue's own bounds are set out of reach).
TEST(Deadlines, AServerThatStopsReadingEndsAPublishAfterTheWriteTimeout) {
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()},
                         {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
                         {"publish", 1, ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Publish.Start")),
                          false, true}});
    OneStreamClient client(true);
    std::atomic<bool> publishing{false};
    client.stream.hook = [&](NetStream *stream, const std::string &name, Variant &event) {
        if (name == "onStreamCreate")
            stream->publish("cam", "live", false);
        if (name == "onStatus" && eventCode(event) == "NetStream.Publish.Start") {
            stream->setStreamParam(hubtest::videoParam(kTypeH264, 320, 240, 25));
            publishing = true;
        }
    };
    ClientRun run;
    ASSERT_TRUE(run.started);
    Variant parameters = shortDeadlines();
    parameters["maxQueueSeconds"] = 1000.0;
    ASSERT_TRUE(client.connection.connect("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live",
                                          parameters));
    ASSERT_TRUE(sv::test::waitUntil([&] { return publishing.load(); }));
    std::vector<uint8_t> config = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xDA, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    std::unique_ptr<StreamAVPacket> header(hubtest::makePacket(kTypeH264, int32_t(config.size()), 0));
    header->data()->write(0, config.data(), int32_t(config.size()));
    header->setHeader(true);
    ASSERT_TRUE(client.stream.stream->sendMedia(*header, false));
    // 12 MB: more than the loopback socket buffers hold, well below the queue's 32 MB bound.
    for (int i = 0; i < 200 && client.connection.countKey("islive") == 0; ++i) {
        std::unique_ptr<StreamAVPacket> frame(hubtest::makePacket(kTypeH264, 60000, i * 40.0, i * 40.0, 0));
        frame->data()->data(0)[3] = 1;
        frame->setKeyFrame(i % 25 == 0);
        client.stream.stream->sendMedia(*frame, false);
    }
    EXPECT_EQ(endedWith(client), "the server took no bytes for 0.3 s");
}

// A server that pings without end while it reads a trickle: our answers to its pings are never
// dropped, but they are bounded with the rest of what waits to be sent. Its other deadlines are out
// of reach: a socket that takes a few bytes now and then escapes the write time-out.
TEST(Deadlines, AServerThatPingsFasterThanItReadsEndsTheConnectionAtTheQueueBound) {
    std::vector<uint8_t> pings;
    for (uint32_t i = 0; i < 1000; ++i) {
        const std::vector<uint8_t> ping = ScriptServer::Ping(i);
        pings.insert(pings.end(), ping.begin(), ping.end());
    }
    ScriptServer::Step flood;
    flood.reply = pings;
    flood.flood = true;
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}, flood});
    ConnectionRecorder connection;
    ClientRun run;
    ASSERT_TRUE(run.started);
    Variant parameters;
    for (const char *key : {"answerTimeout", "mediaTimeout", "readTimeout", "writeTimeout"})
        parameters[key] = 600.0;
    parameters["maxQueueBytes"] = 4096.0;
    ASSERT_TRUE(connection.connect("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live", parameters));
    ASSERT_TRUE(connection.waitCode("NetConnection.Connect.Success"));
    ASSERT_TRUE(shrinkSendBuffer(server.port()));
    const std::string reason = endedWith(connection);
    EXPECT_EQ(reason.rfind("the server reads too slowly: ", 0), 0u) << reason;
    EXPECT_NE(reason.find(" bytes wait to be sent"), std::string::npos) << reason;
}
