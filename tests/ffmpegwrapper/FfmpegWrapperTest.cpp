// Runs of FFmpeg's tool: exit codes, the exit line, cancelling, runs in a row and at once.
#include "ffmpegWrapper.h"

#include "TestSupport.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex g_logLock;
std::string g_log;

void capture(void *, int level, const char *format, va_list args) {
    if (level > AV_LOG_WARNING)
        return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard lock(g_logLock);
    g_log += line;
}

std::string takeLog() {
    std::lock_guard lock(g_logLock);
    std::string log;
    log.swap(g_log);
    return log;
}

const std::vector<std::string> kShortRun = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5",
                                            "-f", "null", "-"};
// Real-time and endless: only a cancel ends it.
const std::vector<std::string> kEndless = {"ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i", "sine", "-f", "null",
                                           "-"};

// Whether the test process has a child (the tool of a run under way).
bool hasChildProcess() {
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        std::string pid;
        if (children >> pid)
            return true;
    }
    return false;
}

// Starts an endless run on its own thread; the result lands in `code` once it ends.
std::thread startEndless(std::atomic<int> &code) {
    code = -1000;
    return std::thread([&code] { code = ffmpegWrapper::runWith(kEndless); });
}

// A cancel before the run has begun is lost: it is repeated until the run ends.
void cancelUntilEnded(std::thread &run, const std::atomic<int> &code) {
    EXPECT_TRUE(sv::test::waitUntil(
        [&] {
            ffmpegWrapper::cancel();
            return code != -1000;
        },
        60));
    run.join();
}

}  // namespace

TEST(FfmpegWrapper, ExitCodesAndTheExitLine) {
    av_log_set_callback(capture);
    takeLog();
    EXPECT_EQ(ffmpegWrapper::runWith({"ffmpeg", "-v", "quiet", "-no-such-option"}), 1);
    EXPECT_NE(takeLog().find("ffmpeg exit with ret 1'\n"), std::string::npos);
    EXPECT_EQ(ffmpegWrapper::runWith(kShortRun), 0);
    EXPECT_NE(takeLog().find("ffmpeg exit with ret 0'\n"), std::string::npos);

    // The first element is the program's name, not an option.
    std::vector<std::string> named = kShortRun;
    named[0] = "-no-such-option";
    EXPECT_EQ(ffmpegWrapper::runWith(named), 0);
    av_log_set_callback(av_log_default_callback);
}

TEST(FfmpegWrapper, CancelStopsARunAndTheNextRunIsClean) {
    ffmpegWrapper::cancel();   // while idle: no effect on the next run
    std::atomic<int> code;
    std::thread run = startEndless(code);
    cancelUntilEnded(run, code);
    EXPECT_EQ(code, 255);
    EXPECT_EQ(ffmpegWrapper::runWith(kShortRun), 0) << "no cancel carried over";
}

TEST(FfmpegWrapper, ASecondRunAtOnceIsRefused) {
    std::atomic<int> code;
    std::thread run = startEndless(code);
    // Once the first run's tool process exists, a second run is refused at once.
    ASSERT_TRUE(sv::test::waitUntil(hasChildProcess, 60));
    EXPECT_EQ(ffmpegWrapper::runWith({"ffmpeg", "-v", "quiet", "-no-such-option"}), -1);
    cancelUntilEnded(run, code);
    EXPECT_EQ(code, 255);
}
