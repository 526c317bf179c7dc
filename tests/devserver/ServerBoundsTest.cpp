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

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// A stranger's body is read only when the server can tell before reading it where it ends, and
// then within a stranger's bound: however its headers spell a transfer coding (any case, a list,
// repeated headers, names in any case), the body is counted as it comes (past 1 MB refused with
// 413), or refused before any of it is read. A length that is not one number, one beside a
// transfer coding and a body in a content coding (which grows as it is decoded) are refused too.
TEST_F(ServerBoundsTest, EveryBodyIsBoundedWhateverItsHeadersSpelling) {
    const std::string head = "POST /api/content/weibo/new HTTP/1.1\r\n" + boundsHostLine(process.port()) +
                             "Content-Type: application/octet-stream\r\n";
    // A chunked body over a stranger's bound, ended properly: read whole, it would be answered.
    const size_t over = size_t(DevServer::kMaxUnsignedBodySize) + 256 * 1024;
    char size[32];
    std::snprintf(size, sizeof size, "%zx", over);
    const std::string chunks = std::string(size) + "\r\n" + std::string(over, 'c') + "\r\n0\r\n\r\n";
    // 1.5 MB of zeros, deflated to a couple of kilobytes.
    const QByteArray zeros = qCompress(QByteArray(1536 * 1024, '\0')).mid(4);
    const std::string deflated(zeros.constData(), size_t(zeros.size()));
    struct Case {
        const char *name;
        std::string headers;
        std::string body;
        int status;
    } cases[] = {
        {"chunked", "Transfer-Encoding: chunked\r\n", chunks, 413},
        {"Chunked", "Transfer-Encoding: Chunked\r\n", chunks, 413},
        {"CHUNKED in a header named in capitals", "TRANSFER-ENCODING: CHUNKED\r\n", chunks, 413},
        {"chunked between spaces and empty elements", "Transfer-Encoding: , chunked ,\r\n", chunks, 413},
        {"gzip, chunked", "Transfer-Encoding: gzip, chunked\r\n", chunks, 501},
        {"gzip then chunked in two headers", "Transfer-Encoding: gzip\r\ntransfer-encoding: Chunked\r\n", chunks, 501},
        {"chunked, gzip", "Transfer-Encoding: chunked, gzip\r\n", chunks, 400},
        {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", chunks, 400},
        {"identity", "Transfer-Encoding: identity\r\n", chunks, 400},
        {"Chunked with a length", "Transfer-Encoding: Chunked\r\nContent-Length: 10\r\n", chunks, 400},
        {"gzip, chunked with a length", "Transfer-Encoding: gzip, chunked\r\nContent-Length: 10\r\n", chunks, 400},
        {"a length twice", "Content-Length: 4\r\nContent-Length: 4\r\n", "abcd", 400},
        {"a list of lengths", "Content-Length: 4, 4\r\n", "abcd", 400},
        {"a length that is no number", "Content-Length: four\r\n", "abcd", 400},
        {"a negative length", "Content-Length: -1\r\n", "abcd", 400},
        {"a length with a sign", "Content-Length: +4\r\n", "abcd", 400},
        {"a deflated body", "Content-Encoding: deflate\r\nContent-Length: " + std::to_string(deflated.size()) + "\r\n", deflated, 415},
        {"a gzipped body", "Content-Encoding: GZIP\r\nContent-Length: 4\r\n", "abcd", 415},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = boundsConnect(process.port());
        // The body is sent as a client would, without waiting: the answer may come before its end.
        std::thread sender([&] { sendAll(fd, head + c.headers + "\r\n" + c.body); });
        const std::string received = headOf(fd);
        ::shutdown(fd, SHUT_RDWR);
        sender.join();
        ::close(fd);
        EXPECT_EQ(received.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << received.substr(0, 60);
    }

    // A request that names neither a length nor a transfer coding has no body: what follows its
    // head is the next request, never a body read until the client closes.
    const int fd = boundsConnect(process.port());
    sendAll(fd, head + "\r\nGET /health HTTP/1.1\r\n" + boundsHostLine(process.port()) + "Connection: close\r\n\r\n");
    const BoundsEnding end = awaitBoundsEnd(fd, 10);
    ::close(fd);
    EXPECT_TRUE(end.closed);
    size_t replies = 0;
    for (size_t at = end.received.find("HTTP/1.1 "); at != std::string::npos; at = end.received.find("HTTP/1.1 ", at + 1))
        ++replies;
    EXPECT_EQ(replies, 2u) << end.received.substr(0, 200);
    EXPECT_NE(end.received.find("{\"result\":\"ok\"}"), std::string::npos);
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
