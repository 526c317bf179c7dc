// Connections against nginx-rtmp and scripted servers: the connect exchange, failures that reach
// the owner, the loss of a server and the client's shut-down.
#include "ClientTestSupport.h"
#include "NginxServer.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolManager.h"
#include "RTMPClientApp.h"
#include "RTMPClientManager.h"
#include "RTMPMessageQueue.h"
#include "RTMPMessageFactory.h"
#include "ScriptServer.h"
#include "SilentListener.h"
#include "TCPProtocol.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <list>

using app_rtmpclient::NetConnection;
using app_rtmpclient::RTMPClientManager;
using namespace clienttest;

namespace {

using NginxClient = WithNginx;

// The connect request among a client's decoded messages.
Variant connectRequest(const std::vector<Variant> &messages) {
    // The type is checked first because the function name is read from invokes alone. The first
    // match wins, and an empty Variant stands for none.
    for (const Variant &m : messages)
        if (M_MESSAGETYPE(m) == RM_HEADER_MESSAGETYPE_INVOKE && std::string(M_INVOKE_FUNCTION(m)) == "connect")
            return m;
    return Variant();
}

// Big-endian, as RTMP sends it: 2500000 is 0x002625A0, so the search looks for 00 26 25 A0.
bool hasWindowAckSize(const std::vector<uint8_t> &bytes, uint32_t value) {
    // The body alone: the header before it may be of any chunk format.
    std::vector<uint8_t> body = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return std::search(bytes.begin(), bytes.end(), body.begin(), body.end()) != bytes.end();
}

}  // namespace

TEST(Connection, IdsCountUpAndARefusedAddressLeavesItFreeToConnect) {
    NetConnection a, b;
    EXPECT_EQ(b.id(), a.id() + 1);
    ConnectionRecorder r;
    ClientRun run;
    ASSERT_TRUE(run.started);
    LogCapture log;
    Variant none;
    for (const char *bad : {"http://127.0.0.1/live", "not a url", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(r.connect(bad));
        EXPECT_FALSE(NetConnection::isRegistered(&r.connection));
    }
    EXPECT_EQ(log.count("Invalid URI: "), 3);
    // A second connect of a registered connection is refused. The first one waits on a peer that
    // never answers, so nothing can end it before the second is tried.
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    ASSERT_TRUE(r.connect("rtmp://127.0.0.1:" + std::to_string(silent.port()) + "/live"));
    // This address is well formed, so its refusal can only come from the registration still held
    // by the first connect.
    EXPECT_FALSE(r.connect("rtmp://127.0.0.1:1/live"));
    EXPECT_TRUE(log.contains("netconnection already registered"));
}

// A connect whose stack died before its session began is reported once, though the dead stack's
// protocols are each looked at: an owner that connects again from the failure's own callback
// keeps its new attempt. (The client's loop does not run here: the test looks at the dead stack
// itself, so no thread can come between.)
TEST(Connection, AFailedConnectIsReportedOnceSoARetryFromItsCallbackStands) {
    ConnectionRecorder r;
    int failures = 0;
    // Each Failed event is counted, but only the first one reconnects; a second report would show
    // as failures == 2.
    r.hook = [&](NetConnection *, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Failed" && ++failures == 1) {
            EXPECT_TRUE(r.connect("rtmp://127.0.0.1:1/live"));
        }
    };
    ASSERT_TRUE(r.connect("rtmp://127.0.0.1:1/live"));
    ASSERT_TRUE(NetConnection::isRegistered(&r.connection));
    // Builds by hand the stack a connect would have made, RTMP over TCP, and ties it to the
    // recorder by connection id. Both protocols belong to one stack, so a check that treated each
    // separately would report the failure twice.
    auto *tcp = new TCPProtocol;
    auto *rtmp = new OutboundRTMPProtocol;
    rtmp->SetFarProtocol(tcp);
    rtmp->GetCustomParameters()["connectionid"] = r.connection.id();
    tcp->EnqueueForDelete();
    // Has to come before the clean-up, which frees the protocols it looks at.
    app_rtmpclient::checkDeadProtocols();
    ProtocolManager::CleanupDeadProtocols();
    EXPECT_EQ(failures, 1);
    // The registration left is the retry's: a second report would have dropped it.
    EXPECT_TRUE(NetConnection::isRegistered(&r.connection));
    app_rtmpclient::RTMPMessageQueue::instance().clear();   // the connects posted to no loop
}

