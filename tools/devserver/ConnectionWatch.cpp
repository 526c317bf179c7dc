#include "ConnectionWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace sv::dev {
namespace {

// The time between two looks at the clock: a stepped test clock is noticed this soon.
constexpr int kWatchSliceMs = 100;

bool headerNameIs(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Whether a header's value holds `word` (lower case), in any case.
bool valueHolds(std::string_view value, std::string_view word) {
    std::string lower(value);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// A reply to a request that is refused before any handler sees it; the connection closes after.
std::string earlyRefusal(const char *statusLine, const char *error, const char *message) {
    const std::string body = std::string("{\"error\":\"") + error + "\",\"code\":" + std::string(statusLine, 3) +
                             ",\"errmsg\":\"" + message + "\"}";
    return std::string("HTTP/1.1 ") + statusLine + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

ConnectionWatch::ConnectionWatch(Limits limits, Clock clock, Ready ready, Log log)
    : limits_(limits), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      ready_(std::move(ready)), log_(std::move(log)) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

ConnectionWatch::~ConnectionWatch() {
    stop();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void ConnectionWatch::add(int fd, std::string pending) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            Held held;
            held.fd = fd;
            held.since = clock_();
            // Bytes left over from the last request are the start of the next one.
            held.begun = !pending.empty();
            held.started = held.since;
            held.pending = std::move(pending);
            incoming_.push_back(std::move(held));
            fd = -1;
        }
    }
    if (fd >= 0)
        ::close(fd);
    else
        wake();
}

void ConnectionWatch::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
}

void ConnectionWatch::wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void ConnectionWatch::refuse(Held &held, const std::string &reply, const char *reason) {
    if (!reply.empty())
        [[maybe_unused]] ssize_t n = ::send(held.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (log_ && reason)
        log_(std::string("connection cut: ") + reason);
    ::close(held.fd);
    held.fd = -1;
}

ConnectionWatch::State ConnectionWatch::examine(Held &h) {
    const std::string_view text = h.pending;
    for (; !h.headEnd && h.scanned < text.size() && h.lines <= limits_.maxHeadLines; ++h.scanned) {
        if (text[h.scanned] != '\n')
            continue;
        const std::string_view line = text.substr(h.lineStart, h.scanned + 1 - h.lineStart);
        h.lineStart = h.scanned + 1;
        // The blank line that ends the head is no header.
        if (line == "\r\n") {
            h.headEnd = h.scanned + 1;
            break;
        }
        ++h.lines;
        if (headerNameIs(line, "content-length:"))
            h.contentLength = std::strtoll(std::string(line.substr(15)).c_str(), nullptr, 10);
        else if (headerNameIs(line, "transfer-encoding:"))
            h.chunked = true;
        else if (headerNameIs(line, "expect:"))
            h.expectsContinue = valueHolds(line.substr(7), "100-continue");
    }
    const size_t headBytes = h.headEnd ? h.headEnd : text.size();
    if (h.lines > limits_.maxHeadLines || headBytes > limits_.maxHeadBytes) {
        refuse(h, earlyRefusal("431 Request Header Fields Too Large", "request header fields too large",
                          "the request's headers exceed the server's bounds"),
               "its headers exceed the bounds");
        return State::Refused;
    }
    if (!h.headEnd)
        return State::Waiting;
    // A small body is gathered here whole; of a larger one (or one of unknown length) its first
    // bytes, so the worker can tell who asks before it reads the rest (within the deadline).
    // A client that waits to be told to go on sends no body before the worker tells it.
    const size_t body = text.size() - h.headEnd;
    if (h.expectsContinue)
        return State::Whole;
    if (h.chunked)
        return body >= limits_.gatheredBody || chunksEnded(h) ? State::Whole : State::Waiting;
    const size_t want =
        h.contentLength > 0 ? size_t(std::min<unsigned long long>(static_cast<unsigned long long>(h.contentLength), limits_.gatheredBody)) : 0;
    return body >= want ? State::Whole : State::Waiting;
}

bool ConnectionWatch::chunksEnded(Held &h) const {
    const std::string_view text = h.pending;
    h.chunkScan = std::max(h.chunkScan, h.headEnd);
    for (;;) {
        const size_t eol = text.find("\r\n", h.chunkScan);
        if (eol == std::string_view::npos)
            return false;
        unsigned long long size = 0;
        size_t digits = 0;
        for (size_t i = h.chunkScan; i < eol && std::isxdigit(static_cast<unsigned char>(text[i])) && size <= limits_.gatheredBody; ++i, ++digits)
            size = size * 16 + unsigned(std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : (std::tolower(text[i]) - 'a' + 10));
        // The last chunk, or a size line the worker will refuse: either way there is no more to wait for.
        if (size == 0 || digits == 0)
            return true;
        // A chunk larger than what is gathered: the gathered bytes fill up first.
        if (size > limits_.gatheredBody) {
            h.chunkScan = std::string_view::npos;
            return false;
        }
        h.chunkScan = eol + 2 + size_t(size) + 2;
    }
}

void ConnectionWatch::run() {
    std::vector<Held> held;
    std::vector<pollfd> fds;
    const size_t readCap = limits_.maxHeadBytes + limits_.gatheredBody + 4096;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            for (Held &h : incoming_)
                held.push_back(std::move(h));
            incoming_.clear();
        }
        // Past the connection bound the connections waiting longest make room.
        if (held.size() > limits_.maxConnections) {
            std::sort(held.begin(), held.end(), [](const Held &a, const Held &b) { return a.since < b.since; });
            const size_t over = held.size() - limits_.maxConnections;
            for (size_t i = 0; i < over; ++i)
                refuse(held[i], std::string(), "too many connections");
            held.erase(held.begin(), held.begin() + std::ptrdiff_t(over));
        }
        // Leftover bytes of a keep-alive connection may hold a whole request already.
        const auto now = clock_();
        for (Held &h : held) {
            if (h.begun && !h.pending.empty()) {
                const State state = examine(h);
                if (state == State::Whole) {
                    ready_(Arrival{h.fd, std::move(h.pending), h.started});
                    h.fd = -1;
                    continue;
                }
                if (state == State::Refused)
                    continue;
            }
            if (!h.begun && now - h.since > limits_.silent) {
                refuse(h, std::string(), nullptr);   // an idle keep-alive connection too: not worth a line
            } else if (h.begun && now - h.started > limits_.deadline) {
                refuse(h, earlyRefusal("408 Request Timeout", "request timeout", "the request did not arrive in time"),
                       "no whole request in time");
            }
        }
        std::erase_if(held, [](const Held &h) { return h.fd < 0; });

        fds.clear();
        fds.push_back(pollfd{wakeFd_, POLLIN, 0});
        for (const Held &h : held)
            fds.push_back(pollfd{h.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), kWatchSliceMs) < 0)
            continue;
        if (fds[0].revents) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        char buffer[16 * 1024];
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            Held &h = held[i - 1];
            const size_t room = readCap > h.pending.size() ? readCap - h.pending.size() : 0;
            const ssize_t n = ::recv(h.fd, buffer, std::min(room, sizeof buffer), MSG_DONTWAIT);
            if (n <= 0) {
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(h.fd);
                    h.fd = -1;
                }
                continue;
            }
            if (!h.begun) {
                h.begun = true;
                h.started = clock_();
            }
            h.pending.append(buffer, size_t(n));
            const State state = examine(h);
            if (state == State::Whole) {
                ready_(Arrival{h.fd, std::move(h.pending), h.started});
                h.fd = -1;
            }
        }
        std::erase_if(held, [](const Held &h) { return h.fd < 0; });
    }
    for (Held &h : held)
        ::close(h.fd);
    std::lock_guard lock(mutex_);
    for (Held &h : incoming_)
        ::close(h.fd);
    incoming_.clear();
}

}  // namespace sv::dev
