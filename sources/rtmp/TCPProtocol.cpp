/*
 * Joins a carrier's byte stream to the protocol above it in the stack. Input and status queries
 * are handed on to the near protocol, and without one they give a neutral answer: false, null, an
 * empty string or a default time point.
 */
#include "TCPProtocol.h"

#include "IOHandler.h"
#include "IOHandlerManager.h"
#include "ProtocolTypes.h"

TCPProtocol::TCPProtocol() : BaseProtocol(PT_TCP) {}

TCPProtocol::~TCPProtocol() {
    // The pointer is cleared before the carrier is told, so a call back into this object during
    // SetProtocol finds no carrier. The carrier is queued for deletion, not deleted here.
    if (_pCarrier) {
        IOHandler *carrier = _pCarrier;
        _pCarrier = nullptr;
        carrier->SetProtocol(nullptr);
        IOHandlerManager::EnqueueForDelete(carrier);
    }
}

IOBuffer *TCPProtocol::GetOutputBuffer() { return GetNearProtocol() ? GetNearProtocol()->GetOutputBuffer() : nullptr; }

bool TCPProtocol::EnqueueForOutbound() {
    if (_pCarrier)
        _pCarrier->SignalOutputData();
    return _pCarrier != nullptr;
}

// The amount is ignored; the near protocol gets the whole input buffer.
bool TCPProtocol::SignalInputData(int32_t recvAmount) { return SignalInputData(_inputBuffer); }

bool TCPProtocol::SignalInputData(IOBuffer &buffer) {
    return GetNearProtocol() ? GetNearProtocol()->SignalInputData(buffer) : false;
}

bool TCPProtocol::AwaitingData() const { return GetNearProtocol() && GetNearProtocol()->AwaitingData(); }

std::chrono::steady_clock::time_point TCPProtocol::AwaitingSince() const {
    return GetNearProtocol() ? GetNearProtocol()->AwaitingSince() : std::chrono::steady_clock::time_point{};
}

bool TCPProtocol::IsReceivingMedia() const { return GetNearProtocol() && GetNearProtocol()->IsReceivingMedia(); }

std::string TCPProtocol::OverdueReason(std::chrono::steady_clock::time_point now) {
    return GetNearProtocol() ? GetNearProtocol()->OverdueReason(now) : std::string();
}
