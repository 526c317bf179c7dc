// The whole road through nginx-rtmp: PCM and NV12 pushed into the hub leave as AAC and H.264 that
// ffprobe reads back from the server; a stream ffmpeg publishes comes back out of the hub as the
// tone and the test pattern it carried.
#include "ClientTestSupport.h"
#include "HubTestSupport.h"
#include "NginxServer.h"
#include "RTMPClientManager.h"
#include "StreamPacketHub.h"
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <csignal>
#include <thread>

using namespace app_rtmpclient;
using namespace clienttest;

namespace {

using Road = WithNginx;

// A producer stub of a given raw format, pushing on the test's own thread.
struct Producer {
    Producer(int key, const StreamParam &param) : stub(hubtest::stub(param)), key(key) {
        StreamPacketHub::getInstance()->attachInStub(key, stub.get());
    }
    ~Producer() { StreamPacketHub::getInstance()->unattachInStub(stub.get()); }
    hubtest::StubPtr stub;
    int key;
};

}  // namespace

TEST_F(Road, PublishedPcmAndNv12ReachTheServerAsAacAndH264) {
    ConnectionRecorder connection;
    StreamRecorder publisher;
    std::atomic<StreamStub *> videoConsumer{nullptr};
    connection.hook = [&](NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success")
            publisher.create(c);
    };
    publisher.hook = [&](NetStream *stream, const std::string &name, Variant &event) {
        if (name == "onStreamCreate" && bool(event["success"]))
            stream->publish("road", "live", false);
        if (name == "onStatus" && eventCode(event) == "NetStream.Publish.Start") {
            // As the live room does: the formats of the published pair, then the consumers.
            stream->setStreamParam(hubtest::aacParam(24000, 2));
            StreamParam video = hubtest::videoParam(kTypeH264, 320, 240, 20, 300000);
            stream->setStreamParam(video);
            StreamPacketHub::getInstance()->attachOutStub(0, stream->audioStub());
            StreamPacketHub::getInstance()->attachOutStub(16, stream->videoStub());
            videoConsumer = stream->videoStub();
        }
    };
    Producer audio(0, hubtest::pcmParam(44100, 2));
    Producer video(16, hubtest::videoParam(kTypeNV12, 480, 360, 20));
    ClientRun run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(connection.connect(liveUrl(nginx.Port())));
    ASSERT_TRUE(publisher.wait("onStatus", "NetStream.Publish.Start"));

    std::atomic<bool> probed{false};
    std::string probe;
    std::thread prober([&] {
        // A slow machine (ThreadSanitizer) encodes the first pictures late: ffprobe listens for
        // 15 s of the stream before it settles on the streams it found. On a machine with every
        // core busy ffprobe itself may take a minute to load: its bounds only catch a hang.
        // Starved of time there, the encoders may not have given nginx a picture or a sound within
        // those 15 s: further listens then hear the stream that has gone on meanwhile, until
        // both have been heard.
        const auto heardBoth = [&probe] {
            return probe.find("codec_name=h264") != std::string::npos && probe.find("codec_name=aac") != std::string::npos;
        };
        for (int listen = 0; listen < 4 && !heardBoth(); ++listen)
            probe = RunCapture("timeout 300 ffprobe -v error -rw_timeout 120000000 -analyzeduration 15000000 "
                               "-probesize 100000000 -show_entries "
                               "stream=codec_name,sample_rate,channels,width,height -of compact '" +
                               nginx.Url("/live/road") + "' 2>&1");
        probed = true;
    });
    // A camera and a microphone: media paced as it would come, until ffprobe has seen enough.
    // nginx starts a new player's video at a key frame, and the encoder makes one only at its
    // start: attaching the consumer again each second builds a fresh encoder, header and key frame.
    auto start = std::chrono::steady_clock::now();
    int64_t samples = 0;
    int frames = 0;
    while (!probed && std::chrono::steady_clock::now() - start < sv::test::waitDuration(300)) {
        double now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        while (samples * 1000.0 / 44100 <= now) {
            std::vector<int16_t> pcm = hubtest::tone(1024, 44100, 440, samples);
            std::unique_ptr<StreamAVPacket> p(hubtest::makePacket(kTypePCM, int32_t(pcm.size() * 2), samples * 1000.0 / 44100));
            p->data()->write(0, pcm.data(), int32_t(pcm.size() * 2));
            audio.stub->push(p.get());
            samples += 1024;
        }
        while (frames * 50.0 <= now) {
            std::vector<uint8_t> picture = hubtest::nv12Picture(480, 360, frames);
            std::unique_ptr<StreamAVPacket> p(hubtest::makePacket(kTypeNV12, int32_t(picture.size()), frames * 50.0));
            p->data()->write(0, picture.data(), int32_t(picture.size()));
            video.stub->push(p.get());
            if (++frames % 20 == 0)
                StreamPacketHub::getInstance()->attachOutStub(16, videoConsumer.load());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    prober.join();
    EXPECT_NE(probe.find("codec_name=aac|sample_rate=24000|channels=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_name=h264|width=320|height=240"), std::string::npos) << probe;
    EXPECT_EQ(publisher.count("onStatus", "closed"), 0);
}

TEST_F(Road, APlayedStreamComesOutOfTheHubAsToneAndPattern) {
    std::string url = nginx.Url("/live/tone");
    pid_t ffmpeg = Spawn({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                          "sine=frequency=1000:sample_rate=44100", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=20",
                          "-t", "60", "-ac", "2", "-c:a", "aac", "-c:v", "libx264", "-preset", "ultrafast", "-g", "20",
                          "-f", "flv", url});
    ASSERT_GT(ffmpeg, 0);
    ConnectionRecorder connection;
    StreamRecorder player;
    connection.hook = [&](NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success")
            player.create(c);
    };
    player.hook = [](NetStream *stream, const std::string &name, Variant &event) {
        if (name == "onStreamCreate" && bool(event["success"]))
            stream->play("tone", Variant("live"), false);
        if (name == "onCodecData") {
            // As the live room does: the played stream's stubs become the producers of 1 and 17.
            if (stream->audioStub())
                StreamPacketHub::getInstance()->attachInStub(1, stream->audioStub());
            if (stream->videoStub())
                StreamPacketHub::getInstance()->attachInStub(17, stream->videoStub());
        }
    };
    hubtest::StubPtr sound = hubtest::stub(hubtest::pcmParam(44100, 2), true);
    hubtest::StubPtr picture = hubtest::stub(hubtest::videoParam(kTypeYUV420P, 320, 240, 20), true);
    StreamPacketHub::getInstance()->attachOutStub(1, sound.get());
    StreamPacketHub::getInstance()->attachOutStub(17, picture.get());
    {
        ClientRun run;
        ASSERT_TRUE(run.started);
        // nginx holds a play of a stream not yet published until ffmpeg publishes it.
        ASSERT_TRUE(connection.connect(liveUrl(nginx.Port())));
        ASSERT_TRUE(player.wait("onCodecData", "", 2, 60));

        std::vector<int16_t> pcm;
        std::vector<uint8_t> frame;
        ASSERT_TRUE(sv::test::waitUntil([&] {
            StreamAVPacket p;
            while (sound->pull(&p)) {
                int32_t size = 0;
                const uint8_t *bytes = p.data() ? p.data()->data(0, &size) : nullptr;
                if (bytes && size > 0)
                    pcm.insert(pcm.end(), reinterpret_cast<const int16_t *>(bytes),
                               reinterpret_cast<const int16_t *>(bytes) + size / 2);
            }
            StreamAVPacket v;
            if (frame.empty() && picture->pull(&v)) {
                int32_t size = 0;
                const uint8_t *bytes = v.data() ? v.data()->data(0, &size) : nullptr;
                if (bytes && size >= 320 * 240)
                    frame.assign(bytes, bytes + 320 * 240);
            }
            return pcm.size() >= 2 * 44100 && !frame.empty();
        }, 60));
        // The tone: 1000 Hz counted by rising zero crossings of the left channel over the last second.
        int crossings = 0;
        size_t first = pcm.size() / 2 - 44100;
        for (size_t i = first + 1; i < pcm.size() / 2; ++i)
            if (pcm[2 * (i - 1)] < 0 && pcm[2 * i] >= 0)
                ++crossings;
        EXPECT_NEAR(crossings, 1000, 20);
        // The pattern: testsrc's bars and gradients give a picture of many distinct levels.
        std::vector<int> seen(256, 0);
        for (uint8_t y : frame)
            seen[y] = 1;
        EXPECT_GT(std::count(seen.begin(), seen.end(), 1), 64);
    }
    StreamPacketHub::getInstance()->unattachOutStub(sound.get());
    StreamPacketHub::getInstance()->unattachOutStub(picture.get());
    ::kill(ffmpeg, SIGTERM);
    WaitChild(ffmpeg, 30);
}
