// Chunk streams in both directions, control messages, answers routed by transaction id, publishing
// streams' sequence headers, and a peer that sends garbage.
#include "BaseOutNetRTMPStream.h"
#include "InFileRTMPStream.h"
#include "InNetRTMPStream.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "RtmpTestSession.h"
#include "StreamsManager.h"

#include <gtest/gtest.h>

namespace {

// Drives RTMP connections in memory: a TestEnd's protocol queues output bytes, SendTo or
// TakeOutput and Receive carry them to an end, and the receiving handler records media and
// messages for the checks. Some tests let two ends talk, others feed one end chunks built by hand
// with Fmt0, ChunkHeader and U32. Chunk sizes, transaction ids and half-read messages outlive a
// single exchange, so the order of steps within a test matters.
std::vector<uint8_t> pattern(uint32_t n) {
    // The bytes run 3, 10, 17 and so on modulo 256. As 7 is odd, no value repeats within 256
    // bytes, so a lost or shifted byte shows when bodies are compared.
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + 3);
    return v;
}

// Counts the chunks of one message on the wire: a fmt-0 header, then fmt-3 continuations.
size_t continuationCount(const std::vector<uint8_t> &wire, uint32_t chunkSize, uint32_t length) {
    size_t count = 0;
    // A full header takes 12 bytes: one for the format and chunk stream id, eleven for the message
    // header. This holds only for ids up to 63 and times that need no extended timestamp.
    size_t pos = 12 + std::min(length, chunkSize);
    // With 401 bytes in chunks of 128, pos starts at 140 and moves to 269, 398 and 416, past three
    // one-byte headers; 416 is also 12 + 401 + 3, the size of the wire.
    for (uint32_t sent = std::min(length, chunkSize); sent < length; sent += chunkSize) {
        EXPECT_EQ(wire.at(pos) >> 6, 3) << "at " << pos;
        ++count;
        pos += 1 + std::min(length - sent, chunkSize);
    }
    // Landing exactly on the end proves that no bytes follow the message and that its first header
    // was a full one.
    EXPECT_EQ(pos, wire.size());
    return count;
}

} // namespace

TEST(ChunkStream, LargeMessagesSplitIntoContinuationsAtEitherChunkSize) {
    for (uint32_t chunkSize : {128u, 4096u}) {
        TestEnd client, server;
        if (chunkSize != 128) {
            ASSERT_TRUE(client.protocol->SetOutboundChunkSize(chunkSize));
            ASSERT_TRUE(client.SendTo(server)); // the server learns the size from the wire
            EXPECT_EQ(server.protocol->GetInboundChunkSize(), chunkSize);
        }
        // The lengths sit around the chunk boundary: exactly one chunk needs no continuation, one
        // byte more needs one, and 3 * 128 + 17 = 401 needs three.
        for (uint32_t length : {100u, chunkSize, chunkSize + 1, 3 * chunkSize + 17, 10000u}) {
            std::vector<uint8_t> body = pattern(length);
            // Each round goes back to time 40 after the previous round ended at 120. A time that
            // runs backwards cannot be sent as a delta, so a full header is due again, and
            // continuationCount relies on it.
            ASSERT_TRUE(client.protocol->SendRawMessage(6, RM_HEADER_MESSAGETYPE_VIDEODATA, 1, 40, body.data(), length));
            std::vector<uint8_t> wire = client.TakeOutput();
            // The - 1 keeps an exact multiple from counting one too many: (128 - 1) / 128 is 0,
            // (129 - 1) / 128 is 1.
            EXPECT_EQ(continuationCount(wire, chunkSize, length), (length - 1) / chunkSize) << length;
            server.handler.media.clear();
            ASSERT_TRUE(server.Receive(wire));
            ASSERT_EQ(server.handler.media.size(), 1u);
            EXPECT_EQ(server.handler.media[0].body, body);
            EXPECT_EQ(server.handler.media[0].timestamp, 40);
            // Later messages on the same chunk stream use the shorter headers and keep their times.
            client.protocol->SendRawMessage(6, RM_HEADER_MESSAGETYPE_VIDEODATA, 1, 40, body.data(), length);
            client.protocol->SendRawMessage(6, RM_HEADER_MESSAGETYPE_VIDEODATA, 1, 80, body.data(), length);
            client.protocol->SendRawMessage(6, RM_HEADER_MESSAGETYPE_VIDEODATA, 1, 120, body.data(), length);
            ASSERT_TRUE(client.SendTo(server));
        }
        // Only the last length's four messages are left here, at 40, 40, 80 and 120, since the
        // list is cleared in each round. Equal times are allowed, hence GE and not GT.
        double last = -1;
        for (const CapturedMedia &m : server.handler.media) {
            EXPECT_GE(m.timestamp, last);
            last = m.timestamp;
        }
        EXPECT_EQ(last, 120);
    }
}

