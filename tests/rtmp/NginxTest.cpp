// Against real peers: nginx's RTMP module started by the test, ffmpeg and ffprobe, rtmp-tool, and
// small hostile servers of the test's own. Every wait has a generous upper bound; nothing is timed.
#include "BaseClientApplication.h"
#include "BaseOutNetRTMPStream.h"
#include "ClientApplicationManager.h"
#include "DefaultProtocolFactory.h"
#include "InFileRTMPStream.h"
#include "InNetRTMPStream.h"
#include "IOHandlerManager.h"
#include "NginxServer.h"
#include "RtmpLoopSession.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolFactoryManager.h"
#include "ProtocolManager.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "RtmpTestSession.h"
#include "URI.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

bool contains(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Starts a server for each test, since the test framework builds a new fixture every time. When it
// cannot start, SetUp skips the test with the reason, and the body does not run.
class NginxRtmp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!nginx.Start(error))
            GTEST_SKIP() << error;
    }
    NginxServer nginx;
};

} // namespace

TEST_F(NginxRtmp, PublishesAndPlaysThroughBothHandshakes) {
    // Both rounds use the same nginx, but each builds its own Layer, so no application or
    // connection carries over from the first handshake to the second.
    for (const char *handshake : {"digest", "plain"}) {
        SCOPED_TRACE(handshake);
        Layer layer;
        SessionApp *publisher = layer.App("publisher", true);
        // Neither application changes `streamName`, so both use the default "x" and the player
        // receives what the publisher feeds.
        SessionApp *player = layer.App("player", false);
        Variant extra;
        extra["handshake"] = handshake;
        ASSERT_TRUE(layer.Connect(nginx.Url("/live"), "publisher", extra));
        ASSERT_TRUE(layer.Connect(nginx.Url("/live"), "player", extra));
        // A close on either side also ends the wait, so a refused session does not run out the 30
        // s bound.
        ASSERT_TRUE(layer.RunUntil([&] {
            return (publisher->publisher && contains(player->codes, "NetStream.Play.Start")) || publisher->closed ||
                   player->closed;
        })) << publisher->closedWith << player->closedWith;
        EXPECT_EQ(publisher->codes.front(), "NetConnection.Connect.Success");
        // Audio frames in; the player gets the sequence header the publisher made, then the frames.
        for (int i = 0; i < 20; ++i) {
            // The first two bytes mark a raw AAC frame, and the counter in the fourth makes every
            // body different. A frame of 1024 samples at 24000 Hz lasts 42.7 ms, so timestamps 42
            // ms apart are close to real time.
            const uint8_t frame[] = {0xAF, 0x01, 0x21, uint8_t(i), 0x10, 0x04};
            ASSERT_TRUE(publisher->publisher->FeedData(frame, sizeof frame, 0, sizeof frame, i * 42.0, i * 42.0, true));
        }
        // Ten bodies out of the header and 20 frames are enough, so the result does not hang on
        // the last ones arriving.
        ASSERT_TRUE(layer.RunUntil([&] { return player->played.size() >= 10 || player->closed; }))
            << player->closedWith;
        EXPECT_EQ(player->playedRate, 24000u);
        // No frame fed above holds these bytes. 0x13 0x10 is the configuration SessionApp puts in
        // `sourceCapabilities`, so finding it first shows that the header was built from the
        // linked source.
        EXPECT_EQ(player->played[0], (std::vector<uint8_t>{0xAF, 0x00, 0x13, 0x10}));
    }
}

