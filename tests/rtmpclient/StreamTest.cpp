// Streams against scripted servers: createStream answers, play parameters, the server's status
// messages, user control and media for a stream that does not play.
#include "ClientTestSupport.h"
#include "HubTestSupport.h"
#include "RTMPClientManager.h"
#include "RTMPMessageQueue.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "RTMPMessageFactory.h"
#include "RtmpTestSession.h"
#include "ScriptServer.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using app_rtmpclient::NetConnection;
using app_rtmpclient::NetStream;
using app_rtmpclient::RTMPClientManager;
using app_rtmpclient::StreamAVPacket;
using app_rtmpclient::kTypeH264;
using namespace clienttest;

namespace {

// The port comes from the server object, so each test's URL leads to its own scripted server.
std::string urlOf(const ScriptServer &server) { return "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live"; }

// A connection whose callback creates `streams` streams on success.
struct Session {
    // The hook keeps `this`, so a Session must stay where it was built; a copy or a move would
    // leave the hook pointing at the old object. Streams are created in vector order. Since
    // connect uses transaction 1, streams[0] asks with transaction 2, streams[1] with 3 and so on,
    // which is what the scripted answers rely on.
    explicit Session(int count) : streams(count) {
        connection.hook = [this](NetConnection *c, Variant &event) {
            if (eventCode(event) == "NetConnection.Connect.Success")
                for (StreamRecorder &s : streams)
                    s.create(c);
        };
    }
    // Declared before the streams and so destroyed after them.
    ConnectionRecorder connection;
    // Given its full size in the constructor and not grown later, so the addresses of the
    // recorders hold while callbacks use them.
    std::vector<StreamRecorder> streams;
};

}  // namespace

// The cases sit on both sides of the accepted range: 1 and 255 are taken, 0 and 256 are refused.
// NaN and the text "1" are refused as well, so the answer has to be a number, not just something
// that reads like one.
TEST(ScriptedServer, CreateStreamTakesOnlyAUsableStreamId) {
    struct Case {
        const char *name;
        Variant value;
        bool created;
    } cases[] = {
        {"1.0", Variant(1.0), true},
        {"255", Variant(255.0), true},
        {"0", Variant(0.0), false},
        {"256", Variant(256.0), false},
        {"NaN", Variant(std::numeric_limits<double>::quiet_NaN()), false},
        {"a string", Variant("1"), false},
    };
    // Each case gets its own server and session, because a refused id ends the whole connection
    // and nothing could follow it there.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}, {"createStream", 1, ScriptServer::CreateStreamResult(2, c.value)}});
        // The session is declared before the run and so outlives it. Callbacks that come while the
        // run is ending still find the recorders and hooks they use. The other tests keep the same
        // order.
        Session s(1);
        ClientRun run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(s.connection.connect(urlOf(server)));
        ASSERT_TRUE(s.streams[0].wait("onStreamCreate"));
        // A refused id is also reported through onStreamCreate, as its first event, with "success"
        // false. Waiting for the event name alone therefore does not prove that a stream was
        // created.
        Variant created = s.streams[0].events().front().second;
        EXPECT_EQ(bool(created["success"]), c.created);
        if (c.created) {
            // The conversion to an integer is done only for accepted cases; for NaN it would be
            // undefined.
            EXPECT_EQ(s.streams[0].stream->streamId(), uint64_t(double(c.value)));
            // Once created, a stream is found by the id the server gave, and the look-up has to
            // return the recorder's own object rather than another one with the same id.
            EXPECT_EQ(s.connection.connection.getStream(uint32_t(double(c.value))), s.streams[0].stream.get());
        } else {
            // Refused: out of every map, and the connection ends.
            ASSERT_TRUE(s.connection.waitKey("islive"));
            // Pending streams are looked up by the transaction of their request, here 2, not by
            // stream id.
            EXPECT_EQ(s.connection.connection.getPendingStream(2), nullptr);
        }
    }
}

