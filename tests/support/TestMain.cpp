// The main of every test binary: the offscreen platform, a private home folder, then GoogleTest.
#include "Dispatch.h"
#include "Paths.h"
#include "Scheduler.h"
#include "SystemLog.h"
#include "TestSupport.h"
#include "TestTimeLimit.h"

#include <QtGlobal>
#ifdef SV_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Keeps tests independent: whatever a test scheduled or queued is gone before the next one, and
// every test starts on the real clock.
class SchedulerReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override {
        fnd::drainMainQueue();
        fnd::Scheduler::instance().reset();
        fnd::Scheduler::instance().useRealClock();
    }
};

// A picture the real bundle lacks draws a crossed box on a user's screen: any test that shows
// one fails. Tests that ask for made-up names or switch to a bundle of their own are not
// counted (the short list: names tests make up on purpose).
void failOnBundleMiss(const QString &line) {
    static const QString marker = QStringLiteral("\" is missing from the bundle");
    const int end = int(line.indexOf(marker));
    if (end < 0 || fnd::paths::bundle() != sv::test::sourceDir() + "/resources")
        return;
    const int start = int(line.lastIndexOf(QLatin1Char('"'), end - 1)) + 1;
    const QString name = line.mid(start, end - start);
    static const QStringList madeUp{QStringLiteral("no_such_picture"), QStringLiteral("own_prompt.png")};
    if (!madeUp.contains(name))
        ADD_FAILURE() << "the bundle lacks the picture \"" << name.toStdString() << "\"";
}

#if defined(__SANITIZE_THREAD__)
// The thread checker reads every library's debug information the first time it names a stack,
// and does so holding a lock that every sleeping thread takes on waking: under load the whole
// process stands still for seconds. A race it was told to ignore (Qt's queued calls, which it
// cannot see through) is named too, so that first time would fall inside some test, freezing a
// sound device mid-take. Named once here, before any test runs.
void loadSymbolsUpFront() {
    char line[256];
    __sanitizer_symbolize_pc(__builtin_return_address(0), "%p %F %L", line, sizeof line);
}
#endif

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
#if defined(__SANITIZE_THREAD__)
    loadSymbolsUpFront();
#endif
#ifdef SV_TEST_GUI
    // A screen large enough for a 640 x 1136 window at scale 2 (the default offscreen screen
    // is 800 x 800, where widget lookups and gestures fail).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SV_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    sv::test::installTestHome();
    ::testing::UnitTest::GetInstance()->listeners().Append(new SchedulerReset);
    if (auto *limit = sv::test::TestTimeLimit::fromEnvironment())
        ::testing::UnitTest::GetInstance()->listeners().Append(limit);
    fnd::setSystemLogObserver(failOnBundleMiss);
    const int result = RUN_ALL_TESTS();
    // Leave without running static destructors: worker threads of process-wide objects (the
    // reply parse queue, the network thread) may still be finishing work, and destroying the
    // statics under them turns a passed run into a crash at exit.
    fnd::drainMainQueue();
    sv::test::removeHome();
    std::fflush(nullptr);
    std::_Exit(result);
}
