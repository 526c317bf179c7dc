/*
 * Drives a real RTMP client session from one thread. Layer sets up the process-wide managers,
 * opens the connection and pumps the loop; the calls that SessionHandler receives from it each
 * send the next request, from connect through createStream to publish or play. Results collect in
 * SessionApp, whose fields the tests poll between pumps. A Layer has to exist before applications
 * are registered or connections opened, and its destructor shuts the managers down again.
 */
#include "RtmpLoopSession.h"

#include "BaseOutNetRTMPStream.h"
#include "BaseRTMPProtocol.h"
#include "ClientApplicationManager.h"
#include "InFileRTMPStream.h"
#include "InNetRTMPStream.h"
#include "IOHandlerManager.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolFactoryManager.h"
#include "ProtocolManager.h"
#include "ProtocolTypes.h"
#include "RTMPMessageFactory.h"
#include "URI.h"

#include <chrono>

namespace {
Variant nameConfig(const std::string &name) {
    Variant c;
    c["name"] = name;
    return c;
}
} // namespace

SessionApp::SessionApp(const std::string &name, bool publish)
    : BaseClientApplication(nameConfig(name)), publish(publish), handler(std::make_unique<SessionHandler>(this)) {
    RegisterAppProtocolHandler(PT_OUTBOUND_RTMP, handler.get());
    // Bit by bit, 0x13 0x10 reads 00010 (type 2), 0110 (rate index 6, 24000 Hz), 0010 (2
    // channels).
    const uint8_t asc[] = {0x13, 0x10}; // AAC LC, 24000 Hz, stereo
    sourceCapabilities.InitAudioAAC(asc, 2);
}

// The handler was registered as a plain pointer, so it is taken out before the `handler` member
// frees it.
SessionApp::~SessionApp() { UnRegisterAppProtocolHandler(PT_OUTBOUND_RTMP); }

void SessionApp::RegisterProtocol(BaseProtocol *p) {
    BaseClientApplication::RegisterProtocol(p);
    protocol = dynamic_cast<BaseRTMPProtocol *>(p);
}

void SessionApp::UnRegisterProtocol(BaseProtocol *p) {
    BaseClientApplication::UnRegisterProtocol(p);
    // Only the current session's protocol counts. Its last error is saved and both pointers are
    // cleared, so tests must check `protocol` and `publisher` after each pump.
    if (p == protocol) {
        closedWith = p->GetLastError();
        closed = true;
        protocol = nullptr;
        publisher = nullptr;
    }
}

// Covers a connection that never came up, so a test can wait on `closed` for either kind of
// ending.
void SessionApp::OutboundConnectionFailed(const Variant &, const std::string &reason) {
    closedWith = reason;
    closed = true;
}

PlaySink::PlaySink(BaseProtocol *p, SessionApp *app) : BaseOutStream(p, ST_OUT_LOCAL, "sink"), _app(app) {}

// With `onMedia` set, nothing is kept in `played`; without it, video is dropped and audio bodies
// are copied.
bool PlaySink::FeedData(const uint8_t *d, uint32_t n, uint32_t, uint32_t, double, double dts, bool isAudio) {
    if (_app->onMedia)
        _app->onMedia(d, n, dts, isAudio);
    else if (isAudio)
        _app->played.emplace_back(d, d + n);
    return true;
}

void PlaySink::SignalAudioStreamCapabilitiesChanged(StreamCapabilities *c) { _app->playedRate = c->GetAudioSampleRate(); }

SessionHandler::SessionHandler(SessionApp *app) : BaseRTMPAppProtocolHandler(Variant()), _app(app) {}

bool SessionHandler::OutboundConnectionEstablished(OutboundRTMPProtocol *p) {
    URI uri;
    URI::FromVariant(p->GetCustomParameters()["uri"], uri);
    Variant connect = RTMPMessageFactory::GetInvokeConnect("live", uri.fullUri(), 3191, 239, "Sonvela", false, "",
                                                           uri.fullUri(), 252, 1, 0);
    return SendRTMPMessage(p, connect, true);
}

