#pragma once
// One request's connection as the HTTP library reads and writes it: the bytes the watch gathered
// come first, then the socket, and nothing is read once the request's deadline has passed or the
// server stops (the read fails, and late() says why). Writes wait at most the write timeout for
// room, on the same clock. What a request leaves unread (the start of a pipelined next one) stays in leftover().

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sv::dev {

class ConnectionStream : public httplib::Stream {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    ConnectionStream(int fd, std::string pending, std::chrono::steady_clock::time_point deadline, Clock clock,
                     const std::atomic<bool> &stopping);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    socket_t socket() const override { return fd_; }

    bool late() const { return late_; }
    bool failed() const { return failed_; }
    std::string takeLeftover() { return pending_.substr(offset_); }
    // What was gathered and is not read yet (after the head: the start of the body).
    std::string_view unread() const { return std::string_view(pending_).substr(offset_); }

    // What the request's handler decides of its connection: closed after the reply, and a
    // token (a share of the bodies' budget) held until the request ends.
    void closeAfterReply() { closeAfter_ = true; }
    bool closesAfterReply() const { return closeAfter_; }
    void hold(std::shared_ptr<void> token) { held_ = std::move(token); }

    static constexpr int kWriteTimeoutMs = 5'000;

private:
    const int fd_;
    std::string pending_;
    size_t offset_ = 0;
    const std::chrono::steady_clock::time_point deadline_;
    const Clock clock_;
    const std::atomic<bool> &stopping_;
    bool late_ = false;
    bool failed_ = false;
    bool closeAfter_ = false;
    std::shared_ptr<void> held_;
};

}  // namespace sv::dev
