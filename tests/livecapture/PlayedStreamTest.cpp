// A stream ffmpeg publishes to nginx-rtmp, played by our client into a hub of the test's own: what
// the played stream's metadata says reaches the formats of its hub endpoints, and the pictures
// keep the times they were sent with.

#include "ClientTestSupport.h"
#include "HubTestSupport.h"
#include "LiveStubCaptureView.h"
#include "LiveVideoStreamStub.h"
#include "NginxServer.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <functional>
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
    // ffmpeg publishes `seconds` of a pattern at `fps` (without B-frames: the decoder gives every
    // picture back at once) and a tone in AAC at `audioBitRate` on /live/`name`, with the metadata
    // its FLV writer puts first.
    void publish(const std::string &name, int fps, int audioBitRate, int seconds = 30) {
        ffmpeg_ = Spawn({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                         "testsrc=size=160x120:rate=" + std::to_string(fps), "-f", "lavfi", "-i",
                         "sine=frequency=1000:sample_rate=44100", "-t", std::to_string(seconds), "-c:v", "libx264",
                         "-preset", "ultrafast", "-g", std::to_string(fps), "-c:a", "aac", "-b:a",
                         std::to_string(audioBitRate), "-f", "flv", nginx.Url("/live/" + name)});
        ASSERT_GT(ffmpeg_, 0);
    }
    // Our client plays /live/`name` into `hub`: its pictures under key 17 once their codec came.
    // `heard` sees each of the stream's events first (on the RTMP thread).
    using Heard = std::function<void(rtmp::NetStream *, const std::string &, Variant &)>;
    void play(const std::string &name, rtmp::StreamPacketHub &hub, Heard heard = {}) {
        connection_.hook = [this](rtmp::NetConnection *c, Variant &event) {
            if (eventCode(event) == "NetConnection.Connect.Success") player_.create(c);
        };
        player_.hook = [&hub, name, heard](rtmp::NetStream *stream, const std::string &n, Variant &event) {
            if (heard) heard(stream, n, event);
            if (n == "onStreamCreate") stream->play(name, Variant("live"), false);
            if (n == "onCodecData" && bool(event["isvideo"]) && stream->videoStub())
                hub.attachInStub(17, stream->videoStub());
        };
        ASSERT_TRUE(run_.started);
        ASSERT_TRUE(connection_.connect(nginx.Url("/live")));
    }
    ConnectionRecorder connection_;
    StreamRecorder player_;
    ClientRun run_;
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
    play("meta", hub, [&](rtmp::NetStream *stream, const std::string &n, Variant &) {
        rtmp::StreamParam p;
        if (n == "onCodecData" && stream->audioStub()) {
            stream->audioStub()->param(p);
            audioRate = p.bitRate;
        }
        if (n == "onCodecData" && stream->videoStub()) {
            stream->videoStub()->param(p);
            videoRate = p.frameRate;
        }
    });
    ASSERT_TRUE(player_.wait("onCodecData", "", 2, 60));
    EXPECT_TRUE(player_.count("onMetaData") >= 1);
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
    hub.unattachInStub(player_.stream->videoStub());
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - times[i - 1], 40, 1.0) << i;
    }
}

}  // namespace

namespace {

// The listener's display without an audio clock draws each picture it pulls: every picture of a
// short stream arrives and is drawn, none lost between the server and the screen.
TEST_F(PlayedStream, EveryPictureOfAShortStreamIsDrawn) {
    rtmp::StreamPacketHub hub;
    LiveStubCaptureView view(QRectF(0, 0, 160, 120), &hub);
    view.setMode(1, QVariantMap{{"framerate", 20}, {"width", 160}, {"height", 120}});
    ASSERT_EQ(view.startCapture(), 1);
    // The player first: nginx holds it until the stream is published, so it sees the first picture.
    play("count", hub);
    ASSERT_TRUE(player_.wait("onStatus", "NetStream.Play.Start", 1, 30));
    publish("count", 20, 64000, 3);
    ASSERT_EQ(WaitChild(ffmpeg_, 60), 0);
    ffmpeg_ = 0;
    // 60 pictures sent: each arrives and each is drawn.
    EXPECT_TRUE(sv::test::waitUntil([&] { return view.picturesShown() >= 60; }, 30)) << view.picturesShown();
    view.stopCapture();
    EXPECT_EQ(view.stubOut()->picturesArrived(), 60u);
    EXPECT_EQ(view.picturesShown(), 60u);
    hub.unattachInStub(player_.stream->videoStub());
}

}  // namespace
