// The client's logic for every outbound RTMP connection: the connect exchange, stream commands,
// the server's stream status, notifications and user control messages turned into NetConnection
// and NetStream events, and published media framed as FLV tag bodies. Runs on the RTMP thread;
// it keeps no state of its own (connections and streams are found through the registry).
#pragma once

#include "BaseRTMPAppProtocolHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class BaseStream;
class URI;

namespace app_rtmpclient {

class StreamAVPacket;
class StreamParam;

class RTMPAppProtocolHandler : public BaseRTMPAppProtocolHandler {
public:
    explicit RTMPAppProtocolHandler(const Variant &configuration);
    ~RTMPAppProtocolHandler() override;

    bool OutboundConnectionEstablished(OutboundRTMPProtocol *pFrom) override;
    bool InboundMessageAvailable(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool ProcessUsrCtrl(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool ProcessNotify(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool ProcessInvokeOnStatus(BaseRTMPProtocol *pFrom, Variant &request) override;
    bool ProcessInvokeConnectResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool ProcessInvokeCreateStreamResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool ProcessInvokeGenericResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool FeedAVData(BaseRTMPProtocol *pFrom, const uint8_t *pData, uint32_t dataLength, uint32_t processedLength,
                    uint32_t totalLength, double pts, double dts, bool isAudio) override;

    bool SendInvokeConnect(BaseRTMPProtocol *pTo, URI uri, const Variant &extraArguments);
    bool SendInvoke(BaseRTMPProtocol *pTo, const std::string &functionName, const Variant &argument);
    bool SendInvokeCreateStream(BaseRTMPProtocol *pTo, uint32_t &transactionId);
    bool SendInvokePublish(BaseRTMPProtocol *pTo, uint32_t streamId, const std::string &streamName,
                           const std::string &type);
    bool SendInvokePlay(BaseRTMPProtocol *pTo, uint32_t streamId, const std::string &streamName, double start,
                        double length);
    bool SendInvokeCloseStream(BaseRTMPProtocol *pTo, uint32_t streamId);
    bool SendNotify(BaseRTMPProtocol *pTo, uint32_t streamId, const std::string &handlerName, const Variant &arguments);
    void SignalStreamUnRegistered(BaseStream *stream);

    bool SendMedia(BaseRTMPProtocol *pTo, uint32_t streamId, const StreamAVPacket &packet, const StreamParam &param);
    bool __SendMedia_noLock(BaseRTMPProtocol *pTo, uint32_t streamId, const StreamAVPacket &packet,
                            const StreamParam &param);

    // The application name a URI's path and query give ("/live/" -> "live"); empty for none.
    static std::string appName(const URI &uri);
    // FLV tag bodies of one packet.
    static std::vector<uint8_t> videoTagBody(const StreamAVPacket &packet);
    static std::vector<uint8_t> audioTagBody(const StreamAVPacket &packet, const StreamParam &param);

private:
    bool send(BaseRTMPProtocol *pTo, Variant &message, bool track);
};

}  // namespace app_rtmpclient
