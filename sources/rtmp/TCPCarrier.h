// A connected TCP socket carrying one protocol stack. Reads feed the stack; writes drain the
// stack's output buffer when the socket can take them. A peer that stays silent while the stack
// awaits an answer or plays a stream ends the connection after the read time-out; bytes to write
// that the socket has not taken for the write time-out end it too (a peer that stopped reading),
// and so does a deadline of the stack (OverdueReason). Each with a one-line reason. A peer's close
// or reset ends the connection, a failure only while an answer is owed.
#pragma once

#include "IOHandler.h"

class TCPCarrier : public IOHandler {
public:
    // A time-out of 0 or less is off.
    TCPCarrier(int fd, double readTimeoutSeconds, double writeTimeoutSeconds);
    ~TCPCarrier() override;

    bool WantsWrite() const override;
    bool OnEvent(bool readable, bool writable) override;
    bool CheckTimeouts(Clock::time_point now) override;
    void SignalOutputData() override;

private:
    bool Fail(const std::string &reason);
    // The peer closed or reset the connection ("closed", "reset"); false.
    bool PeerEnded(const char *how);
    double _readTimeout;
    double _writeTimeout;
    Clock::time_point _lastRead;
    Clock::time_point _lastWrite;   // the socket last took bytes, or had none to take
    bool _peerGone = false;         // a write met the peer's reset: only reading is left
};
