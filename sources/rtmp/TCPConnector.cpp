/*
 * Opens an outbound TCP connection without blocking and turns it into a running protocol stack.
 * Connect starts the attempt and registers a connector, which waits until the socket is writable
 * or the deadline passes. On success OnEvent builds the protocol chain, moves the socket to a
 * TCPCarrier, links the two and calls the created callback. A refused or late attempt goes through
 * Fail, which tells the application. The _done flag makes sure that a finished connector does
 * nothing more.
 */
#include "TCPConnector.h"

#include "BaseClientApplication.h"
#include "BaseProtocol.h"
#include "ClientApplicationManager.h"
#include "IOHandlerManager.h"
#include "Logger.h"
#include "ProtocolFactoryManager.h"
#include "TCPCarrier.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// A missing or non-numeric value gives the fallback instead of an error.
double TimeoutParameter(const Variant &parameters, const char *key, double fallback) {
    if (parameters.HasKey(key) && parameters[key].IsNumeric())
        return double(parameters[key]);
    return fallback;
}

namespace {
BaseClientApplication *applicationFor(const Variant &parameters) {
    BaseClientApplication *app = nullptr;
    if (parameters["name"].IsString())
        app = ClientApplicationManager::FindAppByName(parameters["name"]);
    // An unknown or absent name falls back to the default application, which may still be null;
    // Fail checks for that.
    return app ? app : ClientApplicationManager::GetDefaultApplication();
}
} // namespace

TCPConnector::TCPConnector(int fd, std::string target, std::vector<uint64_t> chain, Variant parameters,
                           CreatedFn created)
    : IOHandler(fd, IOHT_TCP_CONNECTOR), _target(std::move(target)), _chain(std::move(chain)),
      _parameters(std::move(parameters)), _created(created) {
    double timeout = TimeoutParameter(_parameters, "connectTimeout", 10);
    // Converted to milliseconds so that fractions count: 2.5 becomes 2500.
    _deadline = Clock::now() + std::chrono::milliseconds(int64_t(timeout * 1000));
}

TCPConnector::~TCPConnector() = default;

// True means only that the attempt is under way. Errors found here are logged and returned as
// false, without a call to the application.
bool TCPConnector::Connect(const std::string &ip, uint16_t port, const std::vector<uint64_t> &chain,
                           const Variant &parameters, CreatedFn created) {
    sockaddr_storage addr{};
    socklen_t addrLen = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&addr);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&addr);
    // Only numeric addresses are accepted, IPv4 tried first and then IPv6; host names have to be
    // resolved by the caller.
    if (inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        addrLen = sizeof *v4;
    } else if (inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        addrLen = sizeof *v6;
    } else {
        FATAL("Invalid address: %s", ip.c_str());
        return false;
    }
    if (chain.empty()) {
        FATAL("No protocol chain for %s:%u", ip.c_str(), port);
        return false;
    }
    int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FATAL("Unable to create socket: %s", std::strerror(errno));
        return false;
    }
    int one = 1;
    // Turns Nagle's algorithm off, so small messages are not held back waiting for an
    // acknowledgement.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // EINPROGRESS is the normal answer of a non-blocking connect; the outcome is read later in
    // OnEvent.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), addrLen) != 0 && errno != EINPROGRESS) {
        FATAL("Unable to connect to %s:%u: %s", ip.c_str(), port, std::strerror(errno));
        ::close(fd);
        return false;
    }
    auto *connector = new TCPConnector(fd, ip + ":" + std::to_string(port), chain, parameters, created);
    if (!IOHandlerManager::RegisterIOHandler(connector)) {
        delete connector;
        return false;
    }
    return true;
}

bool TCPConnector::Fail(const std::string &reason) {
    FATAL("%s", reason.c_str());
    // Set before the application is called, so an event or time-out check that follows cannot
    // report the failure again.
    _done = true;
    if (BaseClientApplication *app = applicationFor(_parameters))
        app->OutboundConnectionFailed(_parameters, reason);
    return false;
}

bool TCPConnector::OnEvent(bool readable, bool writable) {
    // Readability alone says nothing about the connect, so the connector goes on waiting for
    // writability.
    if (_done || !writable)
        return !_done;
    int err = 0;
    socklen_t len = sizeof err;
    // A writable socket may also be one whose connect failed; SO_ERROR holds the actual result.
    if (getsockopt(_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    if (err != 0)
        return Fail("Unable to connect to " + _target + ": " + std::strerror(err));
    _done = true;
    // The chain is built before the socket changes hands, so if this fails the connector still
    // owns it.
    BaseProtocol *near = ProtocolFactoryManager::CreateProtocolChain(_chain, _parameters);
    if (!near)
        return Fail("Unable to create the protocol chain for " + _target);
    auto *carrier = new TCPCarrier(_fd, TimeoutParameter(_parameters, "readTimeout", 10),
                                   TimeoutParameter(_parameters, "writeTimeout", 10));
    // Without this the connector and the carrier would both hold the same descriptor.
    _fd = -1; // the carrier owns the socket now
    if (!IOHandlerManager::RegisterIOHandler(carrier)) {
        delete carrier;
        near->EnqueueForDelete();
        return false;
    }
    // The far end of the chain is the one that talks to the socket, and it is linked with the
    // carrier in both directions. The callback gets the near end, and only once those links exist.
    BaseProtocol *far = near->GetFarEndpoint();
    far->SetIOHandler(carrier);
    carrier->SetProtocol(far);
    // If the callback declines the connection, both the chain and the carrier are queued for
    // deletion.
    if (!_created(near, _parameters)) {
        near->EnqueueForDelete();
        IOHandlerManager::EnqueueForDelete(carrier);
    }
    return false; // the connector's job is done either way
}

bool TCPConnector::CheckTimeouts(Clock::time_point now) {
    if (_done)
        return false;
    if (now > _deadline)
        return Fail("Timed out connecting to " + _target);
    return true;
}
