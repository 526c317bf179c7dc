// rtmp-tool: checks an RTMP server without the app.
//   rtmp-tool publish FILE URL [--fast]      publishes the AAC and H.264 of an MP4/FLV file
//   rtmp-tool play URL OUT.flv [--seconds N] records a stream into an FLV file
//   --timeout N: every deadline of the connection (connect, read, write, answers, media), 10 s
//   each unless given; the host name's look-up counts in the connect deadline
// Exit status 0 on success; otherwise one line on standard error saying why.
#include "ClientApplicationManager.h"
#include "DefaultProtocolFactory.h"
#include "HostLookup.h"
#include "IOHandlerManager.h"
#include "Logger.h"
#include "OutboundRTMPProtocol.h"
#include "ProtocolFactoryManager.h"
#include "ProtocolManager.h"
#include "ProtocolTypes.h"
#include "ToolApplication.h"
#include "URI.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
int usage() {
    std::fprintf(stderr, "usage: rtmp-tool publish FILE URL [--fast] | rtmp-tool play URL OUT.flv [--seconds N] "
                         "[--timeout N] [--verbose]\n");
    return 2;
}

// The address of `host` within `seconds`; on failure `error` says why. The look-up runs on a
// thread of its own, left behind when it does not answer in time.
bool lookUp(const std::string &host, double seconds, std::string &ip, std::string &error) {
    if (HostLookup::IsAddressLiteral(host)) {
        ip = host;
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    HostLookup lookup;
    switch (lookup.Start(host) ? lookup.WaitUntil(deadline, ip) : HostLookup::State::Failed) {
    case HostLookup::State::Resolved: return true;
    case HostLookup::State::Waiting: error = "timed out looking up " + host; return false;
    case HostLookup::State::Failed: break;
    }
    error = "cannot resolve " + host;
    return false;
}
} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ToolApplication::Options options;
    bool verbose = false;
    double timeout = 0;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--fast") {
            options.fast = true;
        } else if (args[i] == "--verbose") {
            verbose = true;
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            options.seconds = std::atof(args[++i].c_str());
            if (options.seconds <= 0)
                return usage();
        } else if (args[i] == "--timeout" && i + 1 < args.size()) {
            timeout = std::atof(args[++i].c_str());
            if (timeout <= 0)
                return usage();
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3)
        return usage();
    std::string url;
    if (positional[0] == "publish") {
        options.mode = ToolApplication::Mode::Publish;
        options.file = positional[1];
        url = positional[2];
    } else if (positional[0] == "play") {
        options.mode = ToolApplication::Mode::Play;
        url = positional[1];
        options.file = positional[2];
    } else {
        return usage();
    }
    URI uri;
    if (!URI::FromString(url, false, uri) || uri.scheme() != "rtmp" || uri.document().empty() ||
        uri.documentPath().size() < 2) {
        std::fprintf(stderr, "rtmp-tool: invalid URL %s (want rtmp://host[:port]/app/stream)\n", url.c_str());
        return 2;
    }
    // The look-up is the first part of the connect, and its deadline the connect's.
    const double connectTimeout = timeout > 0 ? timeout : 10;
    const auto lookupStart = std::chrono::steady_clock::now();
    std::string ip, error;
    if (!lookUp(uri.host(), connectTimeout, ip, error)) {
        std::fprintf(stderr, "rtmp-tool: %s\n", error.c_str());
        return 1;
    }
    const double connectLeft =
        connectTimeout - std::chrono::duration<double>(std::chrono::steady_clock::now() - lookupStart).count();
    options.streamName = uri.document();
    if (!uri.fullParameters().empty())
        options.streamName += "?" + uri.fullParameters();

    Logger::Init();
    Variant logConfig;
    logConfig["level"] = int32_t(verbose ? _FINEST_ : _ERROR_ - 1); // fatal lines only unless asked
    if (verbose)
        Logger::AddLogLocation(new ConsoleLogLocation(logConfig));
    IOHandlerManager::Initialize();
    DefaultProtocolFactory factory;
    ProtocolFactoryManager::RegisterProtocolFactory(&factory);

    Variant config;
    config["name"] = "rtmp-tool";
    config["default"] = true;
    auto *app = new ToolApplication(config, options);
    if (!app->Initialize() || !ClientApplicationManager::RegisterApplication(app)) {
        std::fprintf(stderr, "rtmp-tool: %s\n", app->Error().empty() ? "cannot start" : app->Error().c_str());
        delete app;
        return 1;
    }
    Variant params;
    params["uri"] = uri.ToVariant();
    params["protocol"] = CONF_PROTOCOL_OUTBOUND_RTMP;
    params["name"] = "rtmp-tool";
    if (timeout > 0)
        for (const char *key : {"connectTimeout", "readTimeout", "writeTimeout", "answerTimeout", "mediaTimeout"})
            params[key] = timeout;
    params["connectTimeout"] = std::max(connectLeft, 0.001);
    if (!OutboundRTMPProtocol::Connect(ip, uri.port(), params))
        app->Fail("cannot connect to " + uri.host());
    IOHandlerManager::Start();
    while (!app->Finished()) {
        if (!IOHandlerManager::Pulse(app->NextWaitMs())) {
            app->Fail("select failed");
            break;
        }
        IOHandlerManager::DeleteDeadHandlers();
        ProtocolManager::CleanupDeadProtocols();
        app->Tick();
    }
    // Let the last bytes go out before closing.
    IOHandlerManager::DeleteDeadHandlers();
    ProtocolManager::Shutdown();
    IOHandlerManager::Shutdown();
    error = app->Error();
    ClientApplicationManager::Shutdown();
    ProtocolFactoryManager::UnRegisterProtocolFactory(&factory);
    Logger::Free();
    if (!error.empty()) {
        std::fprintf(stderr, "rtmp-tool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