TEST(ScriptedServer, CreateStreamAnswersAreMatchedByTransactionNotOrder) {
    // Both answers go out as one block, the one for transaction 3 ahead of the one for 2. Matching
    // by arrival would give the first stream id 7 instead of 5.
    std::vector<uint8_t> answers = ScriptServer::CreateStreamResult(3, Variant(7.0)) +
                                   ScriptServer::CreateStreamResult(2, Variant(5.0));
    // The count of 2 holds the answers back until both requests have come, so neither answer can
    // arrive before its request was made.
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}, {"createStream", 2, answers}});
    Session s(2);
    ClientRun run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(s.connection.connect(urlOf(server)));
    ASSERT_TRUE(s.streams[0].wait("onStreamCreate"));
    ASSERT_TRUE(s.streams[1].wait("onStreamCreate"));
    // The first stream asked first (transaction 2); the answer to the second came first.
    EXPECT_EQ(s.streams[0].stream->requestId(), 2u);
    EXPECT_EQ(s.streams[0].stream->streamId(), 5u);
    EXPECT_EQ(s.streams[1].stream->streamId(), 7u);
}

// A string leaves start and length at -2 and -1. A map replaces them with its "start" and "len",
// but only when they are doubles: the int32 0 in the last case is passed over and start stays -2.
TEST(ScriptedServer, PlayParametersGiveStartAndLength) {
    Variant live("live");
    Variant window;
    window["start"] = 0.0;
    window["len"] = 5.0;
    Variant integer;
    integer["start"] = int32_t(0);
    struct Case {
        const char *name;
        Variant parameters;
        double start, length;
    } cases[] = {{"a string", live, -2, -1}, {"doubles", window, 0, 5}, {"an integer start", integer, -2, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives outside the inner block, so the bytes can be decoded after the server, session and
        // run are gone.
        std::vector<uint8_t> sent;
        {
            // The Reset status is just a signal for the test: it is sent in answer to play, so
            // once it arrives the server must have received the play request.
            ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()},
                                 {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
                                 {"play", 1, ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Play.Reset"))}});
            Session s(1);
            ClientRun run;
            ASSERT_TRUE(run.started);
            Variant parameters = c.parameters;
            // The parameters are captured by value. The local variable is destroyed before the run
            // and the session, so a reference held by the hook could outlive it.
            s.streams[0].hook = [parameters](NetStream *stream, const std::string &name, Variant &) {
                if (name == "onStreamCreate")
                    stream->play("cam", parameters, false);
            };
            ASSERT_TRUE(s.connection.connect(urlOf(server)));
            ASSERT_TRUE(s.streams[0].wait("onStatus", "NetStream.Play.Reset"));
            // The client is stopped before the bytes are copied, so it is no longer running when
            // the record is taken.
            RTMPClientManager::ShutDown();
            sent = server.received();
        }
        // Without this flag the test would pass when no play message was sent, since the loop
        // would then check nothing.
        bool found = false;
        for (const Variant &m : ScriptServer::Decode(sent)) {
            // The type is tested first because only an invoke message has a function name to read.
            if (M_MESSAGETYPE(m) != RM_HEADER_MESSAGETYPE_INVOKE || std::string(M_INVOKE_FUNCTION(m)) != "play")
                continue;
            found = true;
            EXPECT_EQ(M_STREAMID(m), 1u);
            // Parameter 0 is the command object that RTMP puts ahead of the arguments, so the
            // stream name is at 1, start at 2 and length at 3.
            EXPECT_EQ(std::string(M_INVOKE_PARAM(m, 1)), "cam");
            EXPECT_EQ(double(M_INVOKE_PARAM(m, 2)), c.start);
            EXPECT_EQ(double(M_INVOKE_PARAM(m, 3)), c.length);
        }
        EXPECT_TRUE(found);
    }
}

TEST(ScriptedServer, StatusMessagesReachTheStream) {
    // Play starts; a second Play.Start cannot make a second playing stream but keeps the
    // connection; Stream EOF is an event and leaves the stream; the server's close ends it.
    std::vector<uint8_t> answers = ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Play.Start")) +
                                   ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Play.Start")) +
                                   ScriptServer::StreamEof(1);
    // The last step waits for a second FCSubscribe before it cuts the link. The hook calls play
    // twice, at creation and after the stream's end, so the cut comes only once the stream has
    // been played again.
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()},
                         {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
                         {"play", 1, answers},
                         {"FCSubscribe", 2, {}, true}});
    Session s(1);
    ClientRun run;
    ASSERT_TRUE(run.started);
    // The order of events drives the test: creation leads to the first play, the scripted statuses
    // follow, and onEvent leads to the second play.
    s.streams[0].hook = [](NetStream *stream, const std::string &name, Variant &) {
        if (name == "onStreamCreate")
            stream->play("cam", Variant("live"), false);
        if (name == "onEvent") // after the stream end the stream is still there to play again
            stream->play("cam", Variant("live"), false);
    };
    ASSERT_TRUE(s.connection.connect(urlOf(server)));
    ASSERT_TRUE(s.streams[0].wait("onStatus", "closed"));
    std::vector<std::string> seen;
    // Each event becomes its name, plus the code when there is a text one. Creation and
    // end-of-stream events carry none and appear as the bare name.
    for (const auto &[name, event] : s.streams[0].events())
        seen.push_back(name + (event["code"].IsString() ? " " + eventCode(event) : ""));
    // The whole list is compared, so an extra or misplaced event fails too. The second Play.Start
    // shows up as NetStream.Unknown.Error, not as another start.
    std::vector<std::string> expected = {"onStreamCreate", "onStatus NetStream.Play.Start",
                                         "onStatus NetStream.Unknown.Error", "onEvent", "onStatus closed"};
    EXPECT_EQ(seen, expected);
}

