// A non-blocking TCP connect. When the socket connects, the protocol chain is built on it and
// handed to `created`; when it fails or takes longer than the connect time-out, the application
// named in the parameters is told through OutboundConnectionFailed.
#pragma once

#include "IOHandler.h"
#include "Variant.h"

#include <string>
#include <vector>

class TCPConnector : public IOHandler {
public:
    using CreatedFn = bool (*)(BaseProtocol *protocol, Variant &parameters);

    // Starts the connect; false (and nothing left behind) when it cannot even start.
    static bool Connect(const std::string &ip, uint16_t port, const std::vector<uint64_t> &chain,
                        const Variant &parameters, CreatedFn created);
    ~TCPConnector() override;

    bool WantsRead() const override { return false; }
    bool WantsWrite() const override { return true; }
    bool OnEvent(bool readable, bool writable) override;
    bool CheckTimeouts(Clock::time_point now) override;

private:
    TCPConnector(int fd, std::string target, std::vector<uint64_t> chain, Variant parameters, CreatedFn created);
    bool Fail(const std::string &reason);

    std::string _target;
    std::vector<uint64_t> _chain;
    Variant _parameters;
    CreatedFn _created;
    Clock::time_point _deadline;
    bool _done = false;
};

// Reads a time-out in seconds from connection parameters, with a default.
double TimeoutParameter(const Variant &parameters, const char *key, double fallback);
