/*
 * Joins protocol layers into a chain through far and near pointers and passes I/O requests along
 * it towards the far end. Each layer registers with ProtocolManager when built and unregisters
 * when destroyed. Deletion is requested for the whole chain at once, and the chain's error text is
 * kept at its near end.
 */
#include "BaseProtocol.h"

#include "BaseClientApplication.h"
#include "IOBuffer.h"
#include "ProtocolManager.h"
#include "ProtocolTypes.h"

namespace {
uint32_t nextProtocolId = 1;
}

BaseProtocol::BaseProtocol(uint64_t type) : _type(type), _id(nextProtocolId++) {
    // Derived constructors have not run yet, so a virtual call made during registration would
    // reach this class's version.
    ProtocolManager::RegisterProtocol(this);
}

BaseProtocol::~BaseProtocol() {
    if (_pApplication)
        _pApplication->UnRegisterProtocol(this);
    _pApplication = nullptr;
    // The neighbours' pointers back to this layer are cleared so that they do not lead to a
    // deleted object.
    if (_pFarProtocol)
        _pFarProtocol->_pNearProtocol = nullptr;
    if (_pNearProtocol)
        _pNearProtocol->_pFarProtocol = nullptr;
    ProtocolManager::UnRegisterProtocol(this);
}

void BaseProtocol::SetFarProtocol(BaseProtocol *protocol) {
    _pFarProtocol = protocol;
    // Sets both directions, so one call to either setter joins two layers.
    if (protocol)
        protocol->_pNearProtocol = this;
}

void BaseProtocol::SetNearProtocol(BaseProtocol *protocol) {
    _pNearProtocol = protocol;
    if (protocol)
        protocol->_pFarProtocol = this;
}

BaseProtocol *BaseProtocol::GetFarEndpoint() {
    BaseProtocol *p = this;
    while (p->_pFarProtocol)
        p = p->_pFarProtocol;
    return p;
}

BaseProtocol *BaseProtocol::GetNearEndpoint() {
    BaseProtocol *p = this;
    while (p->_pNearProtocol)
        p = p->_pNearProtocol;
    return p;
}

bool BaseProtocol::Initialize(const Variant &parameters) {
    _customParameters = parameters;
    return true;
}

// Asks layer by layer until one overrides this; a far end that does not gives null.
IOHandler *BaseProtocol::GetIOHandler() { return _pFarProtocol ? _pFarProtocol->GetIOHandler() : nullptr; }

void BaseProtocol::SetIOHandler(IOHandler *handler) {
    if (_pFarProtocol)
        _pFarProtocol->SetIOHandler(handler);
}

// Without a far layer there is nothing to write to, which counts as success.
bool BaseProtocol::EnqueueForOutbound() { return _pFarProtocol ? _pFarProtocol->EnqueueForOutbound() : true; }

bool BaseProtocol::SignalInputData(int32_t recvAmount) { return false; }

void BaseProtocol::SetApplication(BaseClientApplication *application) {
    if (_pApplication == application)
        return;
    // The old application is told while GetApplication() still returns it.
    if (_pApplication)
        _pApplication->UnRegisterProtocol(this);
    _pApplication = application;
    if (_pApplication)
        _pApplication->RegisterProtocol(this);
}

void BaseProtocol::EnqueueForDelete() {
    for (BaseProtocol *p = GetFarEndpoint(); p; p = p->_pNearProtocol) {
        // The flag keeps a layer from being queued twice when several layers ask for the close.
        if (p->_enqueuedForDelete)
            continue;
        p->_enqueuedForDelete = true;
        ProtocolManager::EnqueueForDelete(p);
    }
}

void BaseProtocol::SetLastError(const std::string &error) {
    BaseProtocol *near = GetNearEndpoint();
    // The first error wins, so later failures that follow from it do not hide the cause.
    if (near->_lastError.empty())
        near->_lastError = error;
}

std::string BaseProtocol::GetLastError() { return GetNearEndpoint()->_lastError; }

std::string BaseProtocol::ToString() {
    std::string s;
    for (BaseProtocol *p = GetFarEndpoint(); p; p = p->_pNearProtocol)
        s += (s.empty() ? "" : "->") + TagToString(p->_type) + "(" + std::to_string(p->_id) + ")";
    return s;
}
