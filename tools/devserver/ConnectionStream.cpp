/*
 * Reads drain the gathered bytes first and then turn to the socket, in short polls followed by
 * calls that do not block. Between polls the stop flag and the clock are looked at, so no wait
 * outlasts its limit by much. Failures are remembered in flags for whoever owns the connection;
 * the descriptor is not closed here. The stop flag is held by reference and must outlive the
 * stream.
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sv::dev {
namespace {

// A wait on the socket is cut into slices this long, so a stopping server or a stepped test clock
// is noticed soon.
constexpr int kStreamSliceMs = 100;

// For any other address family the ip becomes empty and the port keeps its value.
void socketAddress(const sockaddr_storage &a, std::string &ip, int &port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&a);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto *in = reinterpret_cast<const sockaddr_in6 *>(&a);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        port = ntohs(in->sin6_port);
    }
    ip = text;
}

// An error or hang-up also counts as ready, so the recv or send that follows meets it. A failed or
// interrupted poll looks like a timeout.
bool waitOnSocket(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, ms) > 0;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, std::string pending, std::chrono::steady_clock::time_point deadline,
                                   Clock clock, const std::atomic<bool> &stopping)
    : fd_(fd), pending_(std::move(pending)), deadline_(deadline), clock_(std::move(clock)), stopping_(stopping) {}

bool ConnectionStream::is_readable() const {
    return offset_ < pending_.size() || waitOnSocket(fd_, POLLIN, 0);
}

bool ConnectionStream::is_writable() const {
    // Measured on the server's clock, so a test that steps its own decides when a reader that
    // takes nothing is given up.
    const auto until = clock_() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (!stopping_) {
        if (waitOnSocket(fd_, POLLOUT, kStreamSliceMs))
            return true;
        // Looked at only after a slice without room, so a writable socket is never refused for the
        // time; on a real clock that is about 50 slices.
        if (clock_() >= until)
            return false;
    }
    return false;
}

ssize_t ConnectionStream::read(char *ptr, size_t size) {
    // Gathered bytes are handed out without a look at the deadline or the stop flag. With 10 left
    // and room for 4096, the read returns 10 and does not top up from the socket.
    if (offset_ < pending_.size()) {
        const size_t n = std::min(size, pending_.size() - offset_);
        std::memcpy(ptr, pending_.data() + offset_, n);
        offset_ += n;
        return ssize_t(n);
    }
    for (;;) {
        // Tested before the deadline, so a read cut by a stop does not count as late.
        if (stopping_) {
            failed_ = true;
            return -1;
        }
        if (clock_() > deadline_) {
            late_ = failed_ = true;
            return -1;
        }
        if (!waitOnSocket(fd_, POLLIN, kStreamSliceMs))
            continue;
        // Poll may report data that recv then does not find; without MSG_DONTWAIT the thread could
        // block here past the deadline.
        const ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
        if (n > 0)
            return n;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // A peer that closed (recv gives 0) ends here too, as a failure and not as an empty read.
        failed_ = true;
        return -1;
    }
}

ssize_t ConnectionStream::write(const char *ptr, size_t size) {
    if (!is_writable()) {
        failed_ = true;
        return -1;
    }
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by default
    // ends the process. The count sent may be less than `size`.
    const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    // Nothing was taken, but the connection still stands: 0 is not a failure.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    if (n < 0)
        failed_ = true;
    return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string &ip, int &port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    // If the call fails, `ip` and `port` keep what the caller put in them.
    if (::getpeername(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        socketAddress(a, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string &ip, int &port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        socketAddress(a, ip, port);
}

}  // namespace sv::dev
