#pragma once
// Holds the server's connections while they wait for a request, so no worker waits on a client:
// one thread polls them all, gathers each request's line and headers (and a small body), and
// hands the connection to the workers only once that much has arrived whole (of a larger body, its
// first gatheredBody bytes). Between requests a keep-alive connection comes back here.
//
// What a connection may cost while it is held is bounded: a connection that sends nothing is
// closed after the silent limit; a request whose head (line and headers) has not arrived within
// the deadline since its first byte is answered 408 and closed; a head over the byte or line
// bound is answered 431 and closed; past the connection bound the one waiting longest is closed.
// Every time is read off the clock given, so a test can step it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sv::dev {

class ConnectionWatch {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Limits {
        std::chrono::milliseconds deadline{30'000};   // a whole request, from its first byte
        std::chrono::milliseconds silent{5'000};      // a connection with nothing sent
        std::size_t maxHeadBytes = 32 * 1024;         // request line and headers
        std::size_t maxHeadLines = 101;               // the request line and 100 headers
        std::size_t gatheredBody = 16 * 1024;         // bodies up to this size arrive here whole, larger ones this much
        std::size_t maxConnections = 512;
    };

    // One connection with a whole request head (and its body, when small) at the front of
    // `pending`; `started` is when the request's first byte arrived.
    struct Arrival {
        int fd = -1;
        std::string pending;
        std::chrono::steady_clock::time_point started;
    };
    using Ready = std::function<void(Arrival)>;
    using Log = std::function<void(const std::string &line)>;

    ConnectionWatch(Limits limits, Clock clock, Ready ready, Log log = nullptr);
    ~ConnectionWatch();   // stop()
    ConnectionWatch(const ConnectionWatch &) = delete;
    ConnectionWatch &operator=(const ConnectionWatch &) = delete;

    // Takes `fd` (a connected socket) to wait for its next request; `pending` holds bytes of it
    // already read. Closed at once once stopped.
    void add(int fd, std::string pending = std::string());
    // Closes every held connection and ends the thread. Idempotent.
    void stop();

    const Limits &limits() const { return limits_; }
    std::chrono::steady_clock::time_point now() const { return clock_(); }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Held {
        int fd = -1;
        std::string pending;
        TimePoint since;                 // added (for the silent limit)
        TimePoint started;               // the request's first byte
        bool begun = false;              // some byte of the request arrived
        // How far the head was read (so each byte is looked at once).
        size_t scanned = 0;
        size_t lineStart = 0;
        size_t lines = 0;
        size_t headEnd = 0;              // 0 while the head is not whole
        long long contentLength = -1;
        bool chunked = false;
        bool expectsContinue = false;    // "Expect: 100-continue"
        size_t chunkScan = 0;            // where the next chunk's size line starts (chunked bodies)
    };

    void run();
    // Whether `held` has a whole request (within the bounds); refuses it (and says so) when it
    // cannot have one.
    enum class State { Waiting, Whole, Refused };
    State examine(Held &held);
    // Whether the chunked body gathered so far reached its last chunk.
    bool chunksEnded(Held &held) const;
    // Sends `reply` (when any) and closes the connection; `reason` (when any) goes to the log.
    void refuse(Held &held, const std::string &reply, const char *reason);
    void wake();

    const Limits limits_;
    const Clock clock_;
    const Ready ready_;
    const Log log_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::vector<Held> incoming_;   // added since the thread last looked
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sv::dev
