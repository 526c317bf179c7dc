#pragma once
// Helpers shared by every test binary.

#include <QString>

class QJsonValue;

#include <chrono>
#include <functional>
#include <iosfwd>

namespace fnd {
class Value;
// GoogleTest prints values in failure messages through this.
void PrintTo(const Value &value, std::ostream *os);
}  // namespace fnd

namespace sv::test {

// Points fnd::paths at a fresh temporary home (removed at exit) and the bundle at the source
// tree's resources/. Called by the test main; tests may call resetHome() for a clean folder.
void installTestHome();
void resetHome();
void removeHome();               // deletes the temporary home (at the end of the run)
QString sourceDir();            // the source tree
QString binaryDir();            // the build tree
QString artifactDir();          // build/test-artifacts: PNGs and files for people to look at
QString tempDir();              // a fresh folder under the test home's tmp

// The factor every wait bound of the tests is stretched by: SV_TEST_WAIT_SCALE, 4 when unset. A
// bound only stops a broken test, and a sanitized build on a machine with every core busy runs
// many times slower than the idle machine its bounds were first written on.
double waitScale();
// `seconds` stretched by waitScale().
double waitBound(double seconds);
// The same bound as a duration: for a future's wait or a deadline on the steady clock.
inline std::chrono::duration<double> waitDuration(double seconds) {
    return std::chrono::duration<double>(waitBound(seconds));
}

// Runs the Qt event loop until `done` is true or waitBound(seconds) of real time pass; returns
// done(). The limit only stops a broken test: a loaded machine may be slow.
bool waitUntil(const std::function<bool()> &done, double seconds = 30.0);

// Calls `visit` with `root` and every value inside it, depth first: each element of an array and
// each member of an object, at every level.
void forEachJsonValue(const QJsonValue &root, const std::function<void(const QJsonValue &)> &visit);

// True while a thread of this process bears `name` (queues name their threads by their label).
bool hasThreadNamed(const QString &name);

}  // namespace sv::test
