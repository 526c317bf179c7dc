// Servers that end the connection with a reset instead of a close. A server that closes with our
// last bytes unread (FFmpeg's, once it has sent its file) resets: when no answer is owed that is the
// same end as a close, and a stream played to its end is complete. While an answer is owed it is a
// failure with its reason. The client, and rtmp-tool whose recording of such a stream must stand.
#include "ClientTestSupport.h"
#include "NginxServer.h"
#include "ScriptServer.h"
#include "TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using app_rtmpclient::NetConnection;
using app_rtmpclient::NetStream;
using namespace clienttest;

// Named apart: the test files of a folder may be built as one unit.
namespace peerreset {
namespace {

using Bytes = std::vector<uint8_t>;
using Step = ScriptServer::Step;

constexpr int kFrames = 8;

// A short AAC stream on stream 1 to its end: Play.Start, the codec header (mono, 44.1 kHz), kFrames
// frames of silence (a ping among them when `ping`, which our client answers), then Play.Stop.
Bytes playedToTheEnd(bool ping) {
    Bytes bytes = ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Play.Start")) +
                  ScriptServer::Media(true, 1, {0xAF, 0x00, 0x12, 0x08}, 0);
    for (int i = 0; i < kFrames; ++i) {
        if (ping && i == kFrames / 2)
            bytes = bytes + ScriptServer::Ping(7);
        bytes = bytes + ScriptServer::Media(true, 1, {0xAF, 0x01, 0x01, 0x18, 0x20, 0x07}, uint32_t(i * 23));
    }
    return bytes + ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Play.Stop"));
}

// Once the client's bytes hold `waitFor`: `reply`, then a reset.
Step resetAfter(const char *waitFor, Bytes reply = {}) {
    Step step;
    step.waitFor = waitFor;
    step.reply = std::move(reply);
    step.reset = true;
    return step;
}

// connect and createStream answered, then `last` for the play and a reset.
std::vector<Step> playScript(Bytes last) {
    return {{"connect", 1, ScriptServer::ConnectSuccess()},
            {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))},
            resetAfter("play", std::move(last))};
}

// The connection's last event once it has ended and left the registry.
Variant endOf(ConnectionRecorder &recorder) {
    EXPECT_TRUE(sv::test::waitUntil([&] {
        return !recorder.events().empty() && !NetConnection::isRegistered(&recorder.connection);
    }));
    std::vector<Variant> events = recorder.events();
    return events.empty() ? Variant() : events.back();
}

std::string describe(const Variant &event) {
    return event["description"].IsString() ? std::string(event["description"]) : std::string();
}

}  // namespace

// The RTMP thread is held at Play.Start until the server has reset, so the reset always comes
// with the rest of the stream unread; with the ping, our answer to it is written after the reset.
TEST(PeerReset, AStreamPlayedToItsEndThenResetEndsComplete) {
    for (bool ping : {false, true}) {
        SCOPED_TRACE(ping ? "our answer to a ping unsent" : "the stream's end unread");
        ScriptServer server(playScript(playedToTheEnd(ping)));
        OneStreamClient client(false);
        client.stream.hook = [&server, play = client.stream.hook](NetStream *s, const std::string &name,
                                                                  Variant &event) {
            play(s, name, event);
            const auto bound = std::chrono::steady_clock::now() + sv::test::waitDuration(30);
            while (eventCode(event) == "NetStream.Play.Start" && !server.finished() &&
                   std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        ClientRun run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(client.connection.connect(liveUrl(server.port())));
        Variant end = endOf(client.connection);
        EXPECT_TRUE(end.HasKey("islive")) << end.ToString();
        EXPECT_EQ(describe(end), "");
        // Everything the server sent before its reset was read: its last message too.
        std::vector<std::string> seen;
        for (const auto &[name, event] : client.stream.events())
            if (name == "onStatus")
                seen.push_back(eventCode(event));
        EXPECT_EQ(seen, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Play.Stop", "closed"}));
    }
}

TEST(PeerReset, AResetWhileAnAnswerIsOwedFailsWithItsReason) {
    const std::vector<Step> answered = {{"connect", 1, ScriptServer::ConnectSuccess()},
                                        {"createStream", 1, ScriptServer::CreateStreamResult(2, Variant(1.0))}};
    struct Case {
        const char *name;
        bool publish;
        std::vector<Step> steps;
    } cases[] = {
        {"connect", false, {resetAfter("connect")}},
        {"createStream", false, {answered[0], resetAfter("createStream")}},
        {"play", false, playScript({})},
        {"publish", true, {answered[0], answered[1], resetAfter("publish")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server(c.steps);
        OneStreamClient client(c.publish);
        ClientRun run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(client.connection.connect(liveUrl(server.port())));
        Variant end = endOf(client.connection);
        EXPECT_TRUE(end.HasKey("islive")) << end.ToString();
        EXPECT_EQ(describe(end), "connection reset by the server");
        EXPECT_EQ(client.connection.countKey("islive"), 1);
        EXPECT_EQ(client.stream.count("onStatus", "NetStream.Play.Start") +
                      client.stream.count("onStatus", "NetStream.Publish.Start"),
                  0);
    }
}

// rtmp-tool records a stream that a server plays to its end and then resets: the recording is
// complete and the tool succeeds. A reset before play is answered fails it with one line.
TEST(PeerReset, RtmpToolKeepsARecordingTheServerEndsWithAReset) {
    const std::string dir = sv::test::tempDir().toStdString();
    struct Case {
        const char *name;
        std::vector<Step> steps;
        int status;
        const char *error;
    } cases[] = {
        {"played to the end", playScript(playedToTheEnd(false)), 0, ""},
        {"played to the end, a ping among it", playScript(playedToTheEnd(true)), 0, ""},
        {"reset before play is answered", playScript({}), 1, "rtmp-tool: connection reset by the server\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server(c.steps);
        const std::string out = dir + "/take" + std::to_string(++n) + ".flv";
        int status = -1;
        const std::string command = std::string(SV_RTMP_TOOL) + " play " + liveUrl(server.port(), "/live/cam") +
                                    " '" + out + "' --timeout 30";
        std::string error = RunCapture(command + " 2>&1 >/dev/null", &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(error, c.error);
        if (c.status != 0)
            continue;
        std::string packets = RunCapture("ffprobe -v error -count_packets -show_entries stream=nb_read_packets "
                                         "-of csv=p=0 '" + out + "'");
        EXPECT_EQ(std::atoi(packets.c_str()), kFrames) << packets;
    }
}

}  // namespace peerreset
