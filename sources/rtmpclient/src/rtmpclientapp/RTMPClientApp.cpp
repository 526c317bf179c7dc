#include "RTMPClientApp.h"

#include "BaseInStream.h"
#include "BaseOutStream.h"
#include "BaseProtocol.h"
#include "Logger.h"
#include "NetConnection.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolManager.h"
#include "ProtocolTypes.h"
#include "RTMPAppProtocolHandler.h"

#include <map>
#include <set>

namespace app_rtmpclient {

namespace {
std::string nameOf(BaseStream *s) { return s ? s->GetName() : "null"; }
std::string tagOf(BaseStream *s) { return s ? TagToString(s->GetType()) : "null"; }
}  // namespace

const Variant &RTMPClientApp::configuration() {
    static const Variant config = [] {
        Variant c;
        c["name"] = "rtmpclient";
        c["default"] = true;
        return c;
    }();
    return config;
}

RTMPClientApp::RTMPClientApp() : BaseClientApplication(configuration()) {}

RTMPClientApp::~RTMPClientApp() {
    UnRegisterAppProtocolHandler(PT_OUTBOUND_RTMP);
    _handler.reset();
}

bool RTMPClientApp::Initialize() {
    if (!BaseClientApplication::Initialize()) {
        FATAL("Unable to initialize application");
        return false;
    }
    _handler = std::make_unique<RTMPAppProtocolHandler>(_configuration);
    RegisterAppProtocolHandler(PT_OUTBOUND_RTMP, _handler.get());
    return true;
}

void RTMPClientApp::SignalStreamUnRegistered(BaseStream *stream) {
    DEBUG("stream unregistered. %s(%s)\n", nameOf(stream).c_str(), tagOf(stream).c_str());
    if (_handler)
        _handler->SignalStreamUnRegistered(stream);
}

void RTMPClientApp::SignalUnLinkingStreams(BaseInStream *inStream, BaseOutStream *outStream) {
    DEBUG("unlinkng streams. in %s(%s), out %s(%s)\n", nameOf(inStream).c_str(), tagOf(inStream).c_str(),
          nameOf(outStream).c_str(), tagOf(outStream).c_str());
}

void RTMPClientApp::OutboundConnectionFailed(const Variant &parameters, const std::string &reason) {
    reportConnectFailure(uint32_t(parameters["connectionid"]), reason);
}

void RTMPClientApp::reportConnectFailure(uint32_t connectionId, const std::string &reason) {
    NetConnection *connection = NetConnection::getConnection(connectionId);
    if (!connection || connection->isConnected())
        return;
    NetConnection::unregisterConnection(connection);
    Variant event;
    event["code"] = "NetConnection.Connect.Failed";
    event["description"] = reason;
    event["level"] = "error";
    connection->notify(event);
}

void checkDeadProtocols() {
    std::map<uint32_t, BaseProtocol *> dead = ProtocolManager::GetDeadProtocols();
    // Each protocol of a dead stack is in the list, and the walk from its far end meets the
    // others too: each is looked at once. A second look would tell the connection of a stack
    // already reported again, by then maybe connecting afresh (its owner may retry from the
    // callback, or from another thread as soon as it is unregistered), and fail that attempt.
    std::set<BaseProtocol *> seen;
    for (auto &[id, first] : dead) {
        for (BaseProtocol *p = first; p && seen.insert(p).second; p = p->GetNearProtocol()) {
            NetConnection *connection = NetConnection::findByProtocol(p);
            if (!connection) {
                // A connect that died before its session began (handshake refused, server silent):
                // its connection still waits without a protocol.
                if (p->GetType() == PT_OUTBOUND_RTMP && p->GetCustomParameters().HasKey("connectionid")) {
                    std::string reason = p->GetLastError();
                    RTMPClientApp::reportConnectFailure(uint32_t(p->GetCustomParameters()["connectionid"]),
                                                        reason.empty() ? "connection closed" : reason);
                }
                continue;
            }
            Variant event;
            event["islive"] = false;
            // Why it ended (a stalled server, a malformed message, a time-out), when the layer knows.
            if (std::string reason = p->GetLastError(); !reason.empty())
                event["description"] = reason;
            connection->notify(event);
            connection->attachProtocol(nullptr);
            connection->close(true);
            NetConnection::unregisterConnection(connection);
        }
    }
}

}  // namespace app_rtmpclient
