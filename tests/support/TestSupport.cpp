/*
 * Gives the test binaries their folders, their wait bounds and a few probes. The home is a
 * temporary directory owned by g_home, and fnd::paths is pointed at it, so installTestHome() or
 * resetHome() has to run before tempDir(). The source and build folders come from the environment
 * first and from compiled-in values otherwise.
 */
#include "TestSupport.h"

#include "Paths.h"
#include "Value.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <memory>
#include <ostream>

#ifndef SV_SOURCE_DIR_FALLBACK
#define SV_SOURCE_DIR_FALLBACK ""
#endif
#ifndef SV_BINARY_DIR_FALLBACK
#define SV_BINARY_DIR_FALLBACK ""
#endif

namespace sv::test {
namespace {
std::unique_ptr<QTemporaryDir> g_home;
}

QString sourceDir() {
    QString s = qEnvironmentVariable("SV_SOURCE_DIR");
    return s.isEmpty() ? QString(SV_SOURCE_DIR_FALLBACK) : s;
}

QString binaryDir() {
    QString s = qEnvironmentVariable("SV_BINARY_DIR");
    if (s.isEmpty())
        s = QString(SV_BINARY_DIR_FALLBACK);
    return s.isEmpty() ? QDir::currentPath() : s;
}

QString artifactDir() {
    QString d = binaryDir() + "/test-artifacts";
    QDir().mkpath(d);
    return d;
}

void resetHome() {
    // The assignment destroys the previous QTemporaryDir and its files with it, so paths taken
    // from an earlier home no longer exist after a reset.
    g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/sonvela-test-XXXXXX");
    fnd::paths::setHome(g_home->path());
}

// Called explicitly because the test main leaves through _Exit, which runs no static destructors
// and would leave the folder behind.
void removeHome() { g_home.reset(); }

void installTestHome() {
    resetHome();
    if (!sourceDir().isEmpty())
        fnd::paths::setBundle(sourceDir() + "/resources");
}

QString tempDir() {
    QString d = fnd::paths::tmp() + "/" + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(d);
    return d;
}

double waitScale() {
    // Read once per process, so later changes to the variable have no effect. Text that is not a
    // number, zero and negative values all give 4, which makes waitBound(30) 120 seconds.
    static const double scale = [] {
        bool ok = false;
        const double v = qEnvironmentVariable("SV_TEST_WAIT_SCALE").toDouble(&ok);
        return ok && v > 0 ? v : 4.0;
    }();
    return scale;
}

double waitBound(double seconds) { return seconds * waitScale(); }

void forEachJsonValue(const QJsonValue &root, const std::function<void(const QJsonValue &)> &visit) {
    visit(root);
    if (root.isArray())
        for (const QJsonValue &e : root.toArray())
            forEachJsonValue(e, visit);
    else if (root.isObject())
        for (const QJsonValue &e : root.toObject())
            forEachJsonValue(e, visit);
}

bool hasThreadNamed(const QString &name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
        // Linux keeps at most 15 characters of a thread's name and ends the file with a line feed,
        // hence the trim; a longer `name` never matches. A thread that ends during the scan merely
        // fails to open and is passed over.
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            return true;
    }
    return false;
}

bool waitUntil(const std::function<bool()> &done, double seconds) {
    QElapsedTimer t;
    t.start();
    const qint64 limitMs = qint64(waitBound(seconds) * 1000);
    // The condition is tested before the time, so one that already holds succeeds without running
    // any events.
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace sv::test

namespace fnd {
void PrintTo(const Value &value, std::ostream *os) {
    *os << value.toJson().left(2000).constData();
}
}  // namespace fnd