// Each answer follows a publish request. All four have to end in a single "closed" on the stream,
// and the log line tells which check ended the connection.
TEST(ScriptedServer, BadStatusesAndStrayMediaEndTheConnection) {
    Variant numericCode;
    numericCode["code"] = 42.0;
    struct Case {
        const char *name;
        std::vector<uint8_t> answer;
        int unknownErrors; // "NetStream.Unknown.Error" events on the stream
        const char *logged;
    } cases[] = {
        {"code not a string", ScriptServer::OnStatus(1, numericCode), 1, "invalid onStatus"},
        {"unknown stream", ScriptServer::OnStatus(9, ScriptServer::Status("NetStream.Play.Start")), 0,
         "invalid onStatus"},
        {"second publish start",
         ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Publish.Start")) +
             ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Publish.Start")),
         1, "Unable to create outbound stream"},
        {"audio for a stream that does not play", ScriptServer::Media(true, 1, {0xAF, 0x01, 1, 2, 3}), 0,
         "FeedAVData: DL:5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No step here cuts the link, so the "closed" status can come only from the client's own
        // reaction to the answer.
        ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()},
                             {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
                             {"publish", 1, c.answer}});
        Session s(1);
        ClientRun run;
        ASSERT_TRUE(run.started);
        LogCapture log;
        s.streams[0].hook = [](NetStream *stream, const std::string &name, Variant &) {
            if (name == "onStreamCreate")
                stream->publish("cam", "live", false);
        };
        ASSERT_TRUE(s.connection.connect(urlOf(server)));
        ASSERT_TRUE(s.streams[0].wait("onStatus", "closed"));
        // An error event needs a stream to receive it. The status for stream 9 matches none, so
        // the count there is 0, while a bad status for stream 1 is reported to stream 1.
        EXPECT_EQ(s.streams[0].count("onStatus", "NetStream.Unknown.Error"), c.unknownErrors);
        // The wait above returns at the first "closed"; the count checks that it was not sent
        // twice.
        EXPECT_EQ(s.streams[0].count("onStatus", "closed"), 1);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

TEST(ScriptedServer, LinkCutDuringCreateStreamClosesThePendingStream) {
    // The server takes the createStream request, sends nothing back and cuts the link, so the
    // stream is still pending when the connection ends.
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}, {"createStream", 1, {}, true}});
    Session s(1);
    ClientRun run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(s.connection.connect(urlOf(server)));
    ASSERT_TRUE(s.streams[0].wait("onStatus", "closed"));
    EXPECT_EQ(s.connection.countKey("islive"), 1);
    EXPECT_EQ(s.streams[0].count("onStatus", "closed"), 1);
    // Unlike a refused id, a lost link gives no onStreamCreate at all; the only sign is the
    // "closed" status.
    EXPECT_EQ(s.streams[0].count("onStreamCreate"), 0);
    // The recorder still owns the stream object after the connection is gone, so the stream must
    // have dropped its pointer to it.
    EXPECT_EQ(s.streams[0].stream->connection(), nullptr);
}

