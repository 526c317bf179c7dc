// rtmp-tool against servers that keep it waiting while they ping, and against a name look-up that
// never answers: whatever it waits for (the host's address, the status of its play or publish, the
// first media of a play) ends the run at --timeout with one line saying which.
#include "ClientTestSupport.h"
#include "NginxServer.h"
#include "ScriptServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace clienttest;

namespace toolwait {
namespace {

using Bytes = std::vector<uint8_t>;
using Step = ScriptServer::Step;

// Runs the tool on `url` with --timeout 0.5, bounded by the test, after `environment`; its status
// and error text.
std::string runTool(bool publish, const std::string &url, int &status, const std::string &environment = "") {
    const std::string out = sv::test::tempDir().toStdString() + "/cam.flv";
    const std::string command = std::string(SV_RTMP_TOOL) +
                                (publish ? " publish '" + TestClip() + "' " + url : " play " + url + " '" + out + "'") +
                                " --timeout 0.5";
    return RunCapture(environment + " timeout " + std::to_string(int(sv::test::waitBound(30))) + " " + command +
                          " 2>&1 >/dev/null",
                      &status);
}

}  // namespace

TEST(ToolWait, APlayOrPublishThatGetsNothingButPingsEndsAtItsTimeout) {
    // The tool's transaction ids: connect 1; createStream 2 for a play, 4 for a publish (after
    // releaseStream and FCPublish); the play or publish itself the next.
    const Bytes playing = ScriptServer::OnStatus(1, ScriptServer::Status("NetStream.Play.Start"));
    auto result = [](double id) { return ScriptServer::CreateStreamResult(id, Variant()); };
    // Once the tool has sent its play or publish: `answer`, then a ping every 50 ms until the tool
    // goes, so the connection never falls silent.
    auto pingingAfter = [](bool publish, Bytes answer) {
        return std::vector<Step>{{"connect", 1, ScriptServer::ConnectSuccess()},
                                 {"createStream", 1, ScriptServer::CreateStreamResult(publish ? 4 : 2, Variant(1.0))},
                                 {publish ? "publish" : "play", 1, std::move(answer)},
                                 {"", 1, ScriptServer::Ping(7), false, false, 50}};
    };
    struct Case {
        const char *name;
        bool publish;
        std::vector<Step> steps;
        const char *line;
    } cases[] = {
        {"play answered by a result, no status", false, pingingAfter(false, result(3)),
         "rtmp-tool: the server did not answer play within 0.5 s\n"},
        {"publish answered by a result, no status", true, pingingAfter(true, result(5)),
         "rtmp-tool: the server did not answer publish within 0.5 s\n"},
        {"play started, no media", false, pingingAfter(false, result(3) + playing),
         "rtmp-tool: the played stream brought no media within 0.5 s\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server(c.steps);
        int status = -1;
        const std::string error = runTool(c.publish, liveUrl(server.port(), "/live/cam"), status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(error, c.line);
    }
}

// The look-up of the host is the first part of the connect and ends at its deadline too.
TEST(ToolWait, AHostWhoseLookUpNeverAnswersEndsAtTheTimeout) {
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}});
    // The sanitizer's runtime is then not the first library loaded, which it would refuse.
    const std::string stalled = std::string("LD_PRELOAD=") + SV_STALLED_LOOKUP +
                                " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
    for (bool publish : {false, true}) {
        SCOPED_TRACE(publish ? "publish" : "play");
        int status = -1;
        const std::string error = runTool(
            publish, "rtmp://cam.stalled.test:" + std::to_string(server.port()) + "/live/cam", status, stalled);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(error, "rtmp-tool: timed out looking up cam.stalled.test\n");
    }
    EXPECT_FALSE(server.accepted());
}

}  // namespace toolwait