bool SessionHandler::ProcessInvokeConnectResult(BaseRTMPProtocol *p, Variant &request, Variant &response) {
    // Recorded before the base class judges the answer, so a refusal's code is kept too.
    _app->codes.push_back(M_INVOKE_PARAM(response, 1)["code"]);
    if (!BaseRTMPAppProtocolHandler::ProcessInvokeConnectResult(p, request, response))
        return false;
    Variant ack = RTMPMessageFactory::GetWindowAckSize(2500000);
    Variant create = RTMPMessageFactory::GetInvokeCreateStream();
    return SendRTMPMessage(p, ack) && SendRTMPMessage(p, create, true);
}

bool SessionHandler::ProcessInvokeCreateStreamResult(BaseRTMPProtocol *p, Variant &request, Variant &response) {
    if (!BaseRTMPAppProtocolHandler::ProcessInvokeCreateStreamResult(p, request, response))
        return false;
    // The stream id is at place 1 of the answer, after the command object.
    uint32_t id = uint32_t(M_INVOKE_PARAM(response, 1));
    Variant cmd = _app->publish ? RTMPMessageFactory::GetInvokePublish(id, _app->streamName, "live")
                                : RTMPMessageFactory::GetInvokePlay(id, _app->streamName, -2, -1);
    return SendRTMPMessage(p, cmd, true);
}

bool SessionHandler::ProcessInvokeOnStatus(BaseRTMPProtocol *p, Variant &request) {
    std::string code = M_INVOKE_PARAM(request, 1)["code"];
    _app->codes.push_back(code);
    if (code == "NetStream.Publish.Start") {
        // `publisher` stays null until the server accepts the publish, which is why tests wait for
        // it before feeding. The source linked below lends its capabilities to the outgoing
        // stream.
        _app->publisher = p->CreateONS(M_STREAMID(request), _app->streamName, ST_IN_FILE_RTMP);
        if (!_app->publisher)
            return false;
        auto *source = new InFileRTMPStream(p, "source");
        p->RegisterLocalStream(source);
        *source->GetCapabilities() = _app->sourceCapabilities;
        _app->publisher->Link(source);
    } else if (code == "NetStream.Play.Start") {
        InNetRTMPStream *in = p->CreateINS(M_CHANNELID(request), M_STREAMID(request), _app->streamName);
        if (!in)
            return false;
        auto *sink = new PlaySink(p, _app);
        p->RegisterLocalStream(sink);
        // From here on, incoming media reaches PlaySink::FeedData.
        in->Link(sink);
    }
    return true;
}

Layer::Layer() {
    IOHandlerManager::Initialize();
    ProtocolFactoryManager::RegisterProtocolFactory(&_factory);
}

Layer::~Layer() {
    ProtocolManager::Shutdown();
    IOHandlerManager::Shutdown();
    ClientApplicationManager::Shutdown();
    ProtocolFactoryManager::UnRegisterProtocolFactory(&_factory);
}

// Gives null when registration fails, after freeing the application.
SessionApp *Layer::App(const std::string &name, bool publish) {
    auto *app = new SessionApp(name, publish);
    if (!ClientApplicationManager::RegisterApplication(app)) {
        delete app;
        return nullptr;
    }
    return app;
}

bool Layer::Connect(const std::string &url, const std::string &app, Variant extra) {
    URI uri;
    if (!URI::FromString(url, true, uri))
        return false;
    // Settings in `extra` are kept, except that "uri", "protocol" and "name" are overwritten
    // below.
    Variant params = extra.IsMap() ? extra : Variant();
    params["uri"] = uri.ToVariant();
    params["protocol"] = CONF_PROTOCOL_OUTBOUND_RTMP;
    params["name"] = app;
    return OutboundRTMPProtocol::Connect(uri.ip(), uri.port(), params);
}

bool Layer::RunUntil(const std::function<bool()> &done, double seconds, int32_t pulseMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        Pump(pulseMs);
    // Asked once more, so a condition met by the last pump counts even when the deadline has
    // passed.
    return done();
}

// Cleanup comes after the pulse, so handlers and protocols that end during a callback are not
// deleted in the middle of it.
void Layer::Pump(int32_t pulseMs) {
    IOHandlerManager::Pulse(pulseMs);
    IOHandlerManager::DeleteDeadHandlers();
    ProtocolManager::CleanupDeadProtocols();
}