TEST(ChunkStream, ServerControlMessagesAreHonoured) {
    TestEnd client;
    // Set Chunk Size 4096, then a 5000-byte message in two chunks of that size.
    std::vector<uint8_t> body = pattern(5000);
    // Fmt0 takes chunk stream, time, length, message type and message stream. The new size must
    // apply at once: a receiver still at 128 would look for a chunk header inside the first 4096
    // bytes. The second chunk carries the remaining 904.
    std::vector<uint8_t> in = Fmt0(2, 0, 4, 1, 0) + U32(4096) + Fmt0(4, 10, 5000, 8, 1) +
        std::vector<uint8_t>(body.begin(), body.begin() + 4096) + ChunkHeader(3, 4) +
        std::vector<uint8_t>(body.begin() + 4096, body.end());
    ASSERT_TRUE(client.Receive(in));
    ASSERT_EQ(client.handler.media.size(), 1u);
    EXPECT_EQ(client.handler.media[0].body, body);

    // A ping request is answered with a ping response carrying its time.
    client.TakeOutput();
    // User control type 6 is the ping request, a two-byte type and a four-byte time, which makes
    // the length 6. The answer comes back as type 7 with the same time.
    ASSERT_TRUE(client.Receive(Fmt0(2, 0, 6, 4, 0) + std::vector<uint8_t>{0, 6} + U32(0xCAFE)));
    TestEnd peer;
    ASSERT_TRUE(client.SendTo(peer));
    ASSERT_EQ(peer.handler.messages.size(), 1u);
    EXPECT_EQ(uint32_t(M_USRCTRL(peer.handler.messages[0])[RM_USRCTRL_TYPE]), 7u);
    EXPECT_EQ(uint32_t(M_USRCTRL(peer.handler.messages[0])[RM_USRCTRL_TIMESTAMP]), 0xCAFEu);

    // Window of 3000 bytes: one Acknowledgement, with the byte count, each time that many more
    // have arrived (32 + 1012 k bytes after k messages: at k = 3, 6 and 9).
    TestEnd windowed;
    // The 32 bytes are the two control messages of 12 + 4 each, and they count towards the window.
    // At chunk size 4096 a 1000-byte message stays in one chunk, so it adds exactly 1012.
    ASSERT_TRUE(windowed.Receive(Fmt0(2, 0, 4, 1, 0) + U32(4096)));
    ASSERT_TRUE(windowed.Receive(Fmt0(2, 0, 4, 5, 0) + U32(3000)));
    std::vector<uint32_t> acks;
    TestEnd reader;
    for (int i = 0; i < 10; ++i) {
        // After two messages 2056 bytes have arrived, below the window; the third brings 3068 and
        // the first acknowledgement. Counting restarts from there, so the tenth message, only 1012
        // bytes past the last one, causes none.
        ASSERT_TRUE(windowed.Receive(Fmt0(5, 0, 1000, 8, 1) + pattern(1000))) << windowed.protocol->GetLastError();
        ASSERT_TRUE(windowed.SendTo(reader));
    }
    for (const Variant &m : reader.handler.messages)
        if (M_MESSAGETYPE(m) == RM_HEADER_MESSAGETYPE_ACK)
            acks.push_back(uint32_t(m[RM_ACK]));
    EXPECT_EQ(acks, (std::vector<uint32_t>{32 + 3 * 1012, 32 + 6 * 1012, 32 + 9 * 1012}));

    // Abort drops the partial message of a chunk stream; the next message there starts clean.
    std::vector<uint8_t> part = Fmt0(7, 0, 300, 8, 1) + std::vector<uint8_t>(body.begin(), body.begin() + 300);
    client.handler.media.clear();
    // The client still reads chunks of 4096 from the first step, so 904 bytes of the 5000 are
    // outstanding on chunk stream 7. The Abort travels on chunk stream 2 and names 7 in its body;
    // without it the new length of 300 would arrive in the middle of a message.
    ASSERT_TRUE(client.Receive(Fmt0(7, 0, 5000, 8, 1) + std::vector<uint8_t>(body.begin(), body.begin() + 4096) +
                               Fmt0(2, 0, 4, 2, 0) + U32(7) + part));
    ASSERT_EQ(client.handler.media.size(), 1u);
    EXPECT_EQ(client.handler.media[0].body.size(), 300u);
}

