// What a client can cost the server program: headers past the bounds, connections that send
// nothing or trickle, and a request that takes too long as a whole (an account's bodies past
// what may be in flight at once: ServerGuardsTest). Each is refused or cut, and the health answer stays prompt meanwhile.
#include "DevServer.h"
#include "DevServerProcess.h"
#include "TestHttp.h"
#include "TestSupport.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace sv::dev::test {
namespace {

constexpr double kBoundsStartBound = 120.0;

int boundsConnect(int port) {
    const int fd = connectLoopback(port);
    EXPECT_GE(fd, 0);
    return fd;
}

struct BoundsEnding {
    bool closed = false;     // the server closed or reset the connection
    std::string received;    // what it sent before
};

// Reads what the server sends until it closes the connection or `seconds` (stretched) pass.
BoundsEnding awaitBoundsEnd(int fd, double seconds) {
    BoundsEnding end;
    const auto until = std::chrono::steady_clock::now() + sv::test::waitDuration(seconds);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            end.closed = true;
            break;
        }
        end.received.append(buffer, size_t(n));
    }
    return end;
}

std::string boundsHostLine(int port) {
    return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

class ServerBoundsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(process.start(SV_DEVSERVER_BINARY, SV_DEVSERVER_FIXTURES, kBoundsStartBound)); }

    DevServerProcess process;
};

// A head of too many headers, or too many bytes, is answered 431 (or the connection closed) before
// the server keeps it; one within the bounds is answered.
TEST_F(ServerBoundsTest, HeadersPastTheBoundsAreRefused) {
    struct Case {
        const char *name;
        int headers;   // besides Host and Connection
        size_t valueSize;
        bool refused;
    } cases[] = {
        {"fifty headers", 48, 10, false},
        {"a hundred headers", 98, 1, false},
        {"a hundred and one headers", 99, 1, true},
        {"a few large headers", 3, 7000, false},
        {"two hundred small headers", 198, 1, true},
        {"twenty thousand headers", 20000, 10, true},
        {"ten headers of 7000 bytes", 10, 7000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string request = "GET /health HTTP/1.1\r\n" + boundsHostLine(process.port());
        for (int i = 0; i < c.headers; ++i)
            request += "X-Filler-" + std::to_string(i) + ": " + std::string(c.valueSize, 'v') + "\r\n";
        request += "Connection: close\r\n\r\n";
        const int fd = boundsConnect(process.port());
        sendAll(fd, request);
        const BoundsEnding end = awaitBoundsEnd(fd, 10);
        ::close(fd);
        EXPECT_TRUE(end.closed);
        if (c.refused)
            EXPECT_TRUE(end.received.empty() || end.received.rfind("HTTP/1.1 431", 0) == 0) << end.received.substr(0, 40);
        else
            EXPECT_EQ(end.received.rfind("HTTP/1.1 200", 0), 0u) << end.received.substr(0, 40);
    }
}

// Five hundred connections that send nothing and a hundred that trickle a header line at a time
// hold no worker: the health answer comes meanwhile.
TEST_F(ServerBoundsTest, HealthIsAnsweredWhileSilentAndSlowClientsHoldConnections) {
    const int port = process.port();
    std::vector<int> silent, slow;
    for (int i = 0; i < 500; ++i)
        silent.push_back(boundsConnect(port));
    for (int i = 0; i < 100; ++i) {
        slow.push_back(boundsConnect(port));
        sendAll(slow.back(), "GET /health HTTP/1.1\r\n" + boundsHostLine(port));
    }
    // Each slow client sends a line now and then, well inside any idle limit, and never the end.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (int round = 0; !done && round < 600; ++round) {
            for (int fd : slow)
                ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 20 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    httplib::Client health("127.0.0.1", port);
    const auto bound = std::chrono::duration_cast<std::chrono::seconds>(sv::test::waitDuration(5));
    health.set_connection_timeout(bound);
    health.set_read_timeout(bound);
    auto answer = health.Get("/health");
    done = true;
    trickle.join();
    for (int fd : silent)
        ::close(fd);
    for (int fd : slow)
        ::close(fd);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

// Time bounds, on a clock the test steps: the server's idea of now is the steady clock plus what
// the test added.
class ServerClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setClock([this] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(stepped.load()); });
        ASSERT_TRUE(server.start());
    }
    void step(std::chrono::milliseconds by) { stepped += by.count(); }
    // A request answered promptly on another connection: the server has taken every connection
    // made and read everything sent before it, and no connection held keeps the answer waiting.
    void roundTrip() {
        const int fd = boundsConnect(server.port());
        sendAll(fd, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        const BoundsEnding end = awaitBoundsEnd(fd, 5);
        ::close(fd);
        ASSERT_EQ(end.received.rfind("HTTP/1.1 200", 0), 0u);
    }

    std::atomic<std::int64_t> stepped{0};
    DevServer server;
};

// Connections that send nothing are closed once the silent limit passed, long before the request
// deadline, and however many there are (more than the server has workers).
TEST_F(ServerClockTest, ConnectionsThatSendNothingAreCut) {
    std::vector<int> silent;
    for (int i = 0; i < 400; ++i)
        silent.push_back(boundsConnect(server.port()));
    roundTrip();
    step(std::chrono::milliseconds(DevServer::kDefaultRequestDeadlineMs / 3));
    int closed = 0;
    const auto until = std::chrono::steady_clock::now() + sv::test::waitDuration(5);
    for (int fd : silent) {
        const auto left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        const BoundsEnding end = awaitBoundsEnd(fd, std::max(0.0, left / sv::test::waitScale()));
        closed += end.closed && end.received.empty();
        ::close(fd);
    }
    EXPECT_EQ(closed, 400);
}

// The deadline counts from the request's first byte: headers that took most of it leave the body
// only the rest.
TEST_F(ServerClockTest, TheDeadlineCoversTheWholeRequest) {
    const auto twoThirds = std::chrono::milliseconds(DevServer::kDefaultRequestDeadlineMs * 2 / 3);
    const int fd = boundsConnect(server.port());
    sendAll(fd, "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    roundTrip();
    step(twoThirds);
    sendAll(fd, "Content-Length: 100000\r\n\r\nab");
    roundTrip();
    step(twoThirds);
    sendAll(fd, "cd");
    const BoundsEnding end = awaitBoundsEnd(fd, 5);
    ::close(fd);
    EXPECT_TRUE(end.closed);
    EXPECT_NE(end.received.find(" 408 "), std::string::npos) << end.received.substr(0, 40);
}

}  // namespace
}  // namespace sv::dev::test
