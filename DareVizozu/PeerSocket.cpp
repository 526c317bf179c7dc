/*
 * Swaps, hands out and releases a shared socket under a mutex. Each removal moves the old peer
 * into a local, so shutdown() runs after the lock is released and on a descriptor that is still
 * open.
 */
#include "PeerSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

PeerSocket::Peer::~Peer() {
    if (fd >= 0) ::close(fd);
}

void PeerSocket::replace(int fd) {
    std::shared_ptr<Peer> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(current_, fd >= 0 ? std::make_shared<Peer>(fd) : nullptr);
        fd_ = fd >= 0 ? fd : -1;
    }
    if (old) ::shutdown(old->fd, SHUT_RDWR);
}

PeerSocket::Ref PeerSocket::take() const {
    std::lock_guard lock(mutex_);
    return current_;
}

bool PeerSocket::drop(const Ref &peer) {
    std::shared_ptr<Peer> old;
    {
        std::lock_guard lock(mutex_);
        // A thread that failed on an earlier peer must not remove the one that has since replaced
        // it.
        if (!peer || current_ != peer) return false;
        old = std::move(current_);
        fd_ = -1;
    }
    ::shutdown(old->fd, SHUT_RDWR);
    return true;
}

int PeerSocket::clear() {
    std::shared_ptr<Peer> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(current_);
        fd_ = -1;
    }
    if (!old) return -1;
    ::shutdown(old->fd, SHUT_RDWR);
    return old->fd;
}