TEST(ChunkStream, HostilePeerBytesEndTheConnectionWithAReason) {
    std::vector<uint8_t> big = pattern(200);
    // At the default chunk size of 128 a 200-byte message leaves 72 bytes for a second chunk,
    // which is where the changed length of 10 arrives. A message that merely stops, 50 bytes into
    // 200, is no error: the connection waits for the rest.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *error; // empty: the connection must survive
    } cases[] = {
        {"chunk size 0", Fmt0(2, 0, 4, 1, 0) + U32(0), "Set Chunk Size of 0"},
        {"short chunk size message", Fmt0(2, 0, 2, 1, 0) + std::vector<uint8_t>{0, 1}, "short Set Chunk Size"},
        {"message above the cap", Fmt0(4, 0, 0xFFFFFF, 8, 1), "exceeds the limit"},
        {"length changed mid-message", Fmt0(4, 0, 200, 8, 1) + std::vector<uint8_t>(big.begin(), big.begin() + 128) +
                                           ChunkHeader(1, 4) + std::vector<uint8_t>{0, 0, 0, 0, 0, 10, 8},
         "changed its header"},
        {"fmt 1 on a new chunk stream", ChunkHeader(1, 9) + std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 8, 0}, "without a full header"},
        {"fmt 3 on a new chunk stream", ChunkHeader(3, 9) + std::vector<uint8_t>{0}, "without a full header"},
        // Commands nobody waits for are read as far as they go, or ignored (see Commands below).
        {"malformed command", Fmt0(3, 0, 3, 20, 0) + std::vector<uint8_t>{0x02, 0xff, 0xff}, ""},
        {"command without transaction id", Fmt0(3, 0, 6, 20, 0) + std::vector<uint8_t>{0x02, 0, 3, 'a', 'b', 'c'}, ""},
        {"short user control", Fmt0(2, 0, 3, 4, 0) + std::vector<uint8_t>{0, 6, 0}, "short user control"},
        {"unknown message type", Fmt0(4, 0, 3, 0x55, 0) + std::vector<uint8_t>{1, 2, 3}, ""},
        {"aggregate message", Fmt0(4, 0, 3, 22, 1) + std::vector<uint8_t>{1, 2, 3}, ""},
        {"chunk size above 16 MB is capped", Fmt0(2, 0, 4, 1, 0) + U32(0x7FFFFFFF), ""},
        {"chunk size 1", Fmt0(2, 0, 4, 1, 0) + U32(1) + Fmt0(4, 0, 3, 8, 1) + std::vector<uint8_t>{0xAF} +
                             ChunkHeader(3, 4) + std::vector<uint8_t>{1} + ChunkHeader(3, 4) + std::vector<uint8_t>{2},
         ""},
        {"server stops mid-message", Fmt0(4, 0, 200, 8, 1) + std::vector<uint8_t>(big.begin(), big.begin() + 50), ""},
    };
    for (const Case &c : cases) {
        // Each case needs its own end, because a refused input leaves the protocol marked for
        // deletion and a partial message would spill into the next case.
        TestEnd client;
        bool ok = client.Receive(c.bytes);
        if (*c.error) {
            EXPECT_FALSE(ok) << c.name;
            // Matches a part of the reason, so the surrounding wording may change but these
            // fragments may not.
            EXPECT_NE(client.protocol->GetLastError().find(c.error), std::string::npos)
                << c.name << ": " << client.protocol->GetLastError();
            EXPECT_TRUE(client.protocol->IsEnqueueForDelete()) << c.name;
        } else {
            EXPECT_TRUE(ok) << c.name << ": " << client.protocol->GetLastError();
        }
    }
    TestEnd capped;
    // The oversized value is accepted but not stored as sent; the getter must report the cap
    // instead.
    capped.Receive(Fmt0(2, 0, 4, 1, 0) + U32(0x7FFFFFFF));
    EXPECT_EQ(capped.protocol->GetInboundChunkSize(), BaseRTMPProtocol::kMaxChunkSize);
}

