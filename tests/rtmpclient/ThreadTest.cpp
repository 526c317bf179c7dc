// The RTMP thread and its queue: passes, the media bound, starting and stopping, the dispatcher's
// silence on unknown requests, the console switch, and the secrets kept out of the log.
#include "BaseClientApplication.h"
#include "ClientApplicationManager.h"
#include "ClientTestSupport.h"
#include "HandleMessage.h"
#include "HubTestSupport.h"
#include "RTMPClientManager.h"
#include "RTMPMessageQueue.h"
#include "RedactedText.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace app_rtmpclient;
using namespace clienttest;

namespace {

// Builds a request in the shape the queue and dispatcher read: a map at index 0 with its type
// under "msgType". The tag is there for the tests, to tell requests apart.
Variant request(const std::string &type, int tag = 0) {
    Variant r;
    r[0u]["msgType"] = type;
    r[0u]["tag"] = int32_t(tag);
    return r;
}

}  // namespace

// No client is started here; the test plays the part of the thread and calls handleAll itself.
TEST(RequestQueue, APassHandlesWhatWasQueuedAndAPostFromAHandlerWaitsForTheNext) {
    RTMPMessageQueue &queue = RTMPMessageQueue::instance();
    // The queue is one object for the whole process, so anything left by an earlier test has to go
    // first.
    queue.clear();
    for (int i = 0; i < 3; ++i)
        queue.post(request("x", i));
    std::vector<int> order;
    // Each of the three handled requests posts another. If the pass took those as well it would
    // never end; instead they are the 3 still queued afterwards.
    EXPECT_TRUE(queue.handleAll([&](Variant &r, StreamAVPacket *) {
        order.push_back(int32_t(r[0u]["tag"]));
        queue.post(request("again", 9)); // from inside a pass: no deadlock, next pass
        return 1;
    }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(queue.size(), 3u);

    // A negative result stops the pass; the messages behind it are freed unhandled.
    queue.clear();
    queue.post(request("play", 1));
    queue.post(request("stop", 2));
    queue.post(request("play", 3));
    order.clear();
    EXPECT_FALSE(queue.handleAll([&](Variant &r, StreamAVPacket *) {
        order.push_back(int32_t(r[0u]["tag"]));
        return std::string(r[0u]["msgType"]) == "stop" ? -1 : 1;
    }));
    // The stopping request is itself handled, so 2 is in the list, while 3 is neither handled nor
    // left in the queue.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.size(), 0u);
}

// The cases depend on their order, with a limit of 1000: 600 is taken; 600 more would make 1200
// and is dropped; audio brings it to 900; the 10-byte inter frame would fit but must wait for a
// key frame; the header makes 5900; the last two then fall beyond 2000, where even key frames and
// audio are refused.
TEST(RequestQueue, QueuedMediaStaysBoundedDroppingVideoToTheNextKeyFrame) {
    RTMPMessageQueue &queue = RTMPMessageQueue::instance();
    queue.clear();
    queue.setMediaLimit(1000);
    // The counter is not reset by clear or by a new limit here, so the test works with the
    // difference.
    uint64_t droppedBefore = queue.droppedPackets();
    auto packet = [](int32_t type, int size, bool key, bool header = false) {
        std::unique_ptr<StreamAVPacket> p(hubtest::makePacket(type, size, 0));
        p->setKeyFrame(key);
        p->setHeader(header);
        return p;
    };
    struct Case {
        const char *name;
        int32_t type;
        int size;
        bool key, header, taken;
    } cases[] = {
        {"video under the limit", kTypeH264, 600, true, false, true},
        {"inter frame over it", kTypeH264, 600, false, false, false},
        {"audio within the limit", kTypeAAC, 300, false, false, true},
        {"inter frame after a drop, though small", kTypeH264, 10, false, false, false},
        {"codec header always", kTypeH264, 5000, false, true, true},
        {"key frame beyond twice the limit", kTypeH264, 1000, true, false, false},
        {"audio beyond twice the limit", kTypeAAC, 2000, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The packet is freed at the end of this statement, so the queue must not depend on the
        // caller's pointer once post has returned.
        EXPECT_EQ(queue.post(request("NetStream.SendMedia"), packet(c.type, c.size, c.key, c.header).get()), c.taken);
    }
    EXPECT_EQ(queue.droppedPackets() - droppedBefore, 4u);
    // A pass empties it; the next key frame is taken and ends the drop of video.
    queue.handleAll([](Variant &, StreamAVPacket *) { return 1; });
    EXPECT_EQ(queue.queuedMediaBytes(), 0u);
    EXPECT_TRUE(queue.post(request("NetStream.SendMedia"), packet(kTypeH264, 100, true).get()));
    // An inter frame is accepted again because the key frame before it was taken. While video was
    // being dropped, one of only 10 bytes was refused.
    EXPECT_TRUE(queue.post(request("NetStream.SendMedia"), packet(kTypeH264, 100, false).get()));
    queue.setMediaLimit(RTMPMessageQueue::kDefaultMediaLimit);
    queue.clear();
}

TEST(RTMPThread, StartsOnceStopsOnceAndIgnoresUnknownRequests) {
    LogCapture log;
    // A shut-down with no client running must be harmless and leave just one line in the log.
    RTMPClientManager::ShutDown();
    EXPECT_EQ(log.count("RTMPClientManager::ShutDown already off"), 1);
    {
        ClientRun run;
        ASSERT_TRUE(run.started);
        LogCapture running;
        // A second start counts as success, since the client is running, and only logs that it
        // was.
        EXPECT_TRUE(RTMPClientManager::Initialize());
        EXPECT_EQ(running.count("RTMPClientManager::Initialize already running"), 1);
        size_t before = running.lines().size();
        // An unknown type returns 1, just as a handled request does, so a stray message does not
        // stop the pass.
        Variant unknown = request("NetStream.Dance");
        EXPECT_EQ(HandleMessage(unknown, nullptr), 1);
        Variant missing = request("NetStream.Close");
        missing[0u]["connectionid"] = uint32_t(4000000);
        EXPECT_EQ(HandleMessage(missing, nullptr), 1);
        EXPECT_EQ(running.lines().size(), before + 1); // only the close is logged
        Variant stop = request("RTMPClient.ShutDown");
        // The negative result is what makes handleAll end its pass, and so how a shut-down request
        // stops the thread's work.
        EXPECT_LT(HandleMessage(stop, nullptr), 0);
    }
    EXPECT_FALSE(RTMPClientManager::isRunning());
}

TEST(RTMPThread, WithTheLogOffNothingReachesTheConsole) {
    // Standard error into a file for the client's whole life.
    std::string path = std::string(::testing::TempDir()) + "rtmpclient-console.txt";
    // Keeps the real standard error, so it can be put back after descriptor 2 has been pointed at
    // the file.
    int saved = ::dup(2);
    int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    {
        ConnectionRecorder r;
        // Switched off before the start, so the lines of the start itself are covered as well.
        RTMPClientManager::EnableLog(false);
        // The result is only stored here. A failed ASSERT returns at once and would leave standard
        // error pointing at the file, so it is checked after the restore.
        bool started = RTMPClientManager::Initialize();
        // A connection that fails takes the client through its error path too, where it would have
        // something to report.
        r.connect("rtmp://127.0.0.1:1/live");
        r.waitCode("NetConnection.Connect.Failed");
        RTMPClientManager::ShutDown();
        ::dup2(saved, 2);
        ASSERT_TRUE(started);
    }
    ::close(saved);
    ::close(file);
    off_t size = 0;
    if (int fd = ::open(path.c_str(), O_RDONLY); fd >= 0) {
        size = ::lseek(fd, 0, SEEK_END);
        ::close(fd);
    }
    EXPECT_EQ(size, 0);
}

// Values after "=" in a query are masked and their names kept; a word without "=" has no value and
// stays. In user:pw@ only the password goes.
TEST(Redaction, QueryValuesAndPasswordsLeaveTheLog) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"rtmp://h/live?key=abc&x=1", "rtmp://h/live?key=***&x=***"},
        {"rtmp://user:pw@h:1935/live", "rtmp://user:***@h:1935/live"},
        {"rtmp://h/live/stream", "rtmp://h/live/stream"},
        {"rtmp://h/live?flag", "rtmp://h/live?flag"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(redactedUri(c.in), c.out);
    Variant v;
    // The secrets sit in different places: a plain field, the raw parameter text, the parsed
    // parameters and the full address. Masking one form would still let another through.
    v["password"] = "hunter2";
    v["uri"]["fullParameters"] = "token=zz9";
    v["uri"]["parameters"]["token"] = "zz9";
    v["uri"]["fullUri"] = "rtmp://h/app?token=zz9";
    std::string text = redactedText(v);
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_EQ(text.find("zz9"), std::string::npos) << text;
    EXPECT_NE(text.find("token"), std::string::npos) << text;
}

TEST(RTMPThread, AStartThatCannotRegisterItsApplicationFailsAndCanBeTriedAgain) {
    // Another application already holds the client's name.
    Variant config;
    // Has to be the very name the client registers under, or there would be no clash.
    config["name"] = "rtmpclient";
    auto *squatter = new BaseClientApplication(config);
    ASSERT_TRUE(squatter->Initialize());
    ASSERT_TRUE(ClientApplicationManager::RegisterApplication(squatter));
    LogCapture log;
    RTMPClientManager::EnableLog(false);
    EXPECT_FALSE(RTMPClientManager::Initialize());
    EXPECT_FALSE(RTMPClientManager::isRunning());
    EXPECT_TRUE(log.contains("Unable to register application"));
    // Taken off the register before it is deleted, so the manager is not left with a pointer to
    // freed memory.
    ClientApplicationManager::UnRegisterApplication(squatter);
    delete squatter;
    // The name is free again, and the start must now succeed, which shows that the failed attempt
    // left nothing in the way.
    ClientRun run;
    EXPECT_TRUE(run.started);
}
