/*
 * Carries the client side of the RTMP dialogue, each answer triggering the next request. An
 * established connection sends connect, its result sends createStream, and that result sends
 * publish or play. From then on status messages, metadata and control events are passed to the
 * session, which holds all lasting state. Failures found here are reported with Fail before false
 * is returned.
 */
#include "ToolHandler.h"

#include "BaseRTMPProtocol.h"
#include "Logger.h"
#include "OutboundRTMPProtocol.h"
#include "RTMPMessageFactory.h"
#include "ToolApplication.h"
#include "URI.h"

ToolHandler::ToolHandler(const Variant &configuration, ToolApplication *session)
    : BaseRTMPAppProtocolHandler(configuration), _session(session) {}

namespace {
// Builds the text for error lines, such as "NetStream.Publish.BadName (already in use)". A missing
// code gives "no status code", and a missing or empty description adds nothing.
std::string describe(const Variant &status) {
    std::string s = status["code"].IsString() ? std::string(status["code"]) : "no status code";
    if (status["description"].IsString() && !std::string(status["description"]).empty())
        s += " (" + std::string(status["description"]) + ")";
    return s;
}
} // namespace

bool ToolHandler::OutboundConnectionEstablished(OutboundRTMPProtocol *pFrom) {
    URI uri;
    if (!URI::FromVariant(pFrom->GetCustomParameters()["uri"], uri)) {
        _session->Fail("invalid URL");
        return false;
    }
    // rtmp://host/app/stream: the last path segment is the stream, the rest the application.
    std::string app = uri.documentPath();
    // One slash is taken from each end, so "/live/" becomes "live". The second emptiness check is
    // needed because a lone "/" is already empty by then.
    if (!app.empty() && app.front() == '/')
        app.erase(0, 1);
    if (!app.empty() && app.back() == '/')
        app.pop_back();
    // The port is written out even when the user left it off, and the stream name stays out
    // because it goes in the later publish or play.
    std::string tcUrl = uri.scheme() + "://" + uri.host() + ":" + std::to_string(uri.port()) + "/" + app;
    Variant connect = RTMPMessageFactory::GetInvokeConnect(app, tcUrl, 3191, 239, "rtmp-tool", false, "", tcUrl,
                                                           252, 1, 0);
    return SendRTMPMessage(pFrom, connect, true);
}

bool ToolHandler::ProcessInvokeConnectResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) {
    if (!BaseRTMPAppProtocolHandler::ProcessInvokeConnectResult(pFrom, request, response)) {
        // The base handler judges the answer first; the server's own code and description are then
        // put into the message the user sees.
        _session->Fail("connect rejected: " + describe(M_INVOKE_PARAM(response, 1)));
        return false;
    }
    Variant ack = RTMPMessageFactory::GetWindowAckSize(2500000);
    Variant create = RTMPMessageFactory::GetInvokeCreateStream();
    bool ok = SendRTMPMessage(pFrom, ack);
    // These two commands go out before createStream and in publish mode alone. A failed send skips
    // everything after it, createStream included.
    if (ok && _session->GetOptions().mode == ToolApplication::Mode::Publish) {
        Variant release = RTMPMessageFactory::GetInvokeReleaseStream(_session->GetOptions().streamName);
        Variant fcPublish = RTMPMessageFactory::GetInvokeFCPublish(_session->GetOptions().streamName);
        ok = SendRTMPMessage(pFrom, release, true) && SendRTMPMessage(pFrom, fcPublish, true);
    }
    return ok && SendRTMPMessage(pFrom, create, true);
}

bool ToolHandler::ProcessInvokeCreateStreamResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) {
    if (!BaseRTMPAppProtocolHandler::ProcessInvokeCreateStreamResult(pFrom, request, response)) {
        _session->Fail("createStream failed");
        return false;
    }
    // Parameter 1 of the answer is the new stream's id, which the publish, play and later
    // closeStream messages must carry.
    uint32_t streamId = uint32_t(M_INVOKE_PARAM(response, 1));
    _session->StreamCreated(pFrom, streamId);
    const std::string &name = _session->GetOptions().streamName;
    if (_session->GetOptions().mode == ToolApplication::Mode::Publish) {
        Variant publish = RTMPMessageFactory::GetInvokePublish(streamId, name, "live");
        return SendRTMPMessage(pFrom, publish, true);
    }
    Variant buffer = RTMPMessageFactory::GetUsrCtrlSetBufferLength(streamId, 100);
    Variant play = RTMPMessageFactory::GetInvokePlay(streamId, name, -2, -1);
    return SendRTMPMessage(pFrom, play, true) && SendRTMPMessage(pFrom, buffer);
}

bool ToolHandler::ProcessInvokeOnStatus(BaseRTMPProtocol *pFrom, Variant &request) {
    const Variant &status = M_INVOKE_PARAM(request, 1);
    std::string code = status["code"].IsString() ? std::string(status["code"]) : "";
    std::string level = status["level"].IsString() ? std::string(status["level"]) : "";
    INFO("onStatus %s", code.c_str());
    // The known codes are tested before the level, so an ending such as NetStream.Play.Stop goes
    // to PlayEnded whatever its level. Other codes matter when the level is "error"; the rest are
    // logged and accepted.
    if (code == "NetStream.Publish.Start") {
        _session->PublishStarted(pFrom, M_STREAMID(request));
    } else if (code == "NetStream.Play.Start") {
        _session->PlayStarted(pFrom, M_STREAMID(request), M_CHANNELID(request));
    } else if (code == "NetStream.Play.UnpublishNotify" || code == "NetStream.Play.Stop" ||
               code == "NetStream.Play.Complete") {
        _session->PlayEnded();
    } else if (level == "error") {
        _session->Fail(describe(status));
        return false;
    }
    return true;
}

bool ToolHandler::ProcessInvokeGeneric(BaseRTMPProtocol *pFrom, Variant &request) {
    // A close call from the server is reported here with a clear reason, rather than left to
    // surface as a lost connection.
    if (std::string(M_INVOKE_FUNCTION(request)) == "close") {
        _session->Fail("the server closed the session");
        return false;
    }
    return BaseRTMPAppProtocolHandler::ProcessInvokeGeneric(pFrom, request);
}

bool ToolHandler::ProcessInvokeGenericResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) {
    std::string command = M_INVOKE_FUNCTION(request);
    // An "_error" to releaseStream or FCPublish is let through, so a server that does not know
    // those commands can still accept the publish.
    if (std::string(M_INVOKE_FUNCTION(response)) != "_error" || (command != "publish" && command != "play"))
        return true;
    _session->CommandRefused(command, describe(M_INVOKE_PARAM(response, 1)));
    return false;
}

bool ToolHandler::ProcessNotify(BaseRTMPProtocol *pFrom, Variant &request) {
    const Variant &params = M_NOTIFY_PARAMS(request);
    // The whole parameter list is passed on, name included, because the recorder writes its
    // entries one after another into the script tag.
    if (params[0].IsString() && std::string(params[0]) == "onMetaData")
        _session->MetaData(params, double(request[RM_HEADER][RM_HEADER_TIMESTAMP]));
    return true;
}

bool ToolHandler::ProcessUsrCtrl(BaseRTMPProtocol *pFrom, Variant &request) {
    // The end can also be announced by a status message. A second PlayEnded does not replace an
    // error that is already set.
    if (uint16_t(M_USRCTRL(request)[RM_USRCTRL_TYPE]) == RM_USRCTRL_TYPE_STREAM_EOF)
        _session->PlayEnded();
    return BaseRTMPAppProtocolHandler::ProcessUsrCtrl(pFrom, request);
}
