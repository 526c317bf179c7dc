#include "RTMPClientManager.h"

#include "ClientApplicationManager.h"
#include "DefaultProtocolFactory.h"
#include "HandleMessage.h"
#include "IOHandlerManager.h"
#include "Logger.h"
#include "NetConnection.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolFactoryManager.h"
#include "ProtocolManager.h"
#include "RTMPClientApp.h"
#include "RTMPMessageQueue.h"
#include "RedactedText.h"
#include "URI.h"
#include "Variant.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace app_rtmpclient {

namespace {

struct State {
    bool running = false;
    bool log = true;
    std::thread thread;
    DefaultProtocolFactory *factory = nullptr;
    // Bumped by every start and stop: a look-up that ends after its client stopped is ignored.
    std::atomic<uint64_t> generation{0};
    std::mutex resolversLock;
    std::condition_variable resolversDone;
    int resolvers = 0;
};
State &state() {
    static State s;
    return s;
}

void listenLoop() {
    for (;;) {
        if (!RTMPMessageQueue::instance().handleAll(&HandleMessage))
            break;
        if (!IOHandlerManager::Pulse(20)) {
            INFO("listenLoop no Event on IOHandler\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        IOHandlerManager::DeleteDeadHandlers();
        checkDeadProtocols();
        ProtocolManager::CleanupDeadProtocols();
    }
    INFO("listenLoop bye\n");
}

bool isAddressLiteral(const std::string &host) {
    in6_addr a6;
    in_addr a4;
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

void connectNow(const Variant &parameters, const std::string &ip, uint16_t port) {
    Variant custom = parameters;
    if (!OutboundRTMPProtocol::Connect(ip, port, custom))
        RTMPClientApp::reportConnectFailure(uint32_t(parameters["connectionid"]), "Unable to connect");
}

void stopLayer() {
    if (DefaultProtocolFactory *factory = state().factory) {
        ProtocolFactoryManager::UnRegisterProtocolFactory(factory);
        delete factory;
        state().factory = nullptr;
    }
}

}  // namespace

void RTMPClientManager::EnableLog(bool enable) { state().log = enable; }

bool RTMPClientManager::isRunning() { return state().running; }

bool RTMPClientManager::Initialize() {
    State &s = state();
    if (s.running) {
        WARN("RTMPClientManager::Initialize already running\n");
        return true;
    }
    Logger::Init();
    if (s.log) {
        auto *console = new ConsoleLogLocation(Variant());
        console->SetLevel(_FINEST_);
        Logger::AddLogLocation(console);
    }
    if (!s.factory) {
        s.factory = new DefaultProtocolFactory();
        if (!ProtocolFactoryManager::RegisterProtocolFactory(s.factory))
            WARN("Unable to register default protocols factory");
    }
    IOHandlerManager::Initialize();
    INFO("Start I/O handlers manager: %s", "select");
    IOHandlerManager::Start();
    auto *app = new RTMPClientApp();
    if (!app->Initialize()) {
        FATAL("Unable to initialize the application");
        delete app;
        stopLayer();
        return false;
    }
    if (!ClientApplicationManager::RegisterApplication(app)) {
        FATAL("Unable to register application");
        delete app;
        stopLayer();
        return false;
    }
    RTMPMessageQueue::instance().clear();
    ++s.generation;
    try {
        s.thread = std::thread(&listenLoop);
    } catch (const std::system_error &) {
        ClientApplicationManager::Shutdown();
        stopLayer();
        return false;
    }
    s.running = true;
    return true;
}

void RTMPClientManager::ShutDown() {
    State &s = state();
    if (!s.running) {
        WARN("RTMPClientManager::ShutDown already off\n");
        return;
    }
    Variant request;
    request[0u]["msgType"] = "RTMPClient.ShutDown";
    RTMPMessageQueue::instance().post(request);
    s.running = false;
    IOHandlerManager::SignalShutdown();
    s.thread.join();
    ++s.generation;
    {
        // A look-up cannot be cancelled; its result is ignored, but its thread must end first.
        std::unique_lock lock(s.resolversLock);
        s.resolversDone.wait(lock, [&] { return s.resolvers == 0; });
    }
    // The connections hear "closed" while their protocols still exist: the layer's shut-down
    // below deletes every protocol.
    NetConnection::closeAll();
    IOHandlerManager::ShutdownIOHandlers();
    IOHandlerManager::DeleteDeadHandlers();
    IOHandlerManager::Shutdown();
    ProtocolManager::Shutdown();
    checkDeadProtocols();
    ProtocolManager::CleanupDeadProtocols();
    ClientApplicationManager::Shutdown();
    stopLayer();
    RTMPMessageQueue::instance().clear();
    Logger::Free();
}

bool RTMPClientManager::startConnect(const Variant &parameters) {
    uint32_t connectionId = uint32_t(parameters["connectionid"]);
    URI uri;
    if (!URI::FromVariant(parameters["uri"], uri)) {
        RTMPClientApp::reportConnectFailure(connectionId, "Invalid URI");
        return false;
    }
    if (isAddressLiteral(uri.host())) {
        connectNow(parameters, uri.host(), uri.port());
        return true;
    }
    State &s = state();
    uint64_t generation = s.generation;
    {
        std::lock_guard lock(s.resolversLock);
        ++s.resolvers;
    }
    std::string text = uri.fullUri();
    uint16_t port = uri.port();
    std::string host = uri.host();
    try {
        std::thread([parameters, text, port, host, generation, connectionId] {
            URI resolved;
            bool ok = URI::FromString(text, true, resolved) && !resolved.ip().empty();
            std::string ip = ok ? resolved.ip() : "";
            IOHandlerManager::Post([parameters, ok, ip, port, host, generation, connectionId] {
                if (state().generation != generation)
                    return;
                if (ok)
                    connectNow(parameters, ip, port);
                else
                    RTMPClientApp::reportConnectFailure(connectionId, "Unable to resolve " + host);
            });
            State &st = state();
            std::lock_guard lock(st.resolversLock);
            if (--st.resolvers == 0)
                st.resolversDone.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        std::lock_guard lock(s.resolversLock);
        --s.resolvers;
        RTMPClientApp::reportConnectFailure(connectionId, "Unable to resolve " + host);
        return false;
    }
    return true;
}

}  // namespace app_rtmpclient
