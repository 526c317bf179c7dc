// A connected TCP socket carrying one protocol stack. Reads feed the stack; writes drain the
// stack's output buffer when the socket can take them. A peer that stays silent while the stack
// awaits an answer or plays a stream ends the connection after the read time-out.
#pragma once

#include "IOHandler.h"

class TCPCarrier : public IOHandler {
public:
    TCPCarrier(int fd, double readTimeoutSeconds);
    ~TCPCarrier() override;

    bool WantsWrite() const override;
    bool OnEvent(bool readable, bool writable) override;
    bool CheckTimeouts(Clock::time_point now) override;
    void SignalOutputData() override;

private:
    bool Fail(const std::string &reason);
    double _readTimeout;
    Clock::time_point _lastRead;
};
