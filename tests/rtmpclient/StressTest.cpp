// Threads meeting in the client (run under ThreadSanitizer): producers pushing into a published
// pair from their own threads, a player pulled on another, and connections opened and closed from
// the test thread and from callbacks, all against nginx-rtmp, ending with a shut-down while the
// producers still push.
#include "ClientTestSupport.h"
#include "HubTestSupport.h"
#include "NginxServer.h"
#include "RTMPClientManager.h"
#include "StreamPacketHub.h"
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <list>
#include <thread>

using namespace app_rtmpclient;
using namespace clienttest;

namespace {

StreamParam aacFormat() { return hubtest::aacParam(24000, 2); }
StreamParam h264Format() { return hubtest::videoParam(kTypeH264, 320, 240, 25); }

// Pushes coded packets of one kind under `key` (the pair passes them on unconverted): a header,
// then frames, until told to stop.
void pushLoop(int key, bool audio, std::atomic<bool> &stop, std::atomic<int> &pushed) {
    hubtest::StubPtr producer = hubtest::stub(audio ? aacFormat() : h264Format());
    StreamPacketHub::getInstance()->attachInStub(key, producer.get());
    std::vector<uint8_t> header = audio ? std::vector<uint8_t>{0x13, 0x10}
                                        : std::vector<uint8_t>{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xDA,
                                                               0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    for (int i = 0; !stop; ++i) {
        bool isHeader = i % 200 == 0;
        std::unique_ptr<StreamAVPacket> p(hubtest::makePacket(audio ? kTypeAAC : kTypeH264,
                                                              isHeader ? int32_t(header.size()) : 700, i * 20.0));
        if (isHeader)
            p->data()->write(0, header.data(), int32_t(header.size()));
        else if (!audio)
            p->data()->data(0)[3] = 1;
        p->setHeader(isHeader);
        p->setKeyFrame(isHeader || i % 50 == 1);
        producer->push(p.get());
        ++pushed;
        if (i % 10 == 0) // a source's pace, roughly: the bound on queued media is tested elsewhere
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StreamPacketHub::getInstance()->unattachInStub(producer.get());
}

}  // namespace

TEST(ClientStress, PushesPullsPostsAndCallbacksMeetSafely) {
    NginxServer nginx;
    std::string error;
    if (!nginx.Start(error))
        GTEST_SKIP() << error;
    ConnectionRecorder publisherConnection;
    StreamRecorder publisher;
    std::list<ConnectionRecorder> churn(4);
    publisherConnection.hook = [&](NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success")
            publisher.create(c);
    };
    publisher.hook = [](NetStream *stream, const std::string &name, Variant &event) {
        if (name == "onStreamCreate" && bool(event["success"]))
            stream->publish("stress", "live", false);
        if (name == "onStatus" && eventCode(event) == "NetStream.Publish.Start") {
            stream->setStreamParam(aacFormat());
            stream->setStreamParam(h264Format());
            StreamPacketHub::getInstance()->attachOutStub(0, stream->audioStub());
            StreamPacketHub::getInstance()->attachOutStub(16, stream->videoStub());
        }
    };
    // Each churning connection plays the stream, then closes itself from its callback when a
    // codec arrives, and the test connects it again.
    std::atomic<int> codecs{0};
    std::list<StreamRecorder> players(churn.size());
    auto player = players.begin();
    for (ConnectionRecorder &c : churn) {
        StreamRecorder *p = &*player++;
        c.hook = [p](NetConnection *connection, Variant &event) {
            if (eventCode(event) == "NetConnection.Connect.Success") {
                p->stream.reset();
                p->create(connection);
            }
        };
        p->hook = [&codecs](NetStream *stream, const std::string &name, Variant &event) {
            if (name == "onStreamCreate" && bool(event["success"]))
                stream->play("stress", Variant("live"), false);
            if (name == "onCodecData") {
                ++codecs;
                if (stream->audioStub())
                    StreamPacketHub::getInstance()->attachInStub(1, stream->audioStub());
                stream->connection()->close(false);
            }
        };
    }
    std::atomic<bool> stop{false}, stopPull{false};
    std::atomic<int> pushedAudio{0}, pushedVideo{0}, pulled{0};
    hubtest::StubPtr sound = hubtest::stub(aacFormat(), true);
    StreamPacketHub::getInstance()->attachOutStub(1, sound.get());
    {
        ClientRun run;
        ASSERT_TRUE(run.started);
        std::thread audio(pushLoop, 0, true, std::ref(stop), std::ref(pushedAudio));
        std::thread video(pushLoop, 16, false, std::ref(stop), std::ref(pushedVideo));
        std::thread puller([&] {
            while (!stopPull) {
                StreamAVPacket p;
                if (sound->pull(&p))
                    ++pulled;
                else
                    std::this_thread::yield();
            }
        });
        ASSERT_TRUE(publisherConnection.connect(liveUrl(nginx.Port())));
        ASSERT_TRUE(publisher.wait("onStatus", "NetStream.Publish.Start"));
        for (int round = 0; round < 3; ++round) {
            int before = codecs;
            for (ConnectionRecorder &c : churn)
                ASSERT_TRUE(sv::test::waitUntil([&] { return c.connect(liveUrl(nginx.Port())); }));
            ASSERT_TRUE(sv::test::waitUntil([&] { return codecs >= before + int(churn.size()); }, 60));
            for (ConnectionRecorder &c : churn)
                ASSERT_TRUE(sv::test::waitUntil([&] { return !NetConnection::isRegistered(&c.connection); }));
        }
        // The client stops while the producers still push into the published pair.
        RTMPClientManager::ShutDown();
        stop = true;
        audio.join();
        video.join();
        stopPull = true;
        puller.join();
    }
    StreamPacketHub::getInstance()->unattachOutStub(sound.get());
    EXPECT_GT(pushedAudio.load(), 0);
    EXPECT_GT(pushedVideo.load(), 0);
    EXPECT_EQ(publisher.count("onStatus", "closed"), 1);
}
