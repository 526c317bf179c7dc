// rtmp-tool's RTMP logic: connect, createStream, then publish or play, reporting to the session.
#pragma once

#include "BaseRTMPAppProtocolHandler.h"

class ToolApplication;

// Keeps no progress of its own: the order of the calls follows from the server's answers, and
// results go to the session.
class ToolHandler : public BaseRTMPAppProtocolHandler {
public:
    ToolHandler(const Variant &configuration, ToolApplication *session);

    bool OutboundConnectionEstablished(OutboundRTMPProtocol *pFrom) override;
    // Returning false follows a rejected answer, already reported to the session, or a failed
    // send.
    bool ProcessInvokeConnectResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool ProcessInvokeCreateStreamResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool ProcessInvokeOnStatus(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool ProcessInvokeGeneric(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool ProcessInvokeGenericResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool ProcessNotify(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool ProcessUsrCtrl(BaseRTMPProtocol *pFrom, Variant &request) override;

private:
    // Not owned. The session holds this handler in a unique_ptr, so it outlives the handler.
    ToolApplication *_session;
};
