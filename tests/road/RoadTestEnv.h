#pragma once
// The main road's world: a fresh home and a signed-in singer, the stateful local server (its
// SQLite state in a temporary data folder) as the API host, every screen registered, the
// file-backed sound device with a spoken voice as the microphone (each start of the device writes
// its own speaker file), a shown window whose navigation starts at a plain screen, the scheduler
// on its test clock, and the wall time of each step of the road.

#include "NavigationWindow.h"

#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sv::dev {
class DevServer;
}
namespace ui {
class View;
}

namespace roadtest {

class RoadTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps the test clock, then runs the main queue and the event loop.
    static void advance(double seconds);
    // A PNG of `view` (the whole window when none) under build/test-artifacts/road.
    void shot(const QString &name, ui::View *view = nullptr) const;
    // The wall time of a step, from begin() to end(); printed one line a step when the test ends.
    void begin();
    void end(const std::string &step);
    // The speaker file of the device's n-th start (0 first), and how many starts there were.
    QString speakerFile(int n) const;
    int deviceStarts() const { return starts_->load(); }

    std::unique_ptr<sv::dev::DevServer> server;
    QString dir;     // this test's own folder: the voice, the server's data, the speaker files
    QString voice;   // the microphone: espeak-ng's voice, 44100 Hz stereo

private:
    std::shared_ptr<std::atomic<int>> starts_ = std::make_shared<std::atomic<int>>(0);
    QElapsedTimer clock_;
    std::vector<std::pair<std::string, double>> timings_;
};

}  // namespace roadtest
