/*
 * Routes each protocol that joins or leaves an application to the handler registered under that
 * protocol's type, and does nothing when there is none. Handlers are held as bare pointers that
 * are not deleted here, while the streams manager is owned. The name and default flag are read
 * once at construction, and Initialize then rejects an application without a name.
 */
#include "BaseClientApplication.h"

#include "BaseAppProtocolHandler.h"
#include "BaseProtocol.h"
#include "Logger.h"
#include "StreamsManager.h"

namespace {
uint32_t nextApplicationId = 1;
}

BaseClientApplication::BaseClientApplication(const Variant &configuration)
    : _configuration(configuration), _id(nextApplicationId++),
      _pStreamsManager(std::make_unique<StreamsManager>(this)) {
    // A missing or non-string name leaves _name empty, which makes Initialize fail.
    if (_configuration["name"].IsString())
        _name = std::string(_configuration["name"]);
    // The type is tested first, so a value of another type means false and is not converted.
    _isDefault = _configuration["default"].IsBoolean() && bool(_configuration["default"]);
}

BaseClientApplication::~BaseClientApplication() {
    // The manager still exists here; the unique_ptr deletes it only after this body has run.
    _pStreamsManager->Detach();
}

bool BaseClientApplication::Initialize() {
    if (_name.empty()) {
        FATAL("Application has no name");
        return false;
    }
    return true;
}

void BaseClientApplication::RegisterAppProtocolHandler(uint64_t protocolType, BaseAppProtocolHandler *handler) {
    // A later registration for the same type replaces the entry. A null handler is stored too, and
    // lookups then give null as for an unknown type.
    _protocolsHandlers[protocolType] = handler;
    if (handler)
        handler->SetApplication(this);
}

void BaseClientApplication::UnRegisterAppProtocolHandler(uint64_t protocolType) {
    auto it = _protocolsHandlers.find(protocolType);
    if (it == _protocolsHandlers.end())
        return;
    if (it->second)
        it->second->SetApplication(nullptr);
    _protocolsHandlers.erase(it);
}

BaseAppProtocolHandler *BaseClientApplication::GetProtocolHandler(uint64_t protocolType) {
    auto it = _protocolsHandlers.find(protocolType);
    return it == _protocolsHandlers.end() ? nullptr : it->second;
}

BaseAppProtocolHandler *BaseClientApplication::GetProtocolHandler(BaseProtocol *protocol) {
    return protocol ? GetProtocolHandler(protocol->GetType()) : nullptr;
}

void BaseClientApplication::RegisterProtocol(BaseProtocol *protocol) {
    if (BaseAppProtocolHandler *h = GetProtocolHandler(protocol))
        h->RegisterProtocol(protocol);
}

void BaseClientApplication::UnRegisterProtocol(BaseProtocol *protocol) {
    if (BaseAppProtocolHandler *h = GetProtocolHandler(protocol))
        h->UnRegisterProtocol(protocol);
}

void BaseClientApplication::OutboundConnectionFailed(const Variant &parameters, const std::string &reason) {}
void BaseClientApplication::SignalStreamRegistered(BaseStream *stream) {}
void BaseClientApplication::SignalStreamUnRegistered(BaseStream *stream) {}
void BaseClientApplication::SignalLinkingStreams(BaseInStream *inStream, BaseOutStream *outStream) {}
void BaseClientApplication::SignalUnLinkingStreams(BaseInStream *inStream, BaseOutStream *outStream) {}