TEST(ScriptedServer, AServerThatStopsReadingMidPublishEndsTheConnectionWithAReason) {
    // The last flag makes the server stop reading once it has answered publish. The link stays
    // open, and the media piles up on the client's side.
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()},
                         {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
                         {"publish", 1, ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Publish.Start")),
                          false, true}});
    Session s(1);
    // Set in a callback and read by the test thread, hence atomic. It is raised after
    // setStreamParam, so the test sends no media before the stream knows its format.
    std::atomic<bool> publishing{false};
    s.streams[0].hook = [&](NetStream *stream, const std::string &name, Variant &event) {
        if (name == "onStreamCreate")
            stream->publish("cam", "live", false);
        if (name == "onStatus" && eventCode(event) == "NetStream.Publish.Start") {
            stream->setStreamParam(hubtest::videoParam(kTypeH264, 320, 240, 25));
            publishing = true;
        }
    };
    // The queue is shared by the whole process, so the limit is lowered before the client starts
    // and put back at the end. 1 << 20 is 1,048,576 bytes, room for 17 frames of 60,000.
    app_rtmpclient::RTMPMessageQueue::instance().setMediaLimit(1 << 20);
    ClientRun run;
    ASSERT_TRUE(run.started);
    Variant parameters;
    // Half a second of media is 12.5 frames of 40 ms, so the connection reaches this limit after
    // little input.
    parameters["maxQueueSeconds"] = 0.5;
    ASSERT_TRUE(s.connection.connect(urlOf(server), parameters));
    ASSERT_TRUE(sv::test::waitUntil([&] { return publishing.load(); }));
    // The encoder's output as the stub would post it: the header, then 40 ms frames, a key frame
    // a second, as fast as they can be posted, until the connection gives up.
    std::vector<uint8_t> config = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xDA, 0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    std::unique_ptr<StreamAVPacket> header(hubtest::makePacket(kTypeH264, int32_t(config.size()), 0));
    header->data()->write(0, config.data(), int32_t(config.size()));
    header->setHeader(true);
    ASSERT_TRUE(s.streams[0].stream->sendMedia(*header, false));
    uint64_t most = 0;
    // The count of 100,000 is only a stop for a client that never gives up; the wait after the
    // loop then fails the test.
    for (int i = 0; i < 100000 && s.connection.countKey("islive") == 0; ++i) {
        std::unique_ptr<StreamAVPacket> frame(hubtest::makePacket(kTypeH264, 60000, i * 40.0, i * 40.0, 0));
        frame->data()->data(0)[3] = 1; // a start code before the frame's bytes
        frame->setKeyFrame(i % 25 == 0);
        // The result is ignored on purpose: once the queue is full, frames are expected to be
        // refused.
        s.streams[0].stream->sendMedia(*frame, false);
        most = std::max(most, app_rtmpclient::RTMPMessageQueue::instance().queuedMediaBytes());
        // Gives the client's thread a chance to run after every 50 frames.
        if (i % 50 == 49)
            std::this_thread::yield();
    }
    ASSERT_TRUE(s.connection.waitKey("islive"));
    Variant ended = s.connection.events().back();
    // The end must carry its reason: the description names the seconds of media that were waiting,
    // not just a closed link.
    EXPECT_NE(std::string(ended["description"]).find("s of media"), std::string::npos) << ended.ToString();
    // The queue may hold up to twice its limit, and one frame is allowed on top: 2 * 1,048,576 +
    // 60,000 = 2,157,152 bytes.
    EXPECT_LE(most, 2u * (1 << 20) + 60000);
    app_rtmpclient::RTMPMessageQueue::instance().setMediaLimit(app_rtmpclient::RTMPMessageQueue::kDefaultMediaLimit);
}

TEST(ScriptedServer, ClosingAConnectionClosesCreatedStreamsFirstThenPendingOnes) {
    // Three streams: the first two created (in reverse order), the third still waiting.
    std::vector<uint8_t> answers = ScriptServer::CreateStreamResult(3, Variant(2.0)) +
                                   ScriptServer::CreateStreamResult(2, Variant(1.0));
    // Three requests are awaited but only two answered, so the stream with transaction 4 stays
    // pending until the close.
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}, {"createStream", 3, answers}});
    Session s(3);
    std::mutex lock;
    std::vector<int> closedOrder;
    for (int i = 0; i < 3; ++i)
        s.streams[size_t(i)].hook = [&, i](NetStream *, const std::string &name, Variant &event) {
            if (name == "onStatus" && eventCode(event) == "closed") {
                // The callbacks add to the list while the test thread may read it, so both sides
                // take the lock.
                std::lock_guard guard(lock);
                closedOrder.push_back(i);
            }
        };
    ClientRun run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(s.connection.connect(urlOf(server)));
    // Both creations must be seen before the close; otherwise a stream meant to be created could
    // still be pending and the order would prove nothing.
    ASSERT_TRUE(s.streams[0].wait("onStreamCreate"));
    ASSERT_TRUE(s.streams[1].wait("onStreamCreate"));
    s.connection.connection.close(false);
    // The pending stream is expected to close last, so its event means the other two are already
    // in the list.
    ASSERT_TRUE(s.streams[2].wait("onStatus", "closed"));
    std::lock_guard guard(lock);
    // Stream 1 was answered first, yet stream 0 closes before it: the order is not that of the
    // answers.
    EXPECT_EQ(closedOrder, (std::vector<int>{0, 1, 2}));
    for (StreamRecorder &r : s.streams)
        EXPECT_EQ(r.stream->connection(), nullptr);
    EXPECT_EQ(s.connection.connection.getStream(1), nullptr);
    EXPECT_EQ(s.connection.connection.getPendingStream(4), nullptr);
}

