// The application's logic for one protocol type; the application owns it and registers it.
#pragma once

#include "Variant.h"

class BaseClientApplication;
class BaseProtocol;

class BaseAppProtocolHandler {
public:
    explicit BaseAppProtocolHandler(const Variant &configuration);
    virtual ~BaseAppProtocolHandler();
    void SetApplication(BaseClientApplication *application) { _pApplication = application; }
    BaseClientApplication *GetApplication() const { return _pApplication; }
    const Variant &GetConfiguration() const { return _configuration; }
    virtual void RegisterProtocol(BaseProtocol *protocol) {}
    virtual void UnRegisterProtocol(BaseProtocol *protocol) {}

protected:
    Variant _configuration;
    BaseClientApplication *_pApplication = nullptr;
};