TEST(ChunkStream, ChunkStreamIdsAndTimestampsAtTheirLimits) {
    TestEnd client, server;
    client.protocol->SetOutboundLimits(1000, BaseRTMPProtocol::kDefaultMaxQueueBytes); // 65 s apart, never drained
    ASSERT_TRUE(client.protocol->SetOutboundChunkSize(128));
    // At 128 bytes a chunk, 300 bytes make three chunks, so each message has two continuations in
    // which the extended timestamp must be repeated. Times from 0x1000000 up need it, since the
    // header's own field ends at 0xFFFFFF.
    std::vector<uint8_t> body = pattern(300);
    // 63 is the last one-byte id, 319 the last two-byte one, 65599 the highest.
    for (uint32_t channel : {63u, 64u, 319u, 320u, 65599u})
        ASSERT_TRUE(client.protocol->SendRawMessage(channel, 8, 1, 0x1000000 + channel, body.data(), 300));
    // An extended timestamp repeats in the fmt-3 continuations of its message.
    std::vector<uint8_t> wire = client.TakeOutput();
    ASSERT_TRUE(server.Receive(wire));
    ASSERT_EQ(server.handler.media.size(), 5u);
    // Each time is 0x1000000 plus the chunk stream id, so the smallest possible one is that of id
    // 63. A time cut to 24 bits would fall far below the bound.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(server.handler.media[i].body, body);
        EXPECT_GE(server.handler.media[i].timestamp, 0x1000000 + 63);
    }
    // Longer ids store the value minus 64 in at most two bytes, so 65535 + 64 = 65599 is the end
    // and 65600 must be refused, not wrapped.
    EXPECT_FALSE(client.protocol->SendRawMessage(65600, 8, 1, 0, body.data(), 300));
}

TEST(Transactions, IdsCountUpAndAnswersRouteById) {
    TestEnd client, server;
    std::vector<uint32_t> ids;
    for (const char *fn : {"first", "second", "third"}) {
        Variant params;
        params.PushToArray(Variant());
        Variant call = RTMPMessageFactory::GetInvoke(3, 0, 0, false, 0, fn, params);
        // The call is built with id 0; sending it through the handler with true assigns the real
        // id and remembers the call, so that its answer can be matched later.
        ASSERT_TRUE(client.handler.SendRTMPMessage(client.protocol, call, true));
        // GetNextInvokeId only looks at the counter, so minus 1 gives the id just used. If it took
        // an id, this list would come out as 1, 3, 5.
        ids.push_back(client.protocol->GetNextInvokeId() - 1);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_TRUE(client.SendTo(server));
    ASSERT_EQ(server.handler.messages.size(), 3u);
    EXPECT_EQ(uint32_t(M_INVOKE_ID(server.handler.messages[2])), 3u);

    // The server answers in reverse order, plus one id nobody asked for.
    for (uint32_t id : {3u, 2u, 99u, 1u}) {
        Variant params;
        params.PushToArray(Variant());
        Variant answer = RTMPMessageFactory::GetInvoke(3, 0, 0, false, id, "_result", params);
        ASSERT_TRUE(server.protocol->SendMessage(answer));
    }
    ASSERT_TRUE(server.SendTo(client));
    // Answers are matched by id and not by arrival, giving the reverse order. Id 99 leaves no
    // entry and does not fail the connection either.
    EXPECT_EQ(client.handler.answered, (std::vector<std::string>{"third:3", "second:2", "first:1"}));

    // A false result closes the connection.
    Variant params;
    params.PushToArray(Variant());
    Variant call = RTMPMessageFactory::GetInvoke(3, 0, 0, false, 0, "fourth", params);
    ASSERT_TRUE(client.handler.SendRTMPMessage(client.protocol, call, true));
    client.handler.failNextResult = true;
    // Id 4 follows the three calls above. It has to match the pending call: an unknown id would be
    // ignored like 99, and the handler's false result would never come about.
    Variant answer = RTMPMessageFactory::GetInvoke(3, 0, 0, false, 4, "_error", params);
    server.protocol->SendMessage(answer);
    EXPECT_FALSE(server.SendTo(client));
    EXPECT_TRUE(client.protocol->IsEnqueueForDelete());
}

TEST(Streams, SlotsAndKindsOfStreams) {
    TestEnd client;
    BaseRTMPProtocol *p = client.protocol;
    // Message stream ids run from 1 to 255 here; 0 and 256 lie just outside and give null.
    EXPECT_EQ(p->CreateNeutralStream(0), nullptr);
    EXPECT_EQ(p->CreateNeutralStream(256), nullptr);
    ASSERT_NE(p->CreateNeutralStream(1), nullptr);
    EXPECT_EQ(p->CreateNeutralStream(1), nullptr); // taken
    ASSERT_NE(p->CreateNeutralStream(255), nullptr);
    EXPECT_EQ(p->GetRTMPStream(1)->GetType(), ST_NEUTRAL_RTMP);
    EXPECT_EQ(p->GetRTMPStream(300), nullptr);

    // An outgoing stream takes over the slot of a neutral one, so CreateNeutralStream has to come
    // first for the same id. The same rule makes the second CreateONS fail.
    BaseOutNetRTMPStream *out = p->CreateONS(1, "live", ST_IN_FILE_RTMP);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(TagToString(out->GetType()), "ONR4R");
    EXPECT_TRUE(TagKindOf(out->GetType(), ST_OUT_NET_RTMP));
    EXPECT_EQ(p->CreateONS(1, "again", ST_IN_FILE_RTMP), nullptr); // no neutral stream there any more
    // The stream id is the second argument: slot 1 already holds the outgoing stream, so no
    // incoming one can be made there.
    EXPECT_EQ(p->CreateINS(3, 1, "x"), nullptr);
    InNetRTMPStream *in = p->CreateINS(5, 255, "played");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetRTMPStreamId(), 255u);
    // FindByType matches by kind: the stream's own type is the more specific ONR4R, yet the search
    // for ST_OUT_NET_RTMP finds it.
    EXPECT_EQ(client.app.GetStreamsManager()->FindByType(ST_OUT_NET_RTMP).size(), 1u);
    EXPECT_EQ(client.app.GetStreamsManager()->FindByType(ST_IN_NET).size(), 1u);
    EXPECT_TRUE(p->CloseStream(1));
    EXPECT_EQ(client.app.GetStreamsManager()->FindByType(ST_OUT_NET_RTMP).size(), 0u);
}

