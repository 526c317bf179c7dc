/*
 * Sets up the home folder and session first, then the server, and points the app at it last, so a
 * failed start leaves the API host unchanged.
 */
#include "BenchServer.h"

#include "ApiTestSupport.h"
#include "DevServer.h"
#include "Paths.h"
#include "Session.h"

#include <benchmark/benchmark.h>

namespace benchsupport {

std::unique_ptr<sv::dev::DevServer> startStateServer(benchmark::State &state, const QString &home) {
    fnd::paths::setHome(home);
    Session::resetSharedSession();
    auto server = std::make_unique<sv::dev::DevServer>(sv::test::devServerFixtures());
    QString error;
    // Set before start(), so the server has its state folder from the first request.
    if (!server->setDataDir(home + QStringLiteral("/state"), &error)) {
        state.SkipWithError(qPrintable(error));
        return nullptr;
    }
    if (!server->start(0)) {
        state.SkipWithError("the devserver did not start");
        return nullptr;
    }
    sv::test::useApiHost(*server);
    return server;
}

}  // namespace benchsupport
