// Helpers of the RTMP client's tests: a started client, log capture, and recorders that keep the
// events of a connection or a stream (raised on the RTMP thread) for the test thread to wait on.
#pragma once

#include "NetConnection.h"
#include "NginxServer.h"
#include "NetStream.h"
#include "Variant.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app_rtmpclient {
class StreamAVPacket;
}

namespace clienttest {

// Every log line of the layer and the client while it lives (from Initialize on: ShutDown frees
// the logger's locations, this one's record stays).
class LogCapture {
public:
    LogCapture();
    std::vector<std::string> lines() const;
    int count(const std::string &text) const;
    bool contains(const std::string &text) const { return count(text) > 0; }
    struct Shared;

private:
    std::shared_ptr<Shared> _shared;
};

// The client started with its console log off; stopped at the end when still running.
class ClientRun {
public:
    ClientRun();
    ~ClientRun();
    bool started = false;
};

// One connection and what its callback heard. Like the live room, a test stops the client before
// its connections and streams go away (the RTMP thread may use them until then): recorders are
// declared before the ClientRun. (in order, with the thread it heard it on).
class ConnectionRecorder {
public:
    ConnectionRecorder();
    ~ConnectionRecorder();
    app_rtmpclient::NetConnection connection;
    // Runs on the RTMP thread after each event is recorded.
    std::function<void(app_rtmpclient::NetConnection *, Variant &)> hook;
    bool connect(const std::string &url, Variant parameters = Variant());
    std::vector<Variant> events() const;
    std::vector<std::thread::id> threads() const;
    // Waits until an event has a "code" equal to `code` (or key `key` for {"islive"} and the like).
    bool waitCode(const std::string &code, double seconds = 30);
    bool waitKey(const std::string &key, double seconds = 30);
    int countKey(const std::string &key) const;
    static void callback(app_rtmpclient::NetConnection *connection, Variant &event);
    static app_rtmpclient::NetConnection::Client client();

private:
    mutable std::mutex _lock;
    std::vector<Variant> _events;
    std::vector<std::thread::id> _threads;
};

// One stream and the events of its eight callbacks, by name.
class StreamRecorder {
public:
    StreamRecorder() = default;
    ~StreamRecorder();
    // Constructs the stream on `connection` (posting its attach).
    void create(app_rtmpclient::NetConnection *connection);
    std::unique_ptr<app_rtmpclient::NetStream> stream;
    std::function<void(app_rtmpclient::NetStream *, const std::string &, Variant &)> hook;
    std::vector<std::pair<std::string, Variant>> events() const;
    // Events named `name` (with "code" equal to `code` when given).
    int count(const std::string &name, const std::string &code = "") const;
    bool wait(const std::string &name, const std::string &code = "", int times = 1, double seconds = 30);
    static app_rtmpclient::NetStream::Client table();
    void record(const std::string &name, app_rtmpclient::NetStream *stream, Variant &event);

private:
    mutable std::mutex _lock;
    std::vector<std::pair<std::string, Variant>> _events;
};

// A connection that creates one stream once connected and plays or publishes it ("cam", "live").
struct OneStreamClient {
    explicit OneStreamClient(bool publish);
    ConnectionRecorder connection;
    StreamRecorder stream;
};

// The event's "code", or "" when it has none.
std::string eventCode(const Variant &event);

// nginx-rtmp for one test (skipped where nginx or its module is missing).
class WithNginx : public ::testing::Test {
protected:
    void SetUp() override;
    NginxServer nginx;
};

// A packet of one buffer holding `bytes`.
std::unique_ptr<app_rtmpclient::StreamAVPacket> packetOf(int32_t type, const std::vector<uint8_t> &bytes,
                                                         double pts = 0, double dts = 0, bool key = false);

// A URL on nginx's "live" application, with the connection's port.
std::string liveUrl(uint16_t port, const std::string &path = "/live");

}  // namespace clienttest