TEST_F(NginxClient, ConnectsPassesTheServersStatusAndHearsItsLoss) {
    ConnectionRecorder r;
    ClientRun run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(r.connect(liveUrl(nginx.Port())));
    ASSERT_TRUE(r.waitCode("NetConnection.Connect.Success"));
    // Success must be the very first event, with nothing raised before it.
    Variant success = r.events().front();
    EXPECT_EQ(std::string(success["level"]), "status");
    EXPECT_TRUE(success.HasKey("description"));
    EXPECT_TRUE(r.connection.isConnected());
    EXPECT_NE(r.threads().front(), std::this_thread::get_id());
    EXPECT_FALSE(r.connect(liveUrl(nginx.Port()))); // connected: refused, nothing changes

    nginx.Stop();
    ASSERT_TRUE(r.waitKey("islive"));
    // The recorded event does not prove that the registration is already gone, so this is waited
    // for separately.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !NetConnection::isRegistered(&r.connection); }));
    EXPECT_FALSE(r.connection.isConnected());
    EXPECT_EQ(r.countKey("islive"), 1);
    EXPECT_FALSE(bool(r.events().back()["islive"]));
}

TEST_F(NginxClient, ConnectFailuresReachTheOwnerAtOnceAndLeaveItFreeToRetry) {
    // A list because the recorders hold a mutex and cannot be moved, and their addresses are kept
    // as user data; growing a list leaves earlier elements where they are. It is declared before
    // the run so that they outlive the client.
    std::list<ConnectionRecorder> recorders;
    ClientRun run;
    ASSERT_TRUE(run.started);
    LogCapture log;
    // The first two rows never reach an RTMP server and expect a code; the last has a server
    // listening but no application to ask for, and expects the islive event instead.
    struct Case {
        const char *name;
        std::string url;
        const char *expect; // a "code", or "islive"
    } cases[] = {
        {"nothing listens", liveUrl(FreeLoopbackPort()), "NetConnection.Connect.Failed"},
        // A label over 63 letters: the look-up fails without asking a name server.
        {"no such host", "rtmp://" + std::string(70, 'a') + ".invalid/live", "NetConnection.Connect.Failed"},
        {"no application in the path", liveUrl(nginx.Port(), ""), "islive"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRecorder &r = recorders.emplace_back();
        ASSERT_TRUE(r.connect(c.url));
        if (std::string(c.expect) == "islive")
            ASSERT_TRUE(r.waitKey("islive"));
        else
            ASSERT_TRUE(r.waitCode(c.expect));
        // A connect is refused while the connection is registered, so the retry has to wait for
        // this.
        ASSERT_TRUE(sv::test::waitUntil([&] { return !NetConnection::isRegistered(&r.connection); }));
        // The same object connects again.
        ASSERT_TRUE(r.connect(liveUrl(nginx.Port())));
        ASSERT_TRUE(r.waitCode("NetConnection.Connect.Success"));
        r.connection.close(false);
        ASSERT_TRUE(sv::test::waitUntil([&] { return !NetConnection::isRegistered(&r.connection); }));
    }
    // Capitals matter: this is not the "Invalid URI: " line of a refused connect, since each
    // connect above returned true.
    EXPECT_EQ(log.count("Invalid uri: "), 1);
}

TEST_F(NginxClient, ShutDownTellsOpenConnectionsOnTheCallersThread) {
    // The second one never connects before the shut-down, so it must hear nothing of it.
    ConnectionRecorder open, idle;
    StreamRecorder stream;
    ClientRun run;
    ASSERT_TRUE(run.started);
    open.hook = [&](NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success")
            stream.create(c);
    };
    ASSERT_TRUE(open.connect(liveUrl(nginx.Port())));
    ASSERT_TRUE(stream.wait("onStreamCreate"));
    RTMPClientManager::ShutDown();
    EXPECT_FALSE(RTMPClientManager::isRunning());
    // No waiting here: ShutDown raises the closing events on the calling thread before it returns.
    // The connection gets a "closed" key, while the stream gets an onStatus whose code is
    // "closed".
    ASSERT_EQ(open.countKey("closed"), 1);
    EXPECT_EQ(open.threads().back(), std::this_thread::get_id());
    EXPECT_EQ(stream.count("onStatus", "closed"), 1);
    EXPECT_FALSE(NetConnection::isRegistered(&open.connection));
    EXPECT_TRUE(idle.events().empty());
    // A later start is a fresh client that connects again.
    ASSERT_TRUE(RTMPClientManager::Initialize());
    // The second start is stopped by the destructor of run, which looks at isRunning() and not at
    // who started it.
    ASSERT_TRUE(idle.connect(liveUrl(nginx.Port())));
    EXPECT_TRUE(idle.waitCode("NetConnection.Connect.Success"));
}

TEST(ScriptedServer, ConnectRequestCarriesTheAppAndOneNull) {
    struct Case {
        std::string path;
        std::string app;
    } cases[] = {{"/live/", "live"}, {"/a/b", "a/b"}, {"/live?k=secretvalue", "live?k=secretvalue"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Kept outside the block so that the checks run on what was sent and logged up to the
        // shut-down, after server and client are gone.
        std::vector<uint8_t> sent;
        std::vector<std::string> logLines;
        {
            ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}});
            ConnectionRecorder r;
            ClientRun run;
            ASSERT_TRUE(run.started);
            LogCapture log;
            std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + c.path;
            Variant parameters;
            parameters["password"] = "hunter2";
            ASSERT_TRUE(r.connect(url, parameters));
            ASSERT_TRUE(r.waitCode("NetConnection.Connect.Success"));
            // The window size goes out after a success, and the callback can be heard before those
            // bytes reach the server; waiting for them makes sure they are in the copy taken
            // below.
            ASSERT_TRUE(sv::test::waitUntil([&] { return hasWindowAckSize(server.received(), 2500000); }));
            RTMPClientManager::ShutDown();
            sent = server.received();
            logLines = log.lines();
        }
        Variant connect = connectRequest(ScriptServer::Decode(sent));
        ASSERT_TRUE(connect.IsMap());
        const Variant &params = M_INVOKE_PARAMS(connect);
        ASSERT_EQ(params.MapSize(), 2u); // the command object, then exactly one null
        EXPECT_TRUE(params[1u].IsNull());
        const Variant &object = params[0u];
        // The exact count also catches an added field that has no check below.
        EXPECT_EQ(object.MapSize(), 11u);
        // The slashes at both ends are dropped and the query stays: "/live/" gives "live", while
        // "/live?k=secretvalue" keeps all after the slash.
        EXPECT_EQ(std::string(object["app"]), c.app);
        EXPECT_EQ(std::string(object["flashVer"]), "Sonvela");
        EXPECT_EQ(std::string(object["tcUrl"]), std::string(object["swfUrl"]));
        EXPECT_TRUE(object["pageUrl"].IsNull());
        EXPECT_EQ(double(object["audioCodecs"]), 3191);
        EXPECT_EQ(double(object["videoCodecs"]), 252);
        EXPECT_EQ(double(object["capabilities"]), 239);
        // Query values and passwords stay out of the log.
        for (const std::string &line : logLines) {
            EXPECT_EQ(line.find("secretvalue"), std::string::npos) << line;
            EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        }
    }
}