TEST(Streams, PublishingSendsSequenceHeadersBeforeTheFirstFrames) {
    TestEnd client, server;
    BaseRTMPProtocol *p = client.protocol;
    ASSERT_NE(p->CreateNeutralStream(1), nullptr);
    BaseOutNetRTMPStream *out = p->CreateONS(1, "live", ST_IN_FILE_RTMP);
    ASSERT_NE(out, nullptr);
    const uint8_t asc[] = {0x13, 0x10}; // AAC LC, 24000 Hz, stereo
    const uint8_t sps[] = {0x67, 0x42, 0xC0, 0x1E, 0xAA};
    const uint8_t pps[] = {0x68, 0xCE, 0x3C, 0x80};

    // An audio-only source, then a video-only one replacing it: both headers still go out.
    auto *audioSource = new InFileRTMPStream(p, "a");
    ASSERT_TRUE(p->RegisterLocalStream(audioSource));
    // The codec settings must be in place before Link, as no frame of this source ever follows.
    // The outgoing stream has to keep them after the source is unlinked and removed, or the audio
    // header expected below could not be built.
    audioSource->GetCapabilities()->InitAudioAAC(asc, 2);
    out->Link(audioSource, false);
    out->UnLink(false);
    ASSERT_TRUE(p->RemoveLocalStream(audioSource));
    auto *videoSource = new InFileRTMPStream(p, "v");
    ASSERT_TRUE(p->RegisterLocalStream(videoSource));
    videoSource->GetCapabilities()->InitVideoH264(sps, 5, pps, 4);
    out->Link(videoSource, false);

    // The composition offset 00 00 28 is 40, the gap between pts 1040 and dts 1000 passed to the
    // first FeedData.
    const uint8_t frame[] = {0x17, 0x01, 0x00, 0x00, 0x28, 0, 0, 0, 1, 0x65};
    const uint8_t sound[] = {0xAF, 0x01, 0x21, 0x10};
    ASSERT_TRUE(out->FeedData(frame, sizeof frame, 0, sizeof frame, 1040, 1000, false));
    ASSERT_TRUE(out->FeedData(sound, sizeof sound, 0, sizeof sound, 1000, 1000, true));
    ASSERT_TRUE(out->FeedData(frame, sizeof frame, 0, sizeof frame, 1080, 1040, false));
    ASSERT_TRUE(client.SendTo(server));
    const auto &m = server.handler.media;
    // Three frames and two headers: video header, frame, audio header, sound, frame. Each header
    // goes out once, directly before the first frame of its own kind, so the second video frame
    // has none.
    ASSERT_EQ(m.size(), 5u);
    // Profile and level bytes 42 C0 1E are copied from sps[1] to sps[3]. The two parameter sets
    // follow whole, each behind its count and a two-byte length, 5 and 4.
    std::vector<uint8_t> avc = {0x17, 0, 0, 0, 0, 1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1, 0, 5, 0x67, 0x42, 0xC0, 0x1E, 0xAA,
                                1, 0, 4, 0x68, 0xCE, 0x3C, 0x80};
    EXPECT_EQ(m[0].body, avc);
    EXPECT_FALSE(m[0].isAudio);
    EXPECT_EQ(m[1].body, std::vector<uint8_t>(frame, frame + sizeof frame));
    EXPECT_EQ(m[2].body, (std::vector<uint8_t>{0xAF, 0x00, 0x13, 0x10}));
    EXPECT_TRUE(m[2].isAudio);
    EXPECT_EQ(m[3].body, std::vector<uint8_t>(sound, sound + sizeof sound));
    // The message time is the dts of the third call, 1040, and not its pts of 1080; the difference
    // travels in the frame's own bytes.
    EXPECT_EQ(m[4].timestamp, 1040);

    // A data message goes out on the stream, stamped with the latest media time.
    Variant text;
    text["text"] = "hello";
    Variant notify = RTMPMessageFactory::GetNotify(3, 0, 0, false, "onTextData", text);
    // The message was built for stream 0 at time 0. SendStreamMessage must replace both, giving
    // stream 1 and the last dts, 1040.
    ASSERT_TRUE(out->SendStreamMessage(notify));
    ASSERT_TRUE(client.SendTo(server));
    const Variant &last = server.handler.messages.back();
    EXPECT_EQ(M_STREAMID(last), 1u);
    EXPECT_EQ(uint32_t(last[RM_HEADER][RM_HEADER_TIMESTAMP]), 1040u);
    EXPECT_EQ(std::string(M_NOTIFY_PARAM(last, 0)), "onTextData");
    EXPECT_EQ(std::string(M_NOTIFY_PARAM(last, 1)["text"]), "hello");
}

