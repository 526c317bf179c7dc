/*
 * Sorts incoming RTMP messages by type, and invokes further by function name, into one Process
 * method each. Requests and answers meet through the transaction id: SendRTMPMessage takes an id
 * and files the request with the protocol, and ProcessInvokeResult takes it back and chooses the
 * next step by the request's name. Unknown invokes and unmatched answers are logged and accepted,
 * while a refused connect or createStream sets the protocol's last error and returns false.
 */
#include "BaseRTMPAppProtocolHandler.h"

#include "BaseRTMPProtocol.h"
#include "Logger.h"
#include "RTMPMessageFactory.h"
#include "RTMPStream.h"

BaseRTMPAppProtocolHandler::BaseRTMPAppProtocolHandler(const Variant &configuration)
    : BaseAppProtocolHandler(configuration) {}

BaseRTMPAppProtocolHandler::~BaseRTMPAppProtocolHandler() = default;

bool BaseRTMPAppProtocolHandler::OutboundConnectionEstablished(OutboundRTMPProtocol *pFrom) { return true; }

bool BaseRTMPAppProtocolHandler::InboundMessageAvailable(BaseRTMPProtocol *pFrom, Variant &request) {
    // The chosen method's result is returned unchanged, so a false from it reaches the caller.
    switch (M_MESSAGETYPE(request)) {
    case RM_HEADER_MESSAGETYPE_USRCTRL: return ProcessUsrCtrl(pFrom, request);
    case RM_HEADER_MESSAGETYPE_NOTIFY:
    case RM_HEADER_MESSAGETYPE_FLEXSTREAMSEND: return ProcessNotify(pFrom, request);
    case RM_HEADER_MESSAGETYPE_INVOKE:
    case RM_HEADER_MESSAGETYPE_FLEX: return ProcessInvoke(pFrom, request);
    default: return true; // control messages: the protocol has applied them
    }
}

bool BaseRTMPAppProtocolHandler::ProcessUsrCtrl(BaseRTMPProtocol *pFrom, Variant &request) {
    const Variant &u = M_USRCTRL(request);
    // A ping is answered with the timestamp it carried. Other user control types are accepted
    // without action here.
    if (uint16_t(u[RM_USRCTRL_TYPE]) == RM_USRCTRL_TYPE_PING_REQUEST) {
        Variant pong = RTMPMessageFactory::GetUsrCtrlPingResponse(uint32_t(u[RM_USRCTRL_TIMESTAMP]));
        return SendRTMPMessage(pFrom, pong);
    }
    return true;
}

bool BaseRTMPAppProtocolHandler::ProcessNotify(BaseRTMPProtocol *pFrom, Variant &request) { return true; }

bool BaseRTMPAppProtocolHandler::ProcessInvoke(BaseRTMPProtocol *pFrom, Variant &request) {
    std::string name = M_INVOKE_FUNCTION(request);
    // Both kinds of answer take the same path, so a refusal is matched to its request just as a
    // success is.
    if (name == "_result" || name == "_error")
        return ProcessInvokeResult(pFrom, request);
    if (name == "onStatus")
        return ProcessInvokeOnStatus(pFrom, request);
    return ProcessInvokeGeneric(pFrom, request);
}

bool BaseRTMPAppProtocolHandler::ProcessInvokeOnStatus(BaseRTMPProtocol *pFrom, Variant &request) { return true; }

bool BaseRTMPAppProtocolHandler::ProcessInvokeGeneric(BaseRTMPProtocol *pFrom, Variant &request) {
    std::string name = M_INVOKE_FUNCTION(request);
    // These four notices need no reply and are passed over silently. Any other name is logged, yet
    // still returns true, so an unfamiliar call does not count as a failure.
    if (name != "onBWDone" && name != "onFCPublish" && name != "onFCSubscribe" && name != "onFCUnpublish")
        WARN("Invoke %s not handled", name.c_str());
    return true;
}

