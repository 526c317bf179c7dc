// An application: takes the protocol stacks made for it, hands each to the handler registered for
// its protocol type, and owns the streams manager of its streams. Configuration keys: "name"
// (how connection parameters find it) and "default" (it takes stacks that name no application).
#pragma once

#include "Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class BaseAppProtocolHandler;
class BaseInStream;
class BaseOutStream;
class BaseProtocol;
class BaseStream;
class StreamsManager;

class BaseClientApplication {
public:
    explicit BaseClientApplication(const Variant &configuration);
    virtual ~BaseClientApplication();
    BaseClientApplication(const BaseClientApplication &) = delete;
    BaseClientApplication &operator=(const BaseClientApplication &) = delete;

    virtual bool Initialize();
    uint32_t GetId() const { return _id; }
    const std::string &GetName() const { return _name; }
    bool IsDefault() const { return _isDefault; }
    const Variant &GetConfiguration() const { return _configuration; }
    StreamsManager *GetStreamsManager() { return _pStreamsManager.get(); }

    void RegisterAppProtocolHandler(uint64_t protocolType, BaseAppProtocolHandler *handler);
    void UnRegisterAppProtocolHandler(uint64_t protocolType);
    BaseAppProtocolHandler *GetProtocolHandler(uint64_t protocolType);
    BaseAppProtocolHandler *GetProtocolHandler(BaseProtocol *protocol);

    virtual void RegisterProtocol(BaseProtocol *protocol);
    virtual void UnRegisterProtocol(BaseProtocol *protocol);

    // A TCP connect made for this application failed or timed out.
    virtual void OutboundConnectionFailed(const Variant &parameters, const std::string &reason);

    virtual void SignalStreamRegistered(BaseStream *stream);
    virtual void SignalStreamUnRegistered(BaseStream *stream);
    virtual void SignalLinkingStreams(BaseInStream *inStream, BaseOutStream *outStream);
    virtual void SignalUnLinkingStreams(BaseInStream *inStream, BaseOutStream *outStream);

protected:
    Variant _configuration;

private:
    uint32_t _id;
    std::string _name;
    bool _isDefault = false;
    std::map<uint64_t, BaseAppProtocolHandler *> _protocolsHandlers;
    std::unique_ptr<StreamsManager> _pStreamsManager;
};
