// Peers that speak RTMP loosely or not at all: commands without transaction ids or with broken
// values, media on the connection's own stream, too many partly sent messages, and a server that
// stops taking bytes while we publish; and the read time-out of a connection that waits.
#include "AMF0Serializer.h"
#include "BaseOutStream.h"
#include "IOBuffer.h"
#include "InNetRTMPStream.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "RtmpTestSession.h"
#include "TCPCarrier.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> amf(const std::vector<Variant> &values) {
    IOBuffer b;
    for (const Variant &v : values)
        AMF0Serializer::Write(b, v);
    return std::vector<uint8_t>(b.GetPointer(), b.GetPointer() + b.GetAvailableBytesCount());
}

std::vector<uint8_t> command(uint32_t streamId, const std::vector<uint8_t> &body) {
    return Fmt0(3, 0, uint32_t(body.size()), RM_HEADER_MESSAGETYPE_INVOKE, streamId) + body;
}

Variant status(const char *code) {
    Variant info;
    info["level"] = "status";
    info["code"] = code;
    return info;
}

// Puts a tracked command in the connection's table, as a handler sending it would.
void pending(TestEnd &end, const char *name, uint32_t streamId) {
    Variant params;
    params.PushToArray(Variant());
    Variant call = RTMPMessageFactory::GetInvoke(3, streamId, 0, false, 0, name, params);
    ASSERT_TRUE(end.handler.SendRTMPMessage(end.protocol, call, true));
    end.TakeOutput();
}

} // namespace