TEST(ScriptedServer, MediaWaitsForAPublishingStreamAndItsCodecHeader) {
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()},
                         {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
                         {"publish", 1, ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Publish.Start"))}});
    Session s(1);
    std::atomic<int> phase{0};
    // Builds an AAC packet from raw bytes; the header flag alone tells a codec header from a
    // frame.
    auto aac = [](std::vector<uint8_t> bytes, bool header) {
        std::unique_ptr<StreamAVPacket> p(hubtest::makePacket(app_rtmpclient::kTypeAAC, int32_t(bytes.size()), 0));
        p->data()->write(0, bytes.data(), int32_t(bytes.size()));
        p->setHeader(header);
        return p;
    };
    s.streams[0].hook = [&](NetStream *stream, const std::string &name, Variant &event) {
        if (name == "onStreamCreate") {
            stream->setStreamParam(hubtest::aacParam(24000, 2));
            // Created, not yet publishing: a header finds no publishing stream.
            stream->sendMedia(*aac({0x13, 0x10}, true), true);
            stream->publish("cam", "live", false);
        }
        if (name == "onStatus" && eventCode(event) == "NetStream.Publish.Start") {
            stream->sendMedia(*aac({0x21, 0x22, 0x23}, false), true); // before any header: dropped
            stream->sendMedia(*aac({0x13, 0x10}, true), true);
            stream->sendMedia(*aac({0x31, 0x32, 0x33}, false), true);
            phase = 1;
        }
    };
    ClientRun run;
    ASSERT_TRUE(run.started);
    LogCapture log;
    ASSERT_TRUE(s.connection.connect(urlOf(server)));
    // The frame searched for is the last packet sent. Once it has arrived, the earlier ones have
    // either come before it or been dropped, so the check that a packet is absent can be trusted.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        std::vector<uint8_t> got = server.received();
        std::vector<uint8_t> frame = {0xAF, 0x01, 0x31, 0x32, 0x33};
        return std::search(got.begin(), got.end(), frame.begin(), frame.end()) != got.end();
    }));
    // Two of the four packets are refused, each for its own reason: the header sent before
    // publishing began and the frame sent before a header.
    EXPECT_EQ(log.count("OutStream are not found or be NR"), 1);
    EXPECT_EQ(log.count("InStream are not found or be null"), 1);
    std::vector<uint8_t> got = server.received();
    // On the wire two bytes go ahead of the packet's own, and the second is 0 for a header and 1
    // for a frame.
    std::vector<uint8_t> dropped = {0x21, 0x22, 0x23}, sequenceHeader = {0xAF, 0x00, 0x13, 0x10};
    EXPECT_EQ(std::search(got.begin(), got.end(), dropped.begin(), dropped.end()), got.end());
    EXPECT_NE(std::search(got.begin(), got.end(), sequenceHeader.begin(), sequenceHeader.end()), got.end());
}

TEST(ScriptedServer, WithoutACallbackRecordNothingIsHeard) {
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess(), true}});
    ConnectionRecorder r;
    ClientRun run;
    ASSERT_TRUE(run.started);
    Variant parameters;
    // Calls the connection directly with a null callback record instead of going through the
    // recorder, which would supply one.
    ASSERT_TRUE(r.connection.connect(urlOf(server), nullptr, parameters));
    // No event will come to wait for, so the test watches the server's script and then the
    // register of connections. The recorder is read only after the connection has left that
    // register.
    ASSERT_TRUE(sv::test::waitUntil([&] { return server.finished(); }));
    ASSERT_TRUE(sv::test::waitUntil([&] { return !NetConnection::isRegistered(&r.connection); }));
    EXPECT_TRUE(r.events().empty());
}
