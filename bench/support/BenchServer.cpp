#include "BenchServer.h"

#include "ApiTestSupport.h"
#include "DevServer.h"
#include "Paths.h"
#include "Session.h"

namespace benchsupport {

std::unique_ptr<sv::dev::DevServer> startStateServer(const QString &home, QString *error) {
    fnd::paths::setHome(home);
    Session::resetSharedSession();
    auto server = std::make_unique<sv::dev::DevServer>(sv::test::devServerFixtures());
    if (!server->setDataDir(home + QStringLiteral("/state"), error))
        return nullptr;
    if (!server->start(0)) {
        *error = QStringLiteral("the devserver did not start");
        return nullptr;
    }
    sv::test::useApiHost(*server);
    return server;
}

}  // namespace benchsupport
