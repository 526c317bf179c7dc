#pragma once
// The main of a benchmark that needs Qt: a private home folder (unless SONVELA_HOME is set), the
// bundle of the source tree (unless SONVELA_BUNDLE is set), an application, then the registered
// benchmarks. With `offscreenConfig` the application is a widget application on the offscreen
// platform with that screen configuration; without, a core application.

namespace bench {

int runQtBenchmarks(int argc, char **argv, const char *bundle, const char *offscreenConfig = nullptr);

}  // namespace bench
