// A stream closed on a standing nginx-rtmp connection and made again on it: the live room turns a
// turn's pictures off and on this way, for the singer (publish) and for a listener (play).
#include "ClientTestSupport.h"
#include "RTMPClientManager.h"

#include <csignal>

#include <gtest/gtest.h>

using app_rtmpclient::NetConnection;
using app_rtmpclient::NetStream;
using namespace clienttest;

namespace {

using NginxAgain = WithNginx;

}  // namespace

TEST_F(NginxAgain, AClosedStreamIsMadeAgainOnItsConnection) {
    // A player's close crosses the media nginx is sending it, a publisher's close is answered
    // with "NetStream.Unpublish.Success" on the closed stream: neither ends the connection.
    struct Case {
        const char *name;
        bool publish;
        const char *event, *code;   // what shows the stream runs
    } cases[] = {{"publish", true, "onStatus", "NetStream.Publish.Start"}, {"play", false, "onCodecData", ""}};
    const pid_t ffmpeg = Spawn({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                                "sine=frequency=1000:sample_rate=44100", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=20",
                                "-t", "60", "-ac", "2", "-c:a", "aac", "-c:v", "libx264", "-preset", "ultrafast", "-g", "20",
                                "-f", "flv", nginx.Url("/live/played")});
    ASSERT_GT(ffmpeg, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            WaitChild(pid, 30);
        }
    } stop{ffmpeg};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionRecorder connection;
        StreamRecorder stream;
        connection.hook = [&](NetConnection *nc, Variant &event) {
            if (eventCode(event) == "NetConnection.Connect.Success")
                stream.create(nc);
        };
        const bool publish = c.publish;
        stream.hook = [publish](NetStream *s, const std::string &name, Variant &event) {
            if (name != "onStreamCreate" || !bool(event["success"]))
                return;
            if (publish)
                s->publish("again", "live", false);
            else
                s->play("played", Variant("live"), false);
        };
        ClientRun run;
        ASSERT_TRUE(run.started);
        LogCapture log;
        ASSERT_TRUE(connection.connect(liveUrl(nginx.Port())));
        // A play hears two codec headers each time: audio and video.
        const int perRound = c.publish ? 1 : 2;
        ASSERT_TRUE(stream.wait(c.event, c.code, perRound, 60));
        // Made again once the close was done, then with the attach posted right behind the close.
        for (int round = 2; round <= 3; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(stream.stream->close(false));
            if (round == 2) {
                ASSERT_TRUE(stream.wait("onStatus", "closed", round - 1));
                EXPECT_EQ(stream.stream->connection(), nullptr);
            }
            ASSERT_TRUE(stream.stream->attach(&connection.connection, false));
            ASSERT_TRUE(stream.wait("onStreamCreate", "", round));
            ASSERT_TRUE(stream.wait(c.event, c.code, perRound * round, 60));
            for (const auto &[name, event] : stream.events()) {
                if (name == "onStreamCreate") {
                    EXPECT_TRUE(bool(event["success"]));
                }
            }
            EXPECT_EQ(connection.connection.getStream(uint32_t(stream.stream->streamId())), stream.stream.get());
        }
        // The connection stood throughout.
        EXPECT_EQ(connection.countKey("islive"), 0);
        EXPECT_FALSE(log.contains("Stream slot"));
    }
}
