// The movie on the accompaniment's timeline: marks made with a delegate and a wall clock under
// the test's control, frames fed at 20 a second, the written times read back with ffprobe.
#include "FotraneMovieSVWriterDelegate.h"
#include "FotraneSVMovieWriter.h"
#include "MovieWriter.h"
#include "TestSupport.h"
#include "VideoTestTools.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

// The capture clock is the wall clock minus a fixed offset; the accompaniment stands still
// while paused.
struct Clocks : FotraneMovieSVWriterDelegate {
    static constexpr double kOffset = 1.7e9;   // wall - capture
    double capture = 0;                        // "now" on the capture clock
    double position = 0;                       // the accompaniment's play position
    double audioTimestamp() override { return position; }
    double videoTimestamp() override { return kOffset; }
    double wall() const { return capture + kOffset; }
};

struct Finish {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0, status = 99;
    void run(FotraneSVMovieWriter &writer) {
        writer.finishRecording([this](int s) {
            std::lock_guard<std::mutex> lock(m);
            ++calls;
            status = s;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(60), [this] { return calls > 0; });
    }
};

class SVMovieWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = sv::test::tempDir() + "/temp.mov";
        writer = std::make_unique<FotraneSVMovieWriter>(path, QSize(96, 96));
        writer->movieWriter()->setQueueLimit(1000);   // times, not real-time drops, are checked
        writer->setTimeStampDelegate(&clocks);
        writer->setWallClock([this] { return clocks.wall(); });
        ASSERT_EQ(writer->startRecording(), 0);
    }
    void frame(double s) {
        writer->setInputImage(picture, 0);
        writer->newFrameReadyAtTime(s, 0);
    }
    // Marks at capture time `at` with the accompaniment at `position`.
    void mark(double at, double position, bool pause, bool first) {
        clocks.capture = at;
        clocks.position = position;
        writer->pauseVideoRecord(pause, first);
    }
    std::vector<std::int64_t> writtenMs() {
        Finish finish;
        finish.run(*writer);
        EXPECT_EQ(finish.calls, 1);
        EXPECT_EQ(finish.status, 0);
        std::vector<std::int64_t> ms;
        for (const auto &p : vt::packets(path, "v:0"))
            ms.push_back(p.pts);
        return ms;
    }

    QString path;
    Clocks clocks;
    std::unique_ptr<FotraneSVMovieWriter> writer;
    QImage picture = vt::patternFrame(96, 96, 1);
};

TEST_F(SVMovieWriterTest, PausesLeaveNoGapInTheMovie) {
    frame(99.0);   // before any mark: not written
    mark(100.0, 0.0, false, true);
    EXPECT_DOUBLE_EQ(writer->audiorealTime(), 100.0);
    ASSERT_EQ(writer->actions().size(), 1u);
    EXPECT_EQ(writer->actions()[0].description(), "state:1, time:100.000000, audioTime 100.000000");
    frame(99.99);   // captured before the start mark: not written

    std::vector<double> expected;   // the times the movie should carry (before its zero point)
    double s = 100.01;
    for (; s < 102.0; s += 0.05) {   // the first span: capture times as they are
        frame(s);
        expected.push_back(s);
    }
    // Pause at capture time 102.0 with the accompaniment at 2.1 s: its audio time, 102.1, lies
    // far enough after the last written frame (101.96) for the first frame after the resume,
    // placed there, to be written.
    mark(102.0, 2.1, true, false);
    EXPECT_DOUBLE_EQ(writer->actions().back().audioTime, 102.1);
    for (; s < 105.0; s += 0.05)   // inside the pause: none written
        frame(s);
    mark(105.0, 2.1, false, false);   // resume
    ASSERT_EQ(writer->actions().size(), 3u);
    frame(104.99);   // captured in the pause, seen after the resume: not written

    // After the resume the movie continues from the pause's audio time without a gap.
    const double firstAfter = s;
    for (int i = 0; i < 40; ++i, s += 0.05) {
        frame(s);
        if (i == 0) {
            EXPECT_EQ(writer->actions().size(), 1u);   // only the resume mark is left
        }
        expected.push_back(102.1 + (s - firstAfter));
    }
    EXPECT_NEAR(writer->totalPauseTime(), firstAfter - 102.1, 1e-9);

    // Two frames under 45 ms apart: the second is not written.
    const double last = writer->lastFrameTime();
    frame(s - 0.05 + 0.03);
    EXPECT_DOUBLE_EQ(writer->lastFrameTime(), last);

    const auto ms = writtenMs();
    ASSERT_EQ(ms.size(), expected.size());
    const std::int64_t zero = std::llround(expected[0] * 1000);
    for (size_t i = 0; i < ms.size(); ++i) {
        EXPECT_EQ(ms[i], std::llround(expected[i] * 1000) - zero) << i;
        if (i > 0) {
            EXPECT_GE(ms[i] - ms[i - 1], 45) << i;
        }
    }
}

TEST_F(SVMovieWriterTest, FramesAfterAPauseWithoutResumeAreDropped) {
    mark(10.0, 0.0, false, true);
    for (double s = 10.01; s < 11.0; s += 0.05)
        frame(s);
    mark(11.0, 1.0, true, false);
    for (double s = 11.01; s < 14.0; s += 0.05)
        frame(s);
    EXPECT_EQ(writtenMs().size(), 20u);
}

TEST_F(SVMovieWriterTest, ASecondPauseMeasuresLateFramesAgainstTheResume) {
    mark(10.0, 0.0, false, true);
    double s = 10.01;
    for (; s < 11.0; s += 0.05)
        frame(s);
    mark(11.0, 1.0, true, false);
    mark(12.0, 1.0, false, false);
    for (s = 12.01; s < 13.0; s += 0.05)
        frame(s);
    const double before = writer->lastFrameTime();
    mark(13.0, 2.0, true, false);
    frame(12.99);   // captured before the second pause, reaching the writer after it
    EXPECT_DOUBLE_EQ(writer->lastFrameTime(), before);
    // A new first start begins a fresh timeline: the marks are replaced, the offset kept.
    const double pause = writer->totalPauseTime();
    mark(20.0, 0.0, false, true);
    EXPECT_EQ(writer->actions().size(), 1u);
    EXPECT_DOUBLE_EQ(writer->totalPauseTime(), pause);
    EXPECT_DOUBLE_EQ(writer->lastFrameTime(), 0);
}

TEST_F(SVMovieWriterTest, CancelLeavesNoMovie) {
    mark(10.0, 0.0, false, true);
    for (double s = 10.01; s < 11.0; s += 0.05)
        frame(s);
    writer->cancelRecording();
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
