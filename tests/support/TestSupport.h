#pragma once
// Helpers shared by every test binary.

#include <QString>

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
QString sourceDir();            // the source tree
QString binaryDir();            // the build tree
QString artifactDir();          // build/test-artifacts: PNGs and files for people to look at
QString tempDir();              // a fresh folder under the test home's tmp

// Runs the Qt event loop until `done` is true or `seconds` of real time pass; returns done().
// The limit only stops a broken test: a loaded machine may be slow.
bool waitUntil(const std::function<bool()> &done, double seconds = 30.0);

}  // namespace sv::test