TEST_F(NginxRtmp, ToolPublishesAFileThatFfprobeReadsBack) {
    std::string url = nginx.Url("/live/tool");
    // The tool runs as a child beside the test, because ffprobe has to read the stream while it is
    // being published.
    pid_t tool = Spawn({SV_RTMP_TOOL, "publish", TestClip(), url});
    ASSERT_GT(tool, 0);
    int status = -1;
    // `-rw_timeout` is in microseconds, so ffprobe gives up after 30 s without traffic, well
    // before `timeout` would kill it at 60 s.
    std::string probe = RunCapture("timeout 60 ffprobe -v error -rw_timeout 30000000 -show_entries "
                                   "stream=codec_name,sample_rate,channels,width,height -of compact '" + url + "'",
                                   &status);
    // The exit status is collected only after ffprobe has returned. A tool that hangs is killed
    // and gives -1, which fails here.
    EXPECT_EQ(WaitChild(tool, 60), 0);
    EXPECT_EQ(status, 0) << probe;
    // The compact format joins the fields of one stream with '|', so a match shows that the values
    // belong to the same stream and not to two different ones.
    EXPECT_NE(probe.find("codec_name=aac|sample_rate=24000|channels=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_name=h264|width=480|height=360"), std::string::npos) << probe;
}

TEST_F(NginxRtmp, ToolRecordsAStreamThatFfmpegPublishes) {
    std::string url = nginx.Url("/live/rec");
    std::string out = MakeTempFolder() + "/rec.flv";
    int toolOut = -1;
    pid_t tool = Spawn({SV_RTMP_TOOL, "play", url, out}, &toolOut);
    ASSERT_GT(tool, 0);
    // The tool says "playing" once the server has started the stream for it.
    pollfd pfd{toolOut, POLLIN, 0};
    // ffmpeg may start only after the player is attached, or the start of the clip could be
    // missing from the recording. poll also returns 1 when the tool dies and the pipe hangs up;
    // the read below then gets 0 bytes and fails the test.
    ASSERT_EQ(poll(&pfd, 1, 30000), 1);
    // Zero-filled and read one byte short of its size, so the text is terminated whatever arrives.
    char line[64] = {};
    ASSERT_GT(read(toolOut, line, sizeof line - 1), 0);
    EXPECT_STREQ(line, "playing\n");
    int status = -1;
    // `-re` sends the clip at its own pace, so this call lasts about 5 s, and `-c copy` passes the
    // encoded streams on unchanged.
    RunCapture("ffmpeg -nostdin -v error -re -i '" + TestClip() + "' -c copy -f flv '" + url + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    // Nothing tells the tool to stop: it has to notice the end of the stream itself and exit with
    // 0. Its pipe stays open until then.
    EXPECT_EQ(WaitChild(tool, 60), 0);
    close(toolOut);
    std::string probe = RunCapture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + out + "'");
    // The clip is 5 s long, so a duration from 4.5 to 5.5 s passes. Output that is not a number
    // becomes 0 and fails.
    EXPECT_NEAR(std::atof(probe.c_str()), 5.0, 0.5) << probe;
    // Decodes the recording from start to end and throws the pictures and sound away, which reads
    // far more of the file than its duration does.
    RunCapture("ffmpeg -nostdin -v error -i '" + out + "' -f null - 2>&1", &status);
    EXPECT_EQ(status, 0);
    // Removes the temporary folder along with the recording in it.
    std::filesystem::remove_all(std::filesystem::path(out).parent_path());
}

