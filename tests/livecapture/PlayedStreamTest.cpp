// A stream ffmpeg publishes to nginx-rtmp, played by our client into a hub of the test's own: what
// the played stream's metadata says reaches the formats of its hub endpoints, and the pictures
// keep the times they were sent with.

#include "ClientTestSupport.h"
#include "HubTestSupport.h"
#include "NginxServer.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <set>

namespace rtmp = app_rtmpclient;
using namespace clienttest;

namespace {

class PlayedStream : public WithNginx {
protected:
    void TearDown() override {
        if (ffmpeg_ > 0) {
            ::kill(ffmpeg_, SIGTERM);
            WaitChild(ffmpeg_, 10);
        }
    }
    // ffmpeg publishes a pattern at `fps` and a tone in AAC at `audioBitRate` on /live/`name`,
    // with the metadata its FLV writer puts first.
    void publish(const std::string &name, int fps, int audioBitRate) {
        ffmpeg_ = Spawn({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                         "testsrc=size=160x120:rate=" + std::to_string(fps), "-f", "lavfi", "-i",
                         "sine=frequency=1000:sample_rate=44100", "-t", "30", "-c:v", "libx264", "-preset",
                         "ultrafast", "-g", std::to_string(fps), "-c:a", "aac", "-b:a", std::to_string(audioBitRate),
                         "-f", "flv", nginx.Url("/live/" + name)});
        ASSERT_GT(ffmpeg_, 0);
    }
    pid_t ffmpeg_ = 0;
};

TEST_F(PlayedStream, TheMetadataGivesThePictureRateAndTheSoundsBitRateAndPictureTimesStayExact) {
    publish("meta", 25, 96000);
    rtmp::StreamPacketHub hub;
    // The display's end: YUV 4:2:0 at the room's 20 frames a second, pulled as the view does.
    rtmp::StreamParam shown;
    shown.type = rtmp::kTypeYUV420P;
    shown.width = 160;
    shown.height = 120;
    shown.frameRate = 20;
    auto display = hubtest::stub(shown, true);
    ASSERT_TRUE(hub.attachOutStub(17, display.get()));

    std::atomic<int> audioRate{-1}, videoRate{-1};
    ConnectionRecorder connection;
    StreamRecorder player;
    connection.hook = [&](rtmp::NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success") player.create(c);
    };
    player.hook = [&](rtmp::NetStream *stream, const std::string &n, Variant &event) {
        if (n == "onStreamCreate") stream->play("meta", Variant("live"), false);
        if (n != "onCodecData") return;
        rtmp::StreamParam p;
        if (bool(event["isaudio"]) && stream->audioStub()) {
            stream->audioStub()->param(p);
            audioRate = p.bitRate;
        }
        if (bool(event["isvideo"]) && stream->videoStub()) {
            stream->videoStub()->param(p);
            videoRate = p.frameRate;
            hub.attachInStub(17, stream->videoStub());
        }
    };
    ClientRun run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(connection.connect(nginx.Url("/live")));
    ASSERT_TRUE(player.wait("onCodecData", "", 2, 60));
    EXPECT_TRUE(player.count("onMetaData") >= 1);
    EXPECT_EQ(videoRate.load(), 25);
    // FLV metadata counts kilobits: ffmpeg writes 96000 bit/s as 93.75, which nginx passes on whole.
    EXPECT_NEAR(audioRate.load(), 96000, 4000);

    // Two seconds of pictures as they come out of the decoder: 40 ms apart, as sent, where a
    // period of 50 ms would put some on the same time and shift the others.
    std::vector<double> times;
    rtmp::StreamAVPacket picture(rtmp::kTypeYUV420P);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        picture.reset();
        if (display->pull(&picture) && picture.data()) times.push_back(picture.pts());
        return times.size() >= 50;
    }, 60));
    hub.unattachInStub(player.stream->videoStub());
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - times[i - 1], 40, 1.0) << i;
    }
}

}  // namespace
