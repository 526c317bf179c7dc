/*
 * Prepares the process and then runs the registered benchmarks. The order matters: the platform
 * variable must be set before the application is built, because Qt picks its platform plugin
 * there.
 */
#include "BenchMain.h"

#include "Paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

namespace bench {

int runQtBenchmarks(int argc, char **argv, const char *bundle, const char *offscreenConfig) {
    if (offscreenConfig)
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + offscreenConfig);
    // Declared before `app`, so the folder is removed only after the application is destroyed.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("SONVELA_HOME"))
        qputenv("SONVELA_HOME", home.path().toUtf8());
    std::unique_ptr<QCoreApplication> app;
    if (offscreenConfig)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("SONVELA_BUNDLE"))
        fnd::paths::setBundle(bundle);
    // Comes after the application, whose constructor has already taken Qt's own options out of the
    // arguments.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
