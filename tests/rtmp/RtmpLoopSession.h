// A client session over real sockets for tests and benchmarks: connect, createStream, then
// publish (with a local source carrying `sourceCapabilities`) or play (into a sink that reports
// every message), all run by the layer's select loop.
#pragma once

#include "BaseClientApplication.h"
#include "BaseOutStream.h"
#include "BaseRTMPAppProtocolHandler.h"
#include "DefaultProtocolFactory.h"
#include "StreamCapabilities.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BaseOutNetRTMPStream;
class BaseRTMPProtocol;
class SessionHandler;

class SessionApp : public BaseClientApplication {
public:
    SessionApp(const std::string &name, bool publish);
    ~SessionApp() override;
    void RegisterProtocol(BaseProtocol *protocol) override;
    void UnRegisterProtocol(BaseProtocol *protocol) override;
    void OutboundConnectionFailed(const Variant &parameters, const std::string &reason) override;

    bool publish;
    std::string streamName = "x";
    StreamCapabilities sourceCapabilities;
    // Played media; by default audio bodies are kept in `played`.
    std::function<void(const uint8_t *data, uint32_t length, double dts, bool isAudio)> onMedia;
    std::unique_ptr<SessionHandler> handler;
    BaseRTMPProtocol *protocol = nullptr;
    std::vector<std::string> codes;
    BaseOutNetRTMPStream *publisher = nullptr;
    std::vector<std::vector<uint8_t>> played;
    uint32_t playedRate = 0;
    bool closed = false;
    std::string closedWith;
};

class PlaySink : public BaseOutStream {
public:
    PlaySink(BaseProtocol *protocol, SessionApp *app);
    bool FeedData(const uint8_t *pData, uint32_t dataLength, uint32_t processedLength, uint32_t totalLength,
                  double pts, double dts, bool isAudio) override;
    void SignalAudioStreamCapabilitiesChanged(StreamCapabilities *capabilities) override;

private:
    SessionApp *_app;
};

class SessionHandler : public BaseRTMPAppProtocolHandler {
public:
    explicit SessionHandler(SessionApp *app);
    bool OutboundConnectionEstablished(OutboundRTMPProtocol *pFrom) override;
    bool ProcessInvokeConnectResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool ProcessInvokeCreateStreamResult(BaseRTMPProtocol *pFrom, Variant &request, Variant &response) override;
    bool ProcessInvokeOnStatus(BaseRTMPProtocol *pFrom, Variant &request) override;

private:
    SessionApp *_app;
};

// The layer's process-wide machinery for one test: factory, loop, applications.
class Layer {
public:
    Layer();
    ~Layer();
    SessionApp *App(const std::string &name, bool publish);
    bool Connect(const std::string &url, const std::string &app, Variant extra = Variant());
    // Runs the loop until done() or the bound; returns done().
    bool RunUntil(const std::function<bool()> &done, double seconds = 30, int32_t pulseMs = 10);
    // One pass of the loop.
    void Pump(int32_t pulseMs);

private:
    DefaultProtocolFactory _factory;
};
