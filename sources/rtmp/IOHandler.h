// One watched file descriptor of the select loop. Handlers are created on the loop's thread,
// registered with IOHandlerManager, and deleted by it after EnqueueForDelete.
#pragma once

#include <chrono>
#include <cstdint>

class BaseProtocol;

enum IOHandlerType { IOHT_TCP_CONNECTOR, IOHT_TCP_CARRIER };

class IOHandler {
public:
    using Clock = std::chrono::steady_clock;

    IOHandler(int fd, IOHandlerType type);
    virtual ~IOHandler();
    IOHandler(const IOHandler &) = delete;
    IOHandler &operator=(const IOHandler &) = delete;

    uint32_t GetId() const { return _id; }
    int GetFd() const { return _fd; }
    IOHandlerType GetType() const { return _type; }
    BaseProtocol *GetProtocol() const { return _pProtocol; }
    virtual void SetProtocol(BaseProtocol *protocol) { _pProtocol = protocol; }

    virtual bool WantsRead() const { return true; }
    virtual bool WantsWrite() const { return false; }
    // A ready descriptor; false ends the handler (and its protocol stack).
    virtual bool OnEvent(bool readable, bool writable) = 0;
    // Called every pass with the time; false ends the handler (a time-out).
    virtual bool CheckTimeouts(Clock::time_point now) { return true; }
    // The protocol has bytes to write.
    virtual void SignalOutputData() {}

protected:
    int _fd;
    BaseProtocol *_pProtocol = nullptr;

private:
    uint32_t _id;
    IOHandlerType _type;
};
