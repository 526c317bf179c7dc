// Host-name look-ups that do not answer: the connect fails at its time-out, a late answer is
// dropped, stopping the client (which the room does on its main thread at every connect and when
// it leaves) never waits for one, and connects retried meanwhile share the one look-up under way.
// Each test looks up hosts of its own: a look-up of an earlier test may not have ended yet.
#include "ClientTestSupport.h"
#include "RTMPClientManager.h"
#include "ScriptServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using app_rtmpclient::RTMPClientManager;
using namespace clienttest;

namespace {

// A resolver held shut until the test opens it; it then answers 127.0.0.1. Its state lives as
// long as the process, as a look-up thread may.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;   // look-ups inside the resolver
};
Gate &gate() {
    static Gate g;
    return g;
}

bool stalledResolve(const std::string &, std::string &ip) {
    std::unique_lock lock(gate().mutex);
    ++gate().waiting;
    gate().changed.notify_all();
    gate().changed.wait(lock, [] { return gate().open; });
    --gate().waiting;
    gate().changed.notify_all();
    ip = "127.0.0.1";
    return true;
}

void openGate() {
    std::lock_guard lock(gate().mutex);
    gate().open = true;
    gate().changed.notify_all();
}

// Waits (bounded) until `waiting` look-ups are inside the resolver.
bool lookUpsWaiting(int waiting) {
    std::unique_lock lock(gate().mutex);
    return gate().changed.wait_for(lock, sv::test::waitDuration(10), [&] { return gate().waiting == waiting; });
}

class StalledLookup : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard lock(gate().mutex);
            gate().open = false;
        }
        RTMPClientManager::SetResolver(&stalledResolve);
    }
    void TearDown() override {
        openGate();
        EXPECT_TRUE(lookUpsWaiting(0));
        RTMPClientManager::SetResolver(nullptr);
    }
};

std::string urlOn(const std::string &host, uint16_t port) {
    return "rtmp://" + host + ":" + std::to_string(port) + "/live";
}

}  // namespace

TEST_F(StalledLookup, TheConnectFailsAtItsTimeOutAndALateAnswerIsDropped) {
    ScriptServer late({});
    ScriptServer probe({{"connect", 1, ScriptServer::ConnectSuccess()}});
    ConnectionRecorder stalled, other;
    ClientRun run;
    ASSERT_TRUE(run.started);
    Variant parameters;
    parameters["connectTimeout"] = 0.3;
    ASSERT_TRUE(stalled.connect(urlOn("stalled.example", late.port()), parameters));
    ASSERT_TRUE(stalled.waitCode("NetConnection.Connect.Failed"));
    EXPECT_EQ(std::string(stalled.events().front()["description"]), "Timed out looking up stalled.example");

    // The answer comes after all: nothing connects with it. A connect made after it has come and
    // gone through the loop shows that the loop has had its chance to misuse it.
    openGate();
    ASSERT_TRUE(lookUpsWaiting(0));
    ASSERT_TRUE(other.connect(urlOn("127.0.0.1", probe.port())));
    ASSERT_TRUE(other.waitCode("NetConnection.Connect.Success"));
    EXPECT_FALSE(late.accepted());
    EXPECT_EQ(stalled.events().size(), 1u);
}

// The room's sequence: connect, and at the next connect (or when leaving) stop the client on the
// main thread while the look-up still hangs; then start again and connect.
TEST_F(StalledLookup, StoppingTheClientNeverWaitsForALookUp) {
    ConnectionRecorder first, second;
    ClientRun run;
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(first.connect(urlOn("held.example", 1935)));
    ASSERT_TRUE(lookUpsWaiting(1));
    // Should ShutDown wait for the look-up, this opens the gate after a bound and the test fails
    // instead of hanging.
    std::atomic<bool> stopped{false}, openedByWatchdog{false};
    std::thread watchdog([&] {
        std::unique_lock lock(gate().mutex);
        if (!gate().changed.wait_for(lock, sv::test::waitDuration(10), [&] { return stopped.load(); })) {
            openedByWatchdog = true;
            gate().open = true;
            gate().changed.notify_all();
        }
    });
    RTMPClientManager::ShutDown();
    {
        std::lock_guard lock(gate().mutex);
        stopped = true;
        gate().changed.notify_all();
    }
    watchdog.join();
    EXPECT_FALSE(openedByWatchdog) << "ShutDown waited for the look-up";

    ASSERT_TRUE(RTMPClientManager::Initialize());
    ASSERT_TRUE(second.connect(urlOn("held-again.example", 1935)));
    EXPECT_TRUE(lookUpsWaiting(2));
    RTMPClientManager::ShutDown();
    EXPECT_EQ(first.events().size(), 0u);
    EXPECT_EQ(second.events().size(), 0u);
}

// The room's watchdog connects again every few seconds while the resolver hangs: every try fails
// at its time-out, and all of them together leave one look-up, not one each. Once it has answered,
// the next connect looks the host up afresh and gets through.
TEST_F(StalledLookup, RetriedConnectsShareTheLookUpUnderWay) {
    ScriptServer server({{"connect", 1, ScriptServer::ConnectSuccess()}});
    ConnectionRecorder tries[4], last;
    ClientRun run;
    ASSERT_TRUE(run.started);
    Variant parameters;
    parameters["connectTimeout"] = 0.2;
    for (ConnectionRecorder &attempt : tries) {
        ASSERT_TRUE(attempt.connect(urlOn("retried.example", server.port()), parameters));
        ASSERT_TRUE(attempt.waitCode("NetConnection.Connect.Failed"));
        EXPECT_EQ(std::string(attempt.events().front()["description"]), "Timed out looking up retried.example");
    }
    {
        std::lock_guard lock(gate().mutex);
        EXPECT_EQ(gate().waiting, 1);
    }
    openGate();
    ASSERT_TRUE(lookUpsWaiting(0));
    ASSERT_TRUE(last.connect(urlOn("retried.example", server.port())));
    EXPECT_TRUE(last.waitCode("NetConnection.Connect.Success"));
}