TEST(Commands, LooseCommandsAreReadAndBrokenOnesEndOnlyWhatWaitsForThem) {
    const Variant null;
    std::vector<uint8_t> truncatedResult = amf({"_result", 2.0, null});
    truncatedResult.insert(truncatedResult.end(), {0x03, 0x00, 0x04, 'c', 'o'}); // an object cut short
    struct Case {
        const char *name;
        const char *pendingCommand; // tracked first (id 1, or 1 and 2 with createStream), on stream 1
        std::vector<uint8_t> bytes;
        const char *dispatched; // the command the handler sees, "" for none
        double id;
        const char *error; // "" when the connection lives on
    } cases[] = {
        // FFmpeg's server sends "onFCPublish" with a name alone.
        {"name without id", nullptr, command(0, amf({"onFCPublish"})), "onFCPublish", 0, ""},
        {"id of the wrong type", nullptr, command(0, amf({"onBWDone", "seven", null})), "onBWDone", 0, ""},
        {"fractional id", nullptr, command(0, amf({"onBWDone", 2.5, null})), "onBWDone", 0, ""},
        {"unknown notification", nullptr, command(0, amf({"onSomethingNew", 0.0, null, 1.0})), "onSomethingNew", 0, ""},
        {"no name", nullptr, command(0, amf({4.0, 1.0})), "", 0, ""},
        {"truncated, nobody waits", nullptr, command(0, {0x02, 0x00, 0x09, 'o', 'n'}), "", 0, ""},
        {"answer to an id never sent", "connect", command(0, amf({"_result", 99.0, null, status("x")})), "_result", 99,
         ""},
        {"onStatus without info, nothing pending", nullptr, command(1, amf({"onStatus", 0.0, null})), "", 0, ""},
        {"answer without id while connect waits", "connect", command(0, amf({"_result"})), "", 0,
         "malformed answer to connect: no transaction id"},
        {"awaited answer cut short", "createStream", command(0, truncatedResult), "", 0, "malformed answer to createStream"},
        {"onStatus without info answers a play", "play", command(1, amf({"onStatus", 0.0, null})), "", 0,
         "malformed answer to play: no info object"},
        {"onStatus for another stream's play", "play", command(2, amf({"onStatus", 0.0, null})), "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnd client;
        if (c.pendingCommand) {
            if (std::string(c.pendingCommand) == "createStream")
                pending(client, "connect", 0);
            pending(client, c.pendingCommand, 1);
        }
        bool ok = client.Receive(c.bytes);
        EXPECT_EQ(ok, !*c.error) << client.protocol->GetLastError();
        EXPECT_NE(client.protocol->GetLastError().find(c.error), std::string::npos) << client.protocol->GetLastError();
        std::vector<std::string> seen;
        for (const Variant &m : client.handler.messages)
            if (M_MESSAGETYPE(m) == RM_HEADER_MESSAGETYPE_INVOKE) {
                seen.push_back(M_INVOKE_FUNCTION(m));
                EXPECT_EQ(double(M_INVOKE_ID(m)), c.id);
            }
        EXPECT_EQ(seen, *c.dispatched ? std::vector<std::string>{c.dispatched} : std::vector<std::string>{});
    }
}

TEST(Commands, OnStatusAnswersPlayAndPublishAndAnswersGiveReasons) {
    TestEnd client;
    pending(client, "publish", 1);
    EXPECT_TRUE(client.protocol->AwaitingData());
    ASSERT_TRUE(client.Receive(command(1, amf({"onStatus", 0.0, Variant(), status("NetStream.Publish.Start")}))));
    EXPECT_FALSE(client.protocol->AwaitingData());

    // Refusals of connect and createStream close the connection saying what came back.
    TestEnd refused;
    pending(refused, "connect", 0);
    Variant info = status("NetConnection.Connect.Rejected");
    EXPECT_FALSE(refused.Receive(command(0, amf({"_error", 1.0, Variant(), info}))));
    EXPECT_NE(refused.protocol->GetLastError().find("connect refused: NetConnection.Connect.Rejected"),
              std::string::npos) << refused.protocol->GetLastError();
    for (const Variant &id : {Variant("1"), Variant(0.0), Variant(300.0)}) {
        TestEnd noStream;
        pending(noStream, "createStream", 0);
        EXPECT_FALSE(noStream.Receive(command(0, amf({"_result", 1.0, Variant(), id}))));
        EXPECT_NE(noStream.protocol->GetLastError().find("without a usable stream id"), std::string::npos)
            << noStream.protocol->GetLastError();
    }
}

TEST(Commands, RelayedMetadataReadsAsOnMetaData) {
    TestEnd client;
    Variant meta;
    meta["width"] = 480.0;
    std::vector<uint8_t> body = amf({"@setDataFrame", "onMetaData", meta});
    ASSERT_TRUE(client.Receive(Fmt0(4, 0, uint32_t(body.size()), RM_HEADER_MESSAGETYPE_NOTIFY, 0) + body));
    ASSERT_EQ(client.handler.messages.size(), 1u);
    const Variant &m = client.handler.messages[0];
    EXPECT_EQ(std::string(M_NOTIFY_PARAM(m, 0)), "onMetaData");
    EXPECT_EQ(double(M_NOTIFY_PARAM(m, 1)["width"]), 480.0);
}

TEST(Streams, MediaOnStreamZeroGoesToTheOnlyPlayingStream) {
    class Sink : public BaseOutStream {
    public:
        explicit Sink(BaseProtocol *p) : BaseOutStream(p, ST_OUT_LOCAL, "sink") {}
        bool FeedData(const uint8_t *, uint32_t, uint32_t, uint32_t, double, double, bool) override {
            ++frames;
            return true;
        }
        int frames = 0;
    };
    TestEnd client;
    BaseRTMPProtocol *p = client.protocol;
    auto *sink = new Sink(p);
    ASSERT_NE(PlayInto(p, 1, sink), nullptr);
    std::vector<uint8_t> sound = {0xAF, 0x01, 0x21};
    ASSERT_TRUE(client.Receive(Fmt0(4, 0, 3, 8, 0) + sound));
    EXPECT_EQ(sink->frames, 1);
    EXPECT_TRUE(client.handler.media.empty());
    // With two streams playing, stream 0's media belongs to neither: the handler gets it.
    ASSERT_NE(p->CreateNeutralStream(2), nullptr);
    ASSERT_NE(p->CreateINS(7, 2, "y"), nullptr);
    ASSERT_TRUE(client.Receive(Fmt0(4, 20, 3, 8, 0) + sound));
    EXPECT_EQ(sink->frames, 1);
    EXPECT_EQ(client.handler.media.size(), 1u);
}

TEST(ChunkStream, PartlyReceivedMessagesAreCappedTogether) {
    // 1 MB chunks of 8 MB messages on many chunk streams: each stays within its own cap.
    constexpr uint32_t chunk = 1 << 20;
    TestEnd client;
    ASSERT_TRUE(client.Receive(Fmt0(2, 0, 4, 1, 0) + U32(chunk)));
    std::vector<uint8_t> part(chunk, 0x5A);
    uint32_t started = 0;
    for (uint32_t channel = 4; channel < 4 + 32; ++channel) {
        if (!client.Receive(Fmt0(channel, 0, BaseRTMPProtocol::kMaxMessageLength, 9, 1) + part))
            break;
        ++started;
    }
    EXPECT_EQ(started, BaseRTMPProtocol::kMaxPartialBytes / chunk);
    EXPECT_NE(client.protocol->GetLastError().find("partly received messages exceed"), std::string::npos)
        << client.protocol->GetLastError();

    // Completed and aborted messages leave the sum.
    TestEnd steady;
    ASSERT_TRUE(steady.Receive(Fmt0(2, 0, 4, 1, 0) + U32(chunk)));
    for (uint32_t i = 0; i < 10; ++i) { // 30 MB in all, 10 MB of it aborted
        ASSERT_TRUE(steady.Receive(Fmt0(4, 0, 2 * chunk, 9, 1) + part + ChunkHeader(3, 4) + part));
        ASSERT_TRUE(steady.Receive(Fmt0(5, 0, 2 * chunk, 9, 1) + part + Fmt0(2, 0, 4, 2, 0) + U32(5)))
            << steady.protocol->GetLastError();
    }
}

namespace {
std::vector<uint8_t> videoFrame(bool key, uint32_t size) {
    std::vector<uint8_t> f(size, 0x11);
    f[0] = key ? 0x17 : 0x27;
    f[1] = 1;
    return f;
}
} // namespace

TEST(OutboundQueue, AServerThatStopsReadingLosesVideoToTheNextKeyFrameThenTheConnection) {
    // Nothing is ever taken from this end's output: the server has stopped reading.
    TestEnd client, server;
    BaseRTMPProtocol *p = client.protocol;
    p->SetOutboundLimits(1.0, BaseRTMPProtocol::kDefaultMaxQueueBytes);
    const std::vector<uint8_t> sound = {0xAF, 0x01, 0x21, 0x10};
    std::vector<uint32_t> sentVideo;
    uint32_t t = 0;
    auto feed = [&](bool key) {
        std::vector<uint8_t> frame = videoFrame(key, 500);
        frame[2] = uint8_t(t / 50); // tells the frames apart on the far side
        bool ok = p->SendRawMessage(6, 9, 1, t, frame.data(), uint32_t(frame.size())) &&
                  p->SendRawMessage(4, 8, 1, t, sound.data(), uint32_t(sound.size()));
        t += 50;
        return ok;
    };
    // 1 s of media queues whole; past that, video waits for a key frame.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(feed(i % 10 == 0));
    EXPECT_EQ(p->GetDroppedVideoFrames(), 9u); // 1050 .. 1450 ms: the key frame at 1000 went
    EXPECT_NEAR(p->GetQueuedMediaSeconds(), 1.45, 1e-9);
    Variant params;
    params.PushToArray(Variant());
    Variant call = RTMPMessageFactory::GetInvoke(3, 0, 0, false, 0, "anything", params);
    ASSERT_TRUE(p->SendMessage(call)); // commands are never dropped

    // The server catches up: the next key frame goes, and what follows it.
    ASSERT_TRUE(client.SendTo(server));
    EXPECT_EQ(p->GetQueuedMediaSeconds(), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(feed(i == 0 || i == 5));
    ASSERT_TRUE(client.SendTo(server));
    for (const CapturedMedia &m : server.handler.media)
        if (!m.isAudio)
            sentVideo.push_back(m.body[2]);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i <= 20; ++i)
        expected.push_back(i);
    expected.insert(expected.end(), {30, 31, 32, 33, 34, 35, 36, 37, 38, 39});
    EXPECT_EQ(sentVideo, expected);
    EXPECT_EQ(std::count_if(server.handler.messages.begin(), server.handler.messages.end(),
                            [](const Variant &m) { return M_MESSAGETYPE(m) == RM_HEADER_MESSAGETYPE_INVOKE; }),
              1);

    // It stops again: past twice the bound the connection ends with a reason.
    int fed = 0;
    while (feed(fed % 10 == 0))
        ++fed;
    EXPECT_EQ(fed, 41); // 2 s of media queued, the next frame is one too many
    EXPECT_TRUE(p->IsEnqueueForDelete());
    EXPECT_NE(p->GetLastError().find("the server stopped reading: 2."), std::string::npos)
        << p->GetLastError();

    // The byte bound holds on its own.
    TestEnd bytes;
    bytes.protocol->SetOutboundLimits(100, 10000);
    std::vector<uint8_t> big = videoFrame(true, 6000);
    ASSERT_TRUE(bytes.protocol->SendRawMessage(6, 9, 1, 0, big.data(), uint32_t(big.size())));
    EXPECT_FALSE(bytes.protocol->SendRawMessage(6, 9, 1, 40, big.data(), uint32_t(big.size())));
    EXPECT_NE(bytes.protocol->GetLastError().find("the server stopped reading"), std::string::npos);
}

// The read time-out counts a server's silence from when an answer became owed: the quiet spell
// before a request went out (which the last check saw, however long ago on a busy machine) is
// not the server's. The times are the test's own, so the machine's speed plays no part.
TEST(Deadlines, SilenceCountsFromWhenAnAnswerBecameOwed) {
    using Clock = std::chrono::steady_clock;
    TestEnd end;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[1]);
    TCPCarrier carrier(fds[0], 0.5, 0);
    carrier.SetProtocol(end.protocol);
    // Nothing owed: the last check, a second before the request, saw a quiet connection.
    ASSERT_TRUE(carrier.CheckTimeouts(Clock::now() - std::chrono::seconds(1)));
    pending(end, "createStream", 0);
    const Clock::time_point sent = Clock::now();
    EXPECT_TRUE(carrier.CheckTimeouts(sent + std::chrono::milliseconds(300))) << end.protocol->GetLastError();
    EXPECT_TRUE(end.protocol->GetLastError().empty()) << end.protocol->GetLastError();
    EXPECT_FALSE(carrier.CheckTimeouts(sent + std::chrono::milliseconds(600)));
    EXPECT_EQ(end.protocol->GetLastError(), "the server sent nothing for 0.5 s");
    carrier.SetProtocol(nullptr);   // the test's end owns its protocol
}