bool BaseRTMPAppProtocolHandler::ProcessInvokeResult(BaseRTMPProtocol *pFrom, Variant &response) {
    uint32_t id = uint32_t(M_INVOKE_ID(response));
    Variant request;
    // The second argument tells the protocol whether the answer is an error. On success request
    // holds the original invoke.
    if (!pFrom->TakePendingRequest(id, std::string(M_INVOKE_FUNCTION(response)) == "_error", request)) {
        WARN("Answer to unknown transaction %u ignored", id);
        return true;
    }
    // The answer's own function is only _result or _error, so the name has to come from the stored
    // request.
    std::string name = M_INVOKE_FUNCTION(request);
    if (name == "connect")
        return ProcessInvokeConnectResult(pFrom, request, response);
    if (name == "createStream")
        return ProcessInvokeCreateStreamResult(pFrom, request, response);
    // The outcome of these calls is not needed: even an _error is accepted, so a peer that does
    // not support them can still be used.
    if (name == "releaseStream" || name == "FCPublish" || name == "FCSubscribe" || name == "onBWCheck")
        return true;
    return ProcessInvokeGenericResult(pFrom, request, response);
}

bool BaseRTMPAppProtocolHandler::ProcessInvokeConnectResult(BaseRTMPProtocol *pFrom, Variant &request,
                                                            Variant &response) {
    // Parameter 0 of a connect answer holds the server's properties; the status object is
    // parameter 1.
    const Variant &status = M_INVOKE_PARAM(response, 1);
    // Both the function and the code must report success. A _result with code
    // NetConnection.Connect.Rejected ends as "connect refused: NetConnection.Connect.Rejected".
    if (std::string(M_INVOKE_FUNCTION(response)) == "_result" && status["code"].IsString() &&
        std::string(status["code"]) == "NetConnection.Connect.Success")
        return true;
    std::string code = status["code"].IsString() ? std::string(status["code"]) : "no status code";
    pFrom->SetLastError("connect refused: " + code);
    return false;
}

bool BaseRTMPAppProtocolHandler::ProcessInvokeCreateStreamResult(BaseRTMPProtocol *pFrom, Variant &request,
                                                                 Variant &response) {
    // Parameter 0 is the command object, so the new stream's id is parameter 1.
    const Variant &id = M_INVOKE_PARAM(response, 1);
    if (std::string(M_INVOKE_FUNCTION(response)) != "_result") {
        pFrom->SetLastError("createStream refused");
        return false;
    }
    // An id that is not a number becomes 0, which the range check below rejects.
    double value = id.IsNumeric() ? double(id) : 0;
    // The range is checked before the cast, since converting a double that does not fit into
    // uint32_t is undefined, and the negated form rejects NaN too. Id 0 is refused because RTMP
    // uses that stream for the connection itself; kMaxStreams is already out of range.
    if (!(value >= 1 && value < BaseRTMPProtocol::kMaxStreams) || pFrom->CreateNeutralStream(uint32_t(value)) == nullptr) {
        pFrom->SetLastError("createStream answered without a usable stream id");
        return false;
    }
    return true;
}

bool BaseRTMPAppProtocolHandler::ProcessInvokeGenericResult(BaseRTMPProtocol *pFrom, Variant &request,
                                                            Variant &response) {
    return true;
}

bool BaseRTMPAppProtocolHandler::FeedAVData(BaseRTMPProtocol *pFrom, const uint8_t *pData, uint32_t dataLength,
                                            uint32_t processedLength, uint32_t totalLength, double pts,
                                            double dts, bool isAudio) {
    return true; // dropped
}

bool BaseRTMPAppProtocolHandler::SendRTMPMessage(BaseRTMPProtocol *pTo, Variant &message, bool trackResponse) {
    if (!pTo)
        return false;
    bool isInvoke = M_MESSAGETYPE(message) == RM_HEADER_MESSAGETYPE_INVOKE;
    // The id is written into the caller's message before sending. Transaction id 0 tells the peer
    // that no answer is expected; messages other than a plain invoke go out unchanged.
    if (isInvoke)
        M_INVOKE_ID(message) = trackResponse ? double(pTo->TakeInvokeId()) : 0.0;
    if (!pTo->SendMessage(message))
        return false;
    // Filed only after a successful send, so a failed one leaves no request waiting. The whole
    // message is handed over because ProcessInvokeResult needs its function name: a connect sent
    // with id 1 is found again when _result arrives with id 1.
    if (isInvoke && trackResponse)
        pTo->AddPendingRequest(uint32_t(M_INVOKE_ID(message)), message);
    return true;
}
