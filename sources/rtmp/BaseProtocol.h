// One layer of a protocol stack. The far end touches the network (TCPProtocol); the near end
// speaks to the application (OutboundRTMPProtocol). Stacks are owned by ProtocolManager and
// deleted together after EnqueueForDelete.
#pragma once

#include "Variant.h"

#include <chrono>
#include <cstdint>
#include <string>

class BaseClientApplication;
class IOBuffer;
class IOHandler;

class BaseProtocol {
public:
    explicit BaseProtocol(uint64_t type);
    virtual ~BaseProtocol();
    BaseProtocol(const BaseProtocol &) = delete;
    BaseProtocol &operator=(const BaseProtocol &) = delete;

    uint32_t GetId() const { return _id; }
    uint64_t GetType() const { return _type; }
    BaseProtocol *GetFarProtocol() const { return _pFarProtocol; }
    BaseProtocol *GetNearProtocol() const { return _pNearProtocol; }
    void SetFarProtocol(BaseProtocol *protocol);
    void SetNearProtocol(BaseProtocol *protocol);
    BaseProtocol *GetFarEndpoint();
    BaseProtocol *GetNearEndpoint();

    virtual bool Initialize(const Variant &parameters);
    Variant &GetCustomParameters() { return _customParameters; }

    virtual IOHandler *GetIOHandler();
    virtual void SetIOHandler(IOHandler *handler);
    virtual IOBuffer *GetInputBuffer() { return nullptr; }
    virtual IOBuffer *GetOutputBuffer() { return nullptr; }
    // Bytes for the network: asks the far end to write them.
    virtual bool EnqueueForOutbound();
    virtual bool SignalInputData(int32_t recvAmount);
    virtual bool SignalInputData(IOBuffer &buffer) = 0;
    // True while the protocol waits for an answer the peer owes (the carrier's read time-out
    // applies then, and a close by the peer is an error).
    virtual bool AwaitingData() const { return false; }
    // When the wait for what the peer owes began (the oldest answer still owed); the clock's
    // epoch when nothing is owed. The read time-out counts the peer's silence from there at the
    // earliest.
    virtual std::chrono::steady_clock::time_point AwaitingSince() const { return {}; }
    // True while the peer owes a steady flow (a played stream): the read time-out applies then too.
    virtual bool IsReceivingMedia() const { return false; }
    // Why the peer is late at `now` (an answer or media past its deadline), empty while it is not;
    // the carrier ends the connection with this reason.
    virtual std::string OverdueReason(std::chrono::steady_clock::time_point /*now*/) { return {}; }

    virtual void SetApplication(BaseClientApplication *application);
    BaseClientApplication *GetApplication() const { return _pApplication; }

    // Closes the whole stack; it is deleted by ProtocolManager::CleanupDeadProtocols.
    void EnqueueForDelete();
    bool IsEnqueueForDelete() const { return _enqueuedForDelete; }
    // Why the connection ended (first error of the stack), empty when it ended cleanly.
    void SetLastError(const std::string &error);
    std::string GetLastError();

    virtual std::string ToString();
    // Called by ProtocolManager just before deleting the protocol, while it is still whole: a
    // protocol releases here what others may want to see it release (streams, for one).
    virtual void ReleaseResources() {}

protected:
    Variant _customParameters;

private:
    uint64_t _type;
    uint32_t _id;
    BaseProtocol *_pFarProtocol = nullptr;
    BaseProtocol *_pNearProtocol = nullptr;
    BaseClientApplication *_pApplication = nullptr;
    bool _enqueuedForDelete = false;
    std::string _lastError;
};