TEST(Streams, PlayedStreamLearnsCodecsAndFeedsItsOutStreams) {
    class Sink : public BaseOutStream {
    public:
        explicit Sink(BaseProtocol *p) : BaseOutStream(p, ST_OUT_LOCAL, "sink") {}
        // Returning true reports the data as taken. The pair is stored as pts, dts, the order the
        // checks below rely on.
        bool FeedData(const uint8_t *, uint32_t length, uint32_t, uint32_t, double pts, double dts, bool) override {
            times.push_back({pts, dts});
            return true;
        }
        void SignalAudioStreamCapabilitiesChanged(StreamCapabilities *c) override { rate = c->GetAudioSampleRate(); }
        std::vector<std::pair<double, double>> times;
        uint32_t rate = 0;
    };
    TestEnd client;
    BaseRTMPProtocol *p = client.protocol;
    auto *sink = new Sink(p);
    // Sets up the played stream on id 1 with the sink linked to it; this must precede the media,
    // which would otherwise land in the handler.
    ASSERT_NE(PlayInto(p, 1, sink), nullptr);
    std::vector<uint8_t> aacHeader = {0xAF, 0x00, 0x13, 0x10};
    std::vector<uint8_t> frame = {0x27, 0x01, 0xFF, 0xFF, 0xF6, 0, 0, 0, 1, 0x41}; // composition offset -10
    // The audio header arrives on chunk stream 4 at time 500, the video frame on chunk stream 6 at
    // 1000; both name message stream 1, which decides where they go.
    ASSERT_TRUE(client.Receive(Fmt0(4, 500, 4, 8, 1) + aacHeader + Fmt0(6, 1000, 10, 9, 1) + frame));
    EXPECT_EQ(sink->rate, 24000u);
    // Two entries, because the audio sequence header is fed on to the sink as well as read for its
    // sample rate; the video frame is therefore times[1].
    ASSERT_EQ(sink->times.size(), 2u);
    // FF FF F6 is a signed 24-bit -10, so pts is 1000 - 10 = 990. Read as unsigned it would put
    // the frame hours ahead.
    EXPECT_EQ(sink->times[1], std::make_pair(990.0, 1000.0));
    EXPECT_TRUE(client.handler.media.empty()); // the stream took it, not the handler
    // Deleting the connection's streams unlinks the sink before it goes.
    EXPECT_TRUE(p->CloseStream(1));
    // The sink must outlive the stream that fed it, since it is still read here after the close.
    EXPECT_FALSE(sink->IsLinked());
}
