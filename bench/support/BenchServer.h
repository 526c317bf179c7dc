#pragma once
// The local API server of a benchmark that drives screens: a fresh home under `home` and a fresh
// session, then a devserver on loopback that keeps its state in `home`/state (so it answers from
// that state, as it does for the app), made the app's API host. Null when it could not start,
// and the benchmark is then skipped with the reason.

#include <QString>

#include <memory>

namespace benchmark {
class State;
}
namespace sv::dev {
class DevServer;
}

namespace benchsupport {

std::unique_ptr<sv::dev::DevServer> startStateServer(benchmark::State &state, const QString &home);

}  // namespace benchsupport