TEST(ScriptedServer, ConnectAnswersOtherThanSuccessFailTheConnection) {
    Variant noCode;
    noCode["level"] = "status";
    struct Case {
        const char *name;
        std::vector<uint8_t> answer;
        const char *code, *description;
        const char *logged; // a fatal line expected, or nullptr for none of the connect lines
    } cases[] = {
        {"result without information", ScriptServer::ConnectResult(1, Variant::Undefined()),
         "NetConnection.Connect.Rejected", "Unknown reason", "Connect failed"},
        {"result without code", ScriptServer::ConnectResult(1, noCode), "NetConnection.Connect.Rejected",
         "Unknown reason", "Connect failed"},
        {"rejected for authentication",
         ScriptServer::ConnectResult(1, ScriptServer::Status("NetConnection.Connect.Rejected", "error",
                                                             "Code = 403 & Reason = NeedAuth"),
                                     "_error"),
         "NetConnection.Connect.Rejected", "Code = 403 & Reason = NeedAuth", nullptr},
        {"rejected otherwise",
         ScriptServer::ConnectResult(1, ScriptServer::Status("NetConnection.Connect.Rejected", "error", "banned"),
                                     "_error"),
         "NetConnection.Connect.Rejected", "banned", "Unable to connect. Error was"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server({{"connect", 1, c.answer}});
        ConnectionRecorder r;
        ClientRun run;
        ASSERT_TRUE(run.started);
        LogCapture log;
        ASSERT_TRUE(r.connect("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live"));
        // The islive event comes last, so once it is here the rejection before it has been
        // recorded too.
        ASSERT_TRUE(r.waitKey("islive"));
        std::vector<Variant> events = r.events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(eventCode(events[0]), c.code);
        EXPECT_EQ(std::string(events[0]["description"]), c.description);
        // Without a code from the server the client fills in the rejection itself, and the level
        // reads "status".
        if (std::string(c.description) == "Unknown reason") {
            EXPECT_EQ(std::string(events[0]["level"]), "status");
        }
        // The authentication refusal has no such line: neither of the two connect errors may show
        // up for it.
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged));
        else
            EXPECT_FALSE(log.contains("Unable to connect") || log.contains("Connect failed"));
        // The window size belongs to an accepted connect, so a refused one must not send it.
        EXPECT_FALSE(hasWindowAckSize(server.received(), 2500000));
    }
}

TEST(ScriptedServer, SilenceMidConnectEndsTheConnection) {
    // The answer to connect is empty, so the client is left waiting in the middle of the exchange
    // until its read timeout.
    ScriptServer server({{"connect", 1, {}, false, false}});
    ConnectionRecorder r;
    ClientRun run;
    ASSERT_TRUE(run.started);
    Variant parameters;
    // Half a second is well below the 30 seconds waitKey allows, so the client gives up long
    // before the test does.
    parameters["readTimeout"] = 0.5;
    ASSERT_TRUE(r.connect("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live", parameters));
    ASSERT_TRUE(r.waitKey("islive"));
    // One event alone: no Connect code is raised when the server never answered.
    EXPECT_EQ(r.events().size(), 1u);
}
