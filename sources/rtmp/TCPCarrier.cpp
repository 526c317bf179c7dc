#include "TCPCarrier.h"

#include "BaseProtocol.h"
#include "IOBuffer.h"
#include "Logger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

TCPCarrier::TCPCarrier(int fd, double readTimeoutSeconds, double writeTimeoutSeconds)
    : IOHandler(fd, IOHT_TCP_CARRIER), _readTimeout(readTimeoutSeconds), _writeTimeout(writeTimeoutSeconds),
      _lastRead(Clock::now()), _lastWrite(_lastRead) {}

TCPCarrier::~TCPCarrier() {
    if (_pProtocol) {
        BaseProtocol *p = _pProtocol;
        _pProtocol = nullptr;
        p->SetIOHandler(nullptr);
        p->EnqueueForDelete();
    }
}

bool TCPCarrier::Fail(const std::string &reason) {
    if (_pProtocol)
        _pProtocol->SetLastError(reason);
    FATAL("%s", reason.c_str());
    return false;
}

// A peer that closes with our last bytes unread (FFmpeg's server, once it has sent its file) ends
// with a reset instead of a close. Either is the same end: a failure only while an answer is owed.
bool TCPCarrier::PeerEnded(const char *how) {
    if (_pProtocol->GetLastError().empty() && _pProtocol->AwaitingData())
        _pProtocol->SetLastError(std::string("connection ") + how + " by the server");
    INFO("connection %s by the peer", how);
    return false;
}

bool TCPCarrier::WantsWrite() const {
    if (!_pProtocol || _peerGone)
        return false;
    IOBuffer *out = _pProtocol->GetOutputBuffer();
    return out && out->GetAvailableBytesCount() > 0;
}

void TCPCarrier::SignalOutputData() {
    // Try at once: most writes fit the socket buffer and save a pass of the loop.
    if (WantsWrite() && !OnEvent(false, true) && _pProtocol)
        _pProtocol->EnqueueForDelete();
}

bool TCPCarrier::OnEvent(bool readable, bool writable) {
    if (!_pProtocol)
        return false;
    if (readable) {
        IOBuffer *in = _pProtocol->GetInputBuffer();
        uint8_t chunk[65536];
        ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
        if (n == 0)
            return PeerEnded(_peerGone ? "reset" : "closed");
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return true;
            if (errno == ECONNRESET)
                return PeerEnded("reset");
            return Fail(std::string("read failed: ") + std::strerror(errno));
        }
        _lastRead = Clock::now();
        // Acknowledge at once: a server that writes its answers in small pieces with Nagle on
        // (FFmpeg's) otherwise holds each next piece until our delayed ACK, 40 ms a time.
        int one = 1;
        setsockopt(_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        in->ReadFromBuffer(chunk, uint32_t(n));
        if (!_pProtocol->SignalInputData(int32_t(n))) {
            if (_pProtocol)
                _pProtocol->SetLastError("protocol error");
            return false;
        }
        if (!_pProtocol || _pProtocol->IsEnqueueForDelete())
            return false;
    }
    if ((writable || readable) && !_peerGone) {
        IOBuffer *out = _pProtocol->GetOutputBuffer();
        while (out && out->GetAvailableBytesCount() > 0) {
            ssize_t n = ::send(_fd, out->GetPointer(), out->GetAvailableBytesCount(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                if (errno == EINTR)
                    continue;
                if (errno == ECONNRESET || errno == EPIPE) {
                    // The peer has gone, but what it sent before it went is still ours to read (a
                    // played stream's last frames and its end): nothing more is written, and the
                    // read side meets the end and judges it.
                    _peerGone = true;
                    out->IgnoreAll();
                    break;
                }
                return Fail(std::string("write failed: ") + std::strerror(errno));
            }
            out->Ignore(uint32_t(n));
            if (n > 0)
                _lastWrite = Clock::now();
        }
    }
    return true;
}

bool TCPCarrier::CheckTimeouts(Clock::time_point now) {
    if (!_pProtocol)
        return true;
    if (!WantsWrite())
        _lastWrite = now;
    else if (_writeTimeout > 0 && std::chrono::duration<double>(now - _lastWrite).count() > _writeTimeout) {
        char text[64];
        std::snprintf(text, sizeof text, "the server took no bytes for %g s", _writeTimeout);
        return Fail(text);
    }
    if (std::string overdue = _pProtocol->OverdueReason(now); !overdue.empty())
        return Fail(overdue);
    if (_readTimeout <= 0 || !(_pProtocol->AwaitingData() || _pProtocol->IsReceivingMedia())) {
        _lastRead = now;
        return true;
    }
    // Silence counts from the last byte, or from when an answer became owed if that is later: a
    // quiet spell while nothing was owed is not the server's (the last check that saw it may lie
    // well back on a busy machine). An answer owed that long then meets its own deadline as well,
    // which is checked first and names what was late.
    const Clock::time_point since = std::max(_lastRead, _pProtocol->AwaitingSince());
    if (std::chrono::duration<double>(now - since).count() > _readTimeout) {
        char text[64];
        std::snprintf(text, sizeof text, "the server sent nothing for %g s", _readTimeout);
        return Fail(text);
    }
    return true;
}