TEST(RtmpTool, FailsWithOneLineAndAStatus) {
    // The port was bound and released just before, so nothing should be listening on it and the
    // connection is refused at once.
    uint16_t closedPort = FreeLoopbackPort();
    int status = -1;
    // The order of the redirections matters: standard error goes to the captured output first,
    // then standard output is dropped, so `err` holds only error text.
    std::string err = RunCapture(std::string(SV_RTMP_TOOL) + " play rtmp://127.0.0.1:" + std::to_string(closedPort) +
                                     "/live/x /dev/null 2>&1 >/dev/null",
                                 &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("rtmp-tool: Unable to connect"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    err = RunCapture(std::string(SV_RTMP_TOOL) + " publish /nonexistent.mp4 rtmp://127.0.0.1/live/x 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    RunCapture(std::string(SV_RTMP_TOOL) + " play garbage out.flv 2>&1", &status);
    // A URL that cannot be parsed gives 2, while work that was tried and failed gives 1, as in the
    // two cases above.
    EXPECT_EQ(status, 2);
}

namespace {
// A one-connection server on a loopback port that plays a script: it reads the client's C0C1,
// then writes `reply` and either closes or stays silent until told to stop, reading nothing more.
class HostileServer {
public:
    // The socket is bound and listening before the constructor returns, so a client can connect at
    // once, even if the thread has not reached accept yet.
    HostileServer(std::vector<uint8_t> reply, bool closeAfter) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0 here, so the system picks a free one and getsockname reads it back
        // below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // A small receive window, so that a client publishing to it soon has its bytes refused.
        int window = 4096;
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        ::listen(_fd, 1);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        // The thread has its own copy of `reply` but uses the object through `this`, so the object
        // must outlive it; the destructor joins for that reason.
        _thread = std::thread([this, reply, closeAfter] {
            pollfd p{_fd, POLLIN, 0};
            // Waits in steps of 50 ms, so the thread sees `_stop` even when no client ever
            // connects.
            while (!_stop && poll(&p, 1, 50) == 0) {
            }
            if (_stop)
                return;
            int c = ::accept(_fd, nullptr, nullptr);
            // C0 is 1 byte and C1 is 1536, so 1537 bytes are exactly what the client sends before
            // it needs an answer.
            uint8_t buf[1537];
            size_t got = 0;
            pollfd q{c, POLLIN, 0};
            while (!_stop && got < sizeof buf)
                if (poll(&q, 1, 50) == 1) {
                    ssize_t n = ::read(c, buf + got, sizeof buf - got);
                    if (n <= 0)
                        break;
                    got += size_t(n);
                }
            if (!reply.empty())
                (void)!::write(c, reply.data(), reply.size());
            // In silent mode the connection stays open and unread until the destructor sets
            // `_stop`. Whatever the client sends piles up in the small receive window.
            while (!closeAfter && !_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A close with unread bytes would be a reset: say goodbye, then read until the client goes.
            ::shutdown(c, SHUT_WR);
            while (closeAfter && !_stop)
                if (poll(&q, 1, 50) == 1 && ::read(c, buf, sizeof buf) <= 0)
                    break;
            ::close(c);
        });
    }
    // The order is fixed: raise the flag, join the thread, then close the listening socket, which
    // the thread may be polling until it ends.
    ~HostileServer() {
        _stop = true;
        _thread.join();
        ::close(_fd);
    }
    // Set before the thread starts and not changed afterwards, so it can be read without a lock.
    uint16_t port = 0;

private:
    int _fd;
    // Atomic because the test's thread writes it while the server's thread reads it.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};
} // namespace

TEST(HostileServer, EveryBadServerEndsTheConnectionWithAReason) {
    // S0 is 1 byte and S1 and S2 are 1536 each, 3073 in all. The first byte is the version, 3 for
    // plain RTMP.
    std::vector<uint8_t> s0s1s2(1 + 2 * 1536, 0);
    s0s1s2[0] = 3;
    std::vector<uint8_t> midMessage = s0s1s2;
    // A 300-byte command of which only 100 bytes come.
    std::vector<uint8_t> chunk = {0x03, 0, 0, 0, 0, 1, 0x2C, 20, 0, 0, 0, 0, 0x02, 0, 7, 'c', 'o', 'n', 'n'};
    // The chunk has a 12-byte header giving length 0x00012C = 300 and type 20, then 7 bytes of
    // body. The message never completes, so the client is left waiting for the rest.
    midMessage.insert(midMessage.end(), chunk.begin(), chunk.end());
    std::vector<uint8_t> badVersion = s0s1s2;
    badVersion[0] = 6;
    struct Case {
        const char *name;
        std::vector<uint8_t> reply;
        bool closeAfter;
        // A part of the expected reason, looked for anywhere in `closedWith`.
        const char *error;
    } cases[] = {
        {"silent server", {}, false, "sent nothing"},
        {"wrong version", badVersion, false, "RTMP version 6"},
        {"short handshake then close", std::vector<uint8_t>(s0s1s2.begin(), s0s1s2.begin() + 700), true,
         "closed by the server"},
        {"short handshake then silence", std::vector<uint8_t>(s0s1s2.begin(), s0s1s2.begin() + 700), false,
         "sent nothing"},
        {"stops mid-message", midMessage, false, "sent nothing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the layer, so it is destroyed after it: the client's side is shut down
        // while the server still exists.
        HostileServer server(c.reply, c.closeAfter);
        Layer layer;
        SessionApp *app = layer.App("victim", true);
        Variant extra;
        // One second of silence ends the connection, so the silent cases finish long before the 60
        // s bound below.
        extra["readTimeout"] = 1.0;
        ASSERT_TRUE(layer.Connect("rtmp://127.0.0.1:" + std::to_string(server.port) + "/live", "victim", extra));
        ASSERT_TRUE(layer.RunUntil([&] { return app->closed; }, 60));
        EXPECT_NE(app->closedWith.find(c.error), std::string::npos) << app->closedWith;
    }
}

namespace {
// What a scripted server says after the handshake, serialised by a connection end of the test's
// own: answers to connect (id 1) and to createStream (with stream 1), then whatever `more` adds.
// The parameters of an answer or onStatus: no command object, then the info object.
Variant statusParams(const char *level, const char *code) {
    Variant info;
    info["level"] = level;
    info["code"] = code;
    Variant params;
    // An empty value takes place 0, so the info object lands at place 1, where SessionHandler
    // looks for its "code".
    params.PushToArray(Variant());
    params.PushToArray(info);
    return params;
}

// The script is written out before any request arrives, so `createStreamId` has to be the number
// the client will give its createStream call. The callers pass 2 for a SessionApp client and 4 for
// rtmp-tool.
std::vector<uint8_t> serverScript(uint32_t createStreamId, const std::function<void(BaseRTMPProtocol *)> &more) {
    std::vector<uint8_t> bytes(1 + 2 * 1536, 0);
    bytes[0] = 3;
    // This end writes no handshake of its own, so the handshake bytes are put in front by hand.
    // All messages go through this one end because a chunk header may depend on the chunks before
    // it.
    TestEnd server;
    Variant m = RTMPMessageFactory::GetInvoke(3, 0, 0, false, 1, "_result",
                                              statusParams("status", "NetConnection.Connect.Success"));
    server.protocol->SendMessage(m);
    Variant streamAnswer;
    streamAnswer.PushToArray(Variant());
    // The new stream's id, at place 1 of the answer. The status messages and media of the scripts
    // use stream 1 to match.
    streamAnswer.PushToArray(1.0);
    m = RTMPMessageFactory::GetInvoke(3, 0, 0, false, createStreamId, "_result", streamAnswer);
    server.protocol->SendMessage(m);
    more(server.protocol);
    std::vector<uint8_t> tail = server.TakeOutput();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Sent on stream 1 with request id 0, since a status answers no numbered call.
void onStatus(BaseRTMPProtocol *server, const char *level, const char *code) {
    Variant m = RTMPMessageFactory::GetInvoke(5, 1, 0, false, 0, "onStatus", statusParams(level, code));
    server->SendMessage(m);
}
} // namespace

// Neither server says goodbye: one stops reading while we publish, one falls silent after the
// first media of a play. Both connections end with a reason, bounded by the connection's own
// settings (made small here), not by the test's clock.
TEST(HostileServer, ServersThatStopMidStreamEndTheConnectionWithAReason) {
    {
        SCOPED_TRACE("stops reading while we publish");
        HostileServer server(serverScript(2, [](BaseRTMPProtocol *s) { onStatus(s, "status", "NetStream.Publish.Start"); }),
                             false);
        Layer layer;
        SessionApp *app = layer.App("publisher", true);
        Variant extra;
        // Bounds the queue by media time: at 50 ms a frame, about 20 waiting frames make one
        // second.
        extra["maxQueueSeconds"] = 1.0;
        extra["readTimeout"] = 600.0; // only the queue may end it
        ASSERT_TRUE(layer.Connect("rtmp://127.0.0.1:" + std::to_string(server.port) + "/live", "publisher", extra));
        ASSERT_TRUE(layer.RunUntil([&] { return app->publisher || app->closed; }, 60)) << app->closedWith;
        ASSERT_FALSE(app->closed) << app->closedWith;
        // 20 frames a second of media, as fast as the loop takes them; the socket fills, then the queue.
        std::vector<uint8_t> frame(20000, 0x42);
        // Copied out on every round, because `app->protocol` becomes null when the connection
        // closes and the count could not be read afterwards.
        uint64_t dropped = 0;
        // The cap only keeps the test from looping forever if the connection never closes.
        for (uint32_t i = 0; !app->closed && i < 1000000; ++i) {
            // Every 20th frame is a key frame (0x17) and the others are inter frames (0x27), so at
            // 50 ms a frame there is one key frame per second of media.
            frame[0] = i % 20 == 0 ? 0x17 : 0x27;
            frame[1] = 1;
            if (app->publisher)
                app->publisher->FeedData(frame.data(), uint32_t(frame.size()), 0, uint32_t(frame.size()), i * 50.0,
                                         i * 50.0, false);
            if (app->protocol)
                dropped = app->protocol->GetDroppedVideoFrames();
            // A pulse of 0 does not wait, so media time runs much faster than the clock and the
            // queue fills quickly.
            layer.Pump(0);
        }
        ASSERT_TRUE(app->closed);
        EXPECT_NE(app->closedWith.find("the server stopped reading"), std::string::npos) << app->closedWith;
        // Video frames must have been dropped before the connection was given up.
        EXPECT_GT(dropped, 0u);
    }
    {
        SCOPED_TRACE("silent after the first media");
        const std::vector<uint8_t> sound = {0xAF, 0x01, 0x21, 0x10};
        HostileServer server(serverScript(2, [&](BaseRTMPProtocol *s) {
                                 onStatus(s, "status", "NetStream.Play.Start");
                                 s->SendRawMessage(4, RM_HEADER_MESSAGETYPE_AUDIODATA, 1, 0, sound.data(), 4);
                             }),
                             false);
        Layer layer;
        SessionApp *app = layer.App("player", false);
        Variant extra;
        extra["readTimeout"] = 0.5;
        ASSERT_TRUE(layer.Connect("rtmp://127.0.0.1:" + std::to_string(server.port) + "/live", "player", extra));
        ASSERT_TRUE(layer.RunUntil([&] { return app->closed; }, 60));
        // Exactly the one scripted body was played, so the time-out struck after media had begun,
        // not during setup.
        EXPECT_EQ(app->played.size(), 1u);
        EXPECT_NE(app->closedWith.find("the server sent nothing for 0.5 s"), std::string::npos) << app->closedWith;
    }
}

// rtmp-tool fails, saying why, when a play records nothing or the server refuses a publish.
TEST(HostileServer, ToolFailsWhenAPlayRecordsNothingOrAPublishIsRefused) {
    const std::string out = MakeTempFolder() + "/out.flv";
    struct Case {
        const char *name;
        std::vector<std::string> args; // before the URL (publish) or around it (play)
        bool publish;
        std::vector<uint8_t> script;
        bool closeAfter;
        const char *error;
    } cases[] = {
        {"play ends before any media", {}, false,
         serverScript(2, [](BaseRTMPProtocol *s) { onStatus(s, "status", "NetStream.Play.Start"); }), true,
         "no audio or video received before the stream ended"},
        {"play runs out of time with no media", {"--seconds", "0.5"}, false,
         serverScript(2, [](BaseRTMPProtocol *s) { onStatus(s, "status", "NetStream.Play.Start"); }), false,
         "no audio or video received in 0.5 s"},
        {"play stopped with no media", {}, false, serverScript(2, [](BaseRTMPProtocol *s) {
             onStatus(s, "status", "NetStream.Play.Start");
             // The server keeps the connection open after this, so the tool has to end on the
             // status itself and not on a close.
             onStatus(s, "status", "NetStream.Play.Stop");
         }),
         false, "the stream ended with no audio or video"},
        {"publish refused by status", {}, true,
         serverScript(4, [](BaseRTMPProtocol *s) { onStatus(s, "error", "NetStream.Publish.BadName"); }), false,
         "NetStream.Publish.BadName"},
        {"publish answered with an error", {}, true, serverScript(4, [](BaseRTMPProtocol *s) {
             // Request id 5 is the tool's publish call, the one after its createStream with id 4.
             // This refusal comes as an error answer, where the case above uses a status message.
             Variant m = RTMPMessageFactory::GetInvoke(3, 0, 0, false, 5, "_error",
                                                       statusParams("error", "NetStream.Publish.Denied"));
             s->SendMessage(m);
         }),
         false, "publish refused: NetStream.Publish.Denied"},
        {"publish closed before it starts", {}, true, serverScript(4, [](BaseRTMPProtocol *) {}), true,
         "connection closed by the server"},
        {"publish never answered", {"--timeout", "0.5"}, true, serverScript(4, [](BaseRTMPProtocol *) {}), false,
         "the server did not answer publish within 0.5 s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, because one accepts a single connection.
        HostileServer server(c.script, c.closeAfter);
        std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port) + "/live/x";
        std::string command = std::string(SV_RTMP_TOOL) +
            (c.publish ? " publish '" + TestClip() + "' " + url : " play " + url + " '" + out + "'");
        // Options go after the positional arguments, for example play, the URL, the output file,
        // then --seconds 0.5.
        for (const std::string &a : c.args)
            command += " " + a;
        int status = -1;
        // `timeout` exits with 124 when it has to kill the tool, so a hang cannot pass for the
        // expected status 1.
        std::string err = RunCapture("timeout 120 " + command + " 2>&1 >/dev/null", &status);
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    std::filesystem::remove_all(std::filesystem::path(out).parent_path());
}

// A publish as fast as the file reads, to a server that accepts it and then reads nothing: the
// tool gives up once the socket has taken nothing for its write time-out, saying so.
TEST(HostileServer, ToolGivesUpOnAServerThatStopsReading) {
    const std::string folder = MakeTempFolder();
    const std::string noise = folder + "/noise.mp4";
    int status = -1;
    // Lossless noise: 10 MB, more than the socket buffers on both sides hold.
    RunCapture("ffmpeg -nostdin -v error -y -f lavfi -i 'nullsrc=s=480x360:r=20,geq=random(1)*255:128:128' -t 2 "
               "-c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p '" + noise + "' 2>&1",
               &status);
    // Without the noise file the tool would fail for another reason, so the test stops here if
    // ffmpeg could not make it.
    ASSERT_EQ(status, 0);
    HostileServer server(serverScript(4, [](BaseRTMPProtocol *s) { onStatus(s, "status", "NetStream.Publish.Start"); }),
                         false);
    const std::string err =
        RunCapture("timeout 120 " + std::string(SV_RTMP_TOOL) + " publish '" + noise + "' rtmp://127.0.0.1:" +
                       std::to_string(server.port) + "/live/x --fast --timeout 0.5 2>&1 >/dev/null",
                   &status);
    EXPECT_EQ(status, 1) << err;
    // The whole output is compared, so any further line or warning from the tool fails the test.
    EXPECT_EQ(err, "rtmp-tool: the server took no bytes for 0.5 s\n");
    std::filesystem::remove_all(folder);
}
