// The application side of RTMP connections: dispatches decoded messages to the Process*
// operations, numbers tracked commands and routes each answer ("_result"/"_error") to the
// operation for the command it answers, and answers pings. Subclasses override what they need;
// any false result closes the connection.
#pragma once

#include "BaseAppProtocolHandler.h"

#include <cstdint>

class BaseRTMPProtocol;
class OutboundRTMPProtocol;

class BaseRTMPAppProtocolHandler : public BaseAppProtocolHandler {
public:
    explicit BaseRTMPAppProtocolHandler(const Variant &configuration);
    ~BaseRTMPAppProtocolHandler() override;

    // The TCP connection and the handshake are done; the base sends nothing.
    virtual bool OutboundConnectionEstablished(OutboundRTMPProtocol *pFrom);
    // Every decoded message other than audio and video.
    virtual bool InboundMessageAvailable(BaseRTMPProtocol *pFrom, Variant &request);

    virtual bool ProcessUsrCtrl(BaseRTMPProtocol *pFrom, Variant &request);
    virtual bool ProcessNotify(BaseRTMPProtocol *pFrom, Variant &request);
    virtual bool ProcessInvoke(BaseRTMPProtocol *pFrom, Variant &request);
    virtual bool ProcessInvokeOnStatus(BaseRTMPProtocol *pFrom, Variant &request);
    // A command from the server this handler does not know ("onBWDone", "close", ...).
    virtual bool ProcessInvokeGeneric(BaseRTMPProtocol *pFrom, Variant &request);
    virtual bool ProcessInvokeResult(BaseRTMPProtocol *pFrom, Variant &response);
    virtual bool ProcessInvokeConnectResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response);
    virtual bool ProcessInvokeCreateStreamResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response);
    virtual bool ProcessInvokeGenericResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response);
    // Audio or video for a stream id that holds no playing stream.
    virtual bool FeedAVData(BaseRTMPProtocol *pFrom, const uint8_t *pData, uint32_t dataLength,
                            uint32_t processedLength, uint32_t totalLength, double pts, double dts, bool isAudio);

    // Sends a message; with trackResponse a command gets the connection's next transaction id
    // and its answer comes back to the Process*Result operations with it.
    bool SendRTMPMessage(BaseRTMPProtocol *pTo, Variant &message, bool trackResponse = false);
};
