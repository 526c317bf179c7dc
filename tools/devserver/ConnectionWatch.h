#pragma once
// Keeps one slow client from holding a worker of the server: a connection that has not sent a
// whole request (its line and headers) within the deadline since it was accepted, or since its
// last reply, is shut down. A connection whose request is being answered is left alone meanwhile
// (busy()); the handler bounds the body itself.
//
// The HTTP library offers no way to reach its sockets, so the watch finds the connections this
// process accepted on the port in /proc/self/fd, a few times per deadline, and examines each
// socket through a duplicate descriptor, so a descriptor closed and reused meanwhile is never
// touched; nothing but a socket is ever duplicated (closing a duplicate of a file would drop the
// process's locks on it).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace sv::dev {

class ConnectionWatch {
public:
    using LogSink = std::function<void(int peerPort)>;

    // Starts watching the connections accepted on `port`; `cut` is told each one shut down.
    ConnectionWatch(int port, std::chrono::milliseconds deadline, LogSink cut = nullptr);
    ~ConnectionWatch();   // stops watching
    ConnectionWatch(const ConnectionWatch &) = delete;
    ConnectionWatch &operator=(const ConnectionWatch &) = delete;

    // Marks the connection from `peerPort` as being answered until the returned token goes.
    std::shared_ptr<void> busy(int peerPort);

    // Shuts down every connection this process accepted on `port` (a stopping server: an idle
    // keep-alive wait of the library ends at once).
    static void shutDownAll(int port);

private:
    using Clock = std::chrono::steady_clock;
    void run();
    void scan();

    const int port_;
    const std::chrono::milliseconds deadline_;
    const LogSink cut_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    std::unordered_map<int, int> busy_;                      // peer port -> requests being answered
    std::unordered_map<int, Clock::time_point> lastActive_;  // peer port -> last start or end of one
    std::unordered_map<unsigned long, Clock::time_point> idleSince_;   // socket inode -> since when
    std::thread thread_;
};

}  // namespace sv::dev
