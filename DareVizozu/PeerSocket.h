#pragma once
// The one connected peer of a PCM server. Threads that send or receive hold the peer they took
// for as long as they use it; a replaced or dropped peer is shut down at once (so a blocked
// send or receive wakes) but its descriptor is closed only when its last user lets go. A number
// still in use is therefore never closed and handed to another file or socket meanwhile.

#include <atomic>
#include <memory>
#include <mutex>

class PeerSocket {
public:
    struct Peer {
        explicit Peer(int fd) : fd(fd) {}
        ~Peer();
        Peer(const Peer &) = delete;
        Peer &operator=(const Peer &) = delete;
        const int fd;
    };
    using Ref = std::shared_ptr<const Peer>;

    PeerSocket() = default;
    ~PeerSocket() { clear(); }
    PeerSocket(const PeerSocket &) = delete;
    PeerSocket &operator=(const PeerSocket &) = delete;

    // Makes `fd` the peer (taking ownership); the previous one is shut down and let go.
    void replace(int fd);
    // The current peer, or null.
    Ref take() const;
    // Lets go of `peer` if it is still the current one (it failed); true when it was.
    bool drop(const Ref &peer);
    // Shuts down and lets go of the current peer; answers its number (-1: none).
    int clear();
    // The current number, -1 when none: for logs and checks, lock-free (render callbacks ask).
    int fd() const { return fd_.load(std::memory_order_acquire); }
    bool has() const { return fd() >= 0; }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Peer> current_;
    std::atomic<int> fd_{-1};
};
