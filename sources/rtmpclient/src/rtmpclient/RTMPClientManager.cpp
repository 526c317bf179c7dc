/*
 * Runs the RTMP thread and takes a connect from its host name to its TCP connect. Initialize sets
 * up logger, factory, select loop and application, then starts listenLoop, whose passes handle the
 * queued messages, wait on the sockets, then check the look-ups and the dead protocols. A connect
 * request reaches startConnect on that thread, which either connects at once or leaves a
 * PendingLookup for checkLookups to finish in a later pass. The look-up map has no lock: the RTMP
 * thread alone uses it until ShutDown has joined that thread.
 */
#include "RTMPClientManager.h"

#include "ClientApplicationManager.h"
#include "DefaultProtocolFactory.h"
#include "HandleMessage.h"
#include "HostLookup.h"
#include "IOHandlerManager.h"
#include "Logger.h"
#include "NetConnection.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolFactoryManager.h"
#include "ProtocolManager.h"
#include "RTMPClientApp.h"
#include "RTMPMessageQueue.h"
#include "RedactedText.h"
#include "TCPConnector.h"
#include "URI.h"
#include "Variant.h"

#include <atomic>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>

namespace app_rtmpclient {

namespace {

// A look-up under way, on the RTMP thread.
struct PendingLookup {
    HostLookup lookup;
    Variant parameters;
    uint16_t port = 0;
    // One deadline for look-up and TCP connect together; the connect gets what the look-up leaves
    // of it.
    std::chrono::steady_clock::time_point deadline;
};

struct State {
    bool running = false;
    bool log = true;
    std::thread thread;
    DefaultProtocolFactory *factory = nullptr;
    // Atomic, since startConnect loads it on the RTMP thread while SetResolver may store a new one
    // from another.
    std::atomic<RTMPClientManager::Resolver> resolver{&URI::Resolve};
    // RTMP thread only (and ShutDown's caller once the thread has ended).
    std::map<uint32_t, PendingLookup> lookups;   // by connection id
};
State &state() {
    static State s;
    return s;
}

void connectNow(const Variant &parameters, const std::string &ip, uint16_t port) {
    Variant custom = parameters;
    if (!OutboundRTMPProtocol::Connect(ip, port, custom))
        RTMPClientApp::reportConnectFailure(uint32_t(parameters["connectionid"]), "Unable to connect");
}

// Each pass: look-ups that have answered go on to their TCP connect with what is left of the
// connect time-out; those past it fail.
void checkLookups() {
    // Read once per pass, so the deadline test and the time left computed below use the same
    // instant.
    auto now = std::chrono::steady_clock::now();
    auto &lookups = state().lookups;
    for (auto it = lookups.begin(); it != lookups.end();) {
        PendingLookup &pending = it->second;
        std::string ip;
        const HostLookup::State answer = pending.lookup.Poll(ip);
        if (answer == HostLookup::State::Waiting && now < pending.deadline) {
            ++it;
            continue;
        }
        const uint32_t connectionId = it->first;
        // Taken out of the map before the outcome is reported, as the report calls back into the
        // connection's owner; `it` already stands on the next entry, and std::map keeps it valid
        // if an entry is added meanwhile.
        PendingLookup finished = std::move(pending);
        it = lookups.erase(it);
        // An answer that arrives at or after the deadline counts as a time-out too, so the time
        // handed to the connect below is above zero.
        if (answer == HostLookup::State::Waiting || now >= finished.deadline) {
            RTMPClientApp::reportConnectFailure(connectionId, "Timed out looking up " + finished.lookup.Host());
        } else if (answer == HostLookup::State::Failed) {
            RTMPClientApp::reportConnectFailure(connectionId, "Unable to resolve " + finished.lookup.Host());
        } else {
            // With a 10 s time-out and an answer after 3 s, the TCP connect gets 7 s.
            finished.parameters["connectTimeout"] = std::chrono::duration<double>(finished.deadline - now).count();
            connectNow(finished.parameters, ip, finished.port);
        }
    }
}

// How long a pass waits for its sockets. Messages and posted tasks wake it, so the wait only
// bounds how late a time-out (seconds long) is noticed; an answer to a name look-up is not a
// socket event and is looked for more often.
constexpr int32_t kIdlePulseMs = 100;
constexpr int32_t kLookupPulseMs = 20;

void listenLoop() {
    for (;;) {
        // False once the shut-down request has been handled; that ends the thread.
        if (!RTMPMessageQueue::instance().handleAll(&HandleMessage))
            break;
        if (!IOHandlerManager::Pulse(state().lookups.empty() ? kIdlePulseMs : kLookupPulseMs)) {
            INFO("listenLoop no Event on IOHandler\n");
            // Keeps the loop from spinning when Pulse returns false at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        IOHandlerManager::DeleteDeadHandlers();
        checkLookups();
        // Must come before the clean-up: it still reads the dead protocols to tell their
        // connections why they ended.
        checkDeadProtocols();
        ProtocolManager::CleanupDeadProtocols();
    }
    INFO("listenLoop bye\n");
}

// Clears the pointer, so a repeated call does nothing and the next Initialize registers a new
// factory.
void stopLayer() {
    if (DefaultProtocolFactory *factory = state().factory) {
        ProtocolFactoryManager::UnRegisterProtocolFactory(factory);
        delete factory;
        state().factory = nullptr;
    }
}

}  // namespace

void RTMPClientManager::EnableLog(bool enable) { state().log = enable; }

void RTMPClientManager::SetResolver(Resolver resolver) { state().resolver = resolver ? resolver : &URI::Resolve; }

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
    // Drops requests left from before this start; an old shut-down request would end the new
    // thread in its first pass.
    RTMPMessageQueue::instance().clear();
    try {
        s.thread = std::thread(&listenLoop);
    } catch (const std::system_error &) {
        // The application is registered by now, so the manager's Shutdown replaces the plain
        // delete of the failures above.
        ClientApplicationManager::Shutdown();
        stopLayer();
        return false;
    }
    // Set only once the thread exists, so ShutDown has a thread to join.
    s.running = true;
    return true;
}

void RTMPClientManager::ShutDown() {
    State &s = state();
    if (!s.running) {
        WARN("RTMPClientManager::ShutDown already off\n");
        return;
    }
    // The stop goes through the queue, so requests posted before it are handled first;
    // HandleMessage answers it with -1, which ends listenLoop.
    Variant request;
    request[0u]["msgType"] = "RTMPClient.ShutDown";
    RTMPMessageQueue::instance().post(request);
    s.running = false;
    IOHandlerManager::SignalShutdown();
    // Must not run on the RTMP thread, which would be joining itself. After the join this caller
    // may use the thread's state.
    s.thread.join();
    // A look-up cannot be cancelled: its thread is left to end on its own, its answer unread.
    s.lookups.clear();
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
    // Frees requests posted after the thread took its last batch, which nobody will handle.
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
    if (HostLookup::IsAddressLiteral(uri.host())) {
        connectNow(parameters, uri.host(), uri.port());
        return true;
    }
    HostLookup lookup;
    if (!lookup.Start(uri.host(), state().resolver.load())) {
        RTMPClientApp::reportConnectFailure(connectionId, "Unable to resolve " + uri.host());
        return false;
    }
    const double timeout = TimeoutParameter(parameters, "connectTimeout", 10);
    // A second connect with the same id reuses the entry and replaces its look-up, parameters and
    // deadline.
    PendingLookup &pending = state().lookups[connectionId];
    pending.lookup = std::move(lookup);
    pending.parameters = parameters;
    pending.port = uri.port();
    // The time-out may hold fractions of a second, such as 2.5, so it is cast to the clock's own
    // tick.
    pending.deadline = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(timeout));
    return true;
}

}  // namespace app_rtmpclient
