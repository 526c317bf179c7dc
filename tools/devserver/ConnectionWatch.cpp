#include "ConnectionWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace sv::dev {
namespace {

// Calls `fn(fd, inode, peerPort)` for each connection this process accepted on `port`, with a
// duplicate descriptor that is closed afterwards.
template <typename Fn>
void forEachAccepted(int port, Fn fn) {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    std::vector<int> fds;
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd >= 0)
            fds.push_back(int(fd));
    }
    closedir(dir);
    auto portOf = [](const sockaddr_storage &a) {
        if (a.ss_family == AF_INET)
            return int(ntohs(reinterpret_cast<const sockaddr_in *>(&a)->sin_port));
        if (a.ss_family == AF_INET6)
            return int(ntohs(reinterpret_cast<const sockaddr_in6 *>(&a)->sin6_port));
        return -1;
    };
    for (int fd : fds) {
        // Only a socket is duplicated: closing a duplicate of a file would drop the process's
        // locks on it (POSIX locks go with any descriptor of the file), the database's among them.
        char link[64] = {};
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (readlink(path.c_str(), link, sizeof link - 1) <= 0 || std::strncmp(link, "socket:", 7) != 0)
            continue;
        int dup = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (dup < 0)
            continue;
        struct stat st {};
        int listening = 0;
        socklen_t optLen = sizeof listening;
        sockaddr_storage local {}, peer {};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        if (fstat(dup, &st) == 0 && S_ISSOCK(st.st_mode) &&
            getsockopt(dup, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) == 0 && !listening &&
            getsockname(dup, reinterpret_cast<sockaddr *>(&local), &localLen) == 0 && portOf(local) == port) {
            const int peerPort = getpeername(dup, reinterpret_cast<sockaddr *>(&peer), &peerLen) == 0 ? portOf(peer) : -1;
            fn(dup, static_cast<unsigned long>(st.st_ino), peerPort);
        }
        ::close(dup);
    }
}

}  // namespace

ConnectionWatch::ConnectionWatch(int port, std::chrono::milliseconds deadline, LogSink cut)
    : port_(port), deadline_(std::max(deadline, std::chrono::milliseconds(1))), cut_(std::move(cut)) {
    thread_ = std::thread([this] { run(); });
}

ConnectionWatch::~ConnectionWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::shared_ptr<void> ConnectionWatch::busy(int peerPort) {
    {
        std::lock_guard lock(mutex_);
        ++busy_[peerPort];
        lastActive_[peerPort] = Clock::now();
    }
    // The token holds no pointer back when the watch is gone first: the server ends every
    // request before it drops the watch.
    return std::shared_ptr<void>(nullptr, [this, peerPort](void *) {
        std::lock_guard lock(mutex_);
        if (--busy_[peerPort] <= 0)
            busy_.erase(peerPort);
        lastActive_[peerPort] = Clock::now();
    });
}

void ConnectionWatch::run() {
    // A few looks per deadline: a connection is cut at most a quarter deadline late.
    const auto tick = std::clamp(deadline_ / 4, std::chrono::milliseconds(20), std::chrono::milliseconds(1000));
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, tick, [this] { return stopping_.load(); })) {
        lock.unlock();
        scan();
        lock.lock();
    }
}

void ConnectionWatch::scan() {
    const auto now = Clock::now();
    std::unordered_set<unsigned long> seen;
    std::unordered_set<int> peers;
    std::vector<int> cut;
    forEachAccepted(port_, [&](int fd, unsigned long inode, int peerPort) {
        seen.insert(inode);
        peers.insert(peerPort);
        std::lock_guard lock(mutex_);
        auto [it, added] = idleSince_.try_emplace(inode, now);
        if (busy_.count(peerPort)) {
            it->second = now;
            return;
        }
        if (auto active = lastActive_.find(peerPort); active != lastActive_.end())
            it->second = std::max(it->second, active->second);
        if (now - it->second > deadline_) {
            ::shutdown(fd, SHUT_RDWR);
            cut.push_back(peerPort);
        }
    });
    {
        std::lock_guard lock(mutex_);
        std::erase_if(idleSince_, [&](const auto &e) { return !seen.count(e.first); });
        std::erase_if(lastActive_, [&](const auto &e) { return !peers.count(e.first) && !busy_.count(e.first); });
    }
    if (cut_)
        for (int peer : cut)
            cut_(peer);
}

void ConnectionWatch::shutDownAll(int port) {
    forEachAccepted(port, [](int fd, unsigned long, int) { ::shutdown(fd, SHUT_RDWR); });
}

}  // namespace sv::dev
