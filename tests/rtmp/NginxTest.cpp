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

class NginxRtmp : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!nginx.Start(error))
            GTEST_SKIP() << error;
    }
    NginxServer nginx;
};

// A 5 s test clip: AAC 24000 Hz stereo and H.264 480x360 with 1 s key frames.
const std::string &TestClip() {
    static std::string path;
    if (path.empty()) {
        std::string dir = MakeTempFolder();
        path = dir + "/clip.mp4";
        int status = -1;
        RunCapture("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=24000 -f lavfi -i "
                   "testsrc=size=480x360:rate=20 -t 5 -ac 2 -c:a aac -c:v libx264 -g 20 -pix_fmt yuv420p '" +
                       path + "' 2>&1",
                   &status);
        EXPECT_EQ(status, 0);
    }
    return path;
}

} // namespace

TEST_F(NginxRtmp, PublishesAndPlaysThroughBothHandshakes) {
    for (const char *handshake : {"digest", "plain"}) {
        SCOPED_TRACE(handshake);
        Layer layer;
        SessionApp *publisher = layer.App("publisher", true);
        SessionApp *player = layer.App("player", false);
        Variant extra;
        extra["handshake"] = handshake;
        ASSERT_TRUE(layer.Connect(nginx.Url("/live"), "publisher", extra));
        ASSERT_TRUE(layer.Connect(nginx.Url("/live"), "player", extra));
        ASSERT_TRUE(layer.RunUntil([&] {
            return (publisher->publisher && contains(player->codes, "NetStream.Play.Start")) || publisher->closed ||
                   player->closed;
        })) << publisher->closedWith << player->closedWith;
        EXPECT_EQ(publisher->codes.front(), "NetConnection.Connect.Success");
        // Audio frames in; the player gets the sequence header the publisher made, then the frames.
        for (int i = 0; i < 20; ++i) {
            const uint8_t frame[] = {0xAF, 0x01, 0x21, uint8_t(i), 0x10, 0x04};
            ASSERT_TRUE(publisher->publisher->FeedData(frame, sizeof frame, 0, sizeof frame, i * 42.0, i * 42.0, true));
        }
        ASSERT_TRUE(layer.RunUntil([&] { return player->played.size() >= 10 || player->closed; }))
            << player->closedWith;
        EXPECT_EQ(player->playedRate, 24000u);
        EXPECT_EQ(player->played[0], (std::vector<uint8_t>{0xAF, 0x00, 0x13, 0x10}));
    }
}

TEST_F(NginxRtmp, ToolPublishesAFileThatFfprobeReadsBack) {
    std::string url = nginx.Url("/live/tool");
    pid_t tool = Spawn({SV_RTMP_TOOL, "publish", TestClip(), url});
    ASSERT_GT(tool, 0);
    int status = -1;
    std::string probe = RunCapture("timeout 60 ffprobe -v error -rw_timeout 30000000 -show_entries "
                                   "stream=codec_name,sample_rate,channels,width,height -of compact '" + url + "'",
                                   &status);
    EXPECT_EQ(WaitChild(tool, 60), 0);
    EXPECT_EQ(status, 0) << probe;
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
    ASSERT_EQ(poll(&pfd, 1, 30000), 1);
    char line[64] = {};
    ASSERT_GT(read(toolOut, line, sizeof line - 1), 0);
    EXPECT_STREQ(line, "playing\n");
    int status = -1;
    RunCapture("ffmpeg -nostdin -v error -re -i '" + TestClip() + "' -c copy -f flv '" + url + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(WaitChild(tool, 60), 0);
    close(toolOut);
    std::string probe = RunCapture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + out + "'");
    EXPECT_NEAR(std::atof(probe.c_str()), 5.0, 0.5) << probe;
    RunCapture("ffmpeg -nostdin -v error -i '" + out + "' -f null - 2>&1", &status);
    EXPECT_EQ(status, 0);
    std::filesystem::remove_all(std::filesystem::path(out).parent_path());
}

TEST(RtmpTool, FailsWithOneLineAndAStatus) {
    uint16_t closedPort = FreeLoopbackPort();
    int status = -1;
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
    EXPECT_EQ(status, 2);
}

namespace {
// A one-connection server on a loopback port that plays a script: it reads the client's C0C1,
// then writes `reply` and either closes or stays silent until told to stop.
class HostileServer {
public:
    HostileServer(std::vector<uint8_t> reply, bool closeAfter) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(_fd, 1);
        socklen_t len = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        _thread = std::thread([this, reply, closeAfter] {
            pollfd p{_fd, POLLIN, 0};
            while (!_stop && poll(&p, 1, 50) == 0) {
            }
            if (_stop)
                return;
            int c = ::accept(_fd, nullptr, nullptr);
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
            while (!closeAfter && !_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::close(c);
        });
    }
    ~HostileServer() {
        _stop = true;
        _thread.join();
        ::close(_fd);
    }
    uint16_t port = 0;

private:
    int _fd;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};
} // namespace

TEST(HostileServer, EveryBadServerEndsTheConnectionWithAReason) {
    std::vector<uint8_t> s0s1s2(1 + 2 * 1536, 0);
    s0s1s2[0] = 3;
    std::vector<uint8_t> midMessage = s0s1s2;
    // A 300-byte command of which only 100 bytes come.
    std::vector<uint8_t> chunk = {0x03, 0, 0, 0, 0, 1, 0x2C, 20, 0, 0, 0, 0, 0x02, 0, 7, 'c', 'o', 'n', 'n'};
    midMessage.insert(midMessage.end(), chunk.begin(), chunk.end());
    std::vector<uint8_t> badVersion = s0s1s2;
    badVersion[0] = 6;
    struct Case {
        const char *name;
        std::vector<uint8_t> reply;
        bool closeAfter;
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
        HostileServer server(c.reply, c.closeAfter);
        Layer layer;
        SessionApp *app = layer.App("victim", true);
        Variant extra;
        extra["readTimeout"] = 1.0;
        ASSERT_TRUE(layer.Connect("rtmp://127.0.0.1:" + std::to_string(server.port) + "/live", "victim", extra));
        ASSERT_TRUE(layer.RunUntil([&] { return app->closed; }, 60));
        EXPECT_NE(app->closedWith.find(c.error), std::string::npos) << app->closedWith;
    }
}
