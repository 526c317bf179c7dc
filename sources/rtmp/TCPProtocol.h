// The far end of a stack: bytes in from its carrier go up to the near protocol, and the near
// protocol's output buffer is what the carrier writes.
#pragma once

#include "BaseProtocol.h"
#include "IOBuffer.h"

class TCPProtocol : public BaseProtocol {
public:
    TCPProtocol();
    ~TCPProtocol() override;

    IOHandler *GetIOHandler() override { return _pCarrier; }
    void SetIOHandler(IOHandler *handler) override { _pCarrier = handler; }
    IOBuffer *GetInputBuffer() override { return &_inputBuffer; }
    IOBuffer *GetOutputBuffer() override;
    bool EnqueueForOutbound() override;
    bool SignalInputData(int32_t recvAmount) override;
    bool SignalInputData(IOBuffer &buffer) override;
    bool AwaitingData() const override;
    std::chrono::steady_clock::time_point AwaitingSince() const override;
    bool IsReceivingMedia() const override;
    std::string OverdueReason(std::chrono::steady_clock::time_point now) override;

private:
    IOHandler *_pCarrier = nullptr;
    IOBuffer _inputBuffer;
};
