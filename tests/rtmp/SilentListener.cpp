/*
 * Binds a loopback TCP socket to a port the kernel picks and listens without accepting; when a
 * step fails, port() stays 0, so a test can check for it.
 */
#include "SilentListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentListener::SilentListener() {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(_fd, 8) != 0)
        return;
    socklen_t len = sizeof a;
    if (::getsockname(_fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        _port = ntohs(a.sin_port);
}

SilentListener::~SilentListener() {
    if (_fd >= 0)
        ::close(_fd);
}
