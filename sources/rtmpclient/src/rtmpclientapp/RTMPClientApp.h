// The client's one application in the RTMP layer: owns the protocol handler of outbound RTMP
// connections, reports connects that fail before the handshake to their NetConnection at once,
// and passes stream unregistration to the handler.
#pragma once

#include "BaseClientApplication.h"

#include <memory>
#include <string>

namespace app_rtmpclient {

class RTMPAppProtocolHandler;

class RTMPClientApp : public BaseClientApplication {
public:
    RTMPClientApp();
    ~RTMPClientApp() override;

    bool Initialize() override;
    void SignalStreamUnRegistered(BaseStream *stream) override;
    void SignalUnLinkingStreams(BaseInStream *inStream, BaseOutStream *outStream) override;
    void OutboundConnectionFailed(const Variant &parameters, const std::string &reason) override;

    static const Variant &configuration();
    // The connect of connection `connectionId` failed before an RTMP session existed (name
    // look-up, TCP connect, handshake): the connection leaves the registry, so it can connect
    // again, and its owner hears {"code": "NetConnection.Connect.Failed", "description": reason}.
    static void reportConnectFailure(uint32_t connectionId, const std::string &reason);

private:
    std::unique_ptr<RTMPAppProtocolHandler> _handler;
};

// After every pass of the RTMP loop: each connection whose protocol died hears {"islive": false}
// (with the layer's reason as "description" when it has one) once, is closed and leaves the registry; one whose connect died before it had a protocol hears
// its failure.
void checkDeadProtocols();

}  // namespace app_rtmpclient
