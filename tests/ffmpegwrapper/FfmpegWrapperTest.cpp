// Runs of FFmpeg's tool: exit codes, the exit line, cancelling, runs in a row and at once.
#include "ffmpegWrapper.h"
#include "ffmpeg_run.h"

#include "MediaProbe.h"
#include "TestSupport.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::mutex g_logLock;
std::string g_log;

void capture(void *, int level, const char *format, va_list args) {
    if (level > AV_LOG_INFO)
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

bool logHas(const std::string &text) {
    std::lock_guard lock(g_logLock);
    return g_log.find(text) != std::string::npos;
}

const std::vector<std::string> kShortRun = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.5",
                                            "-f", "null", "-"};
// Real-time and endless: only a cancel ends it.
const std::vector<std::string> kEndless = {"ffmpeg", "-v", "error", "-re", "-f", "lavfi", "-i", "sine", "-f", "null",
                                           "-"};

// The pids of the test process's children (the tool of a run under way).
std::vector<pid_t> childProcesses() {
    std::vector<pid_t> pids;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        pid_t pid;
        while (children >> pid)
            pids.push_back(pid);
    }
    return pids;
}

bool hasChildProcess() { return !childProcesses().empty(); }

// A child runs the program `name` (it has started it, not only been made to).
bool hasChildNamed(const std::string &name) {
    for (pid_t pid : childProcesses()) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string running;
        if (comm >> running && running == name)
            return true;
    }
    return false;
}

// A child of the test waits in a read from a pipe (what the system says it sleeps in).
bool childWaitsOnAPipe() {
    for (pid_t pid : childProcesses())
        for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
            std::ifstream wchan(task.path() / "wchan");
            std::string where;
            if (wchan >> where && where.find("pipe_read") != std::string::npos)
                return true;
        }
    return false;
}

// Waits (bounded) until `done`; polls without an event loop, which these runs do not need.
bool waitFor(const std::function<bool()> &done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + sv::test::waitDuration(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A run on its own thread whose end is awaited with a bound: a lost cancel fails the test in
// seconds instead of hanging it. Should the run not end, its tool (a child this test started) is
// killed so that the thread can still be joined.
class BackgroundRun {
public:
    explicit BackgroundRun(std::vector<std::string> arguments)
        : m_thread([this, arguments] { m_code = ffmpegWrapper::runWith(arguments); }) {}
    ~BackgroundRun() { join(); }

    bool ended() const { return m_code != kRunning; }

    // The run's exit code once it has ended within `seconds`.
    std::optional<int> awaitEnd(double seconds) {
        const bool ended = waitFor([this] { return this->ended(); }, seconds);
        join();
        return ended ? std::optional<int>(m_code) : std::nullopt;
    }

private:
    static constexpr int kRunning = -1000;

    void join() {
        if (!m_thread.joinable())
            return;
        if (!ended()) {
            ADD_FAILURE() << "the run did not end; killing its tool";
            waitFor(
                [this] {
                    for (pid_t pid : childProcesses())
                        kill(pid, SIGKILL);
                    return ended();
                },
                30);
        }
        if (ended())
            m_thread.join();
        else
            std::abort();   // the thread refers to this object: nothing safe is left to do
    }

    std::atomic<int> m_code{kRunning};
    std::thread m_thread;
};

// A cancel before the run has begun is lost: it is repeated until the run ends.
std::optional<int> cancelUntilEnded(BackgroundRun &run) {
    waitFor(
        [&] {
            ffmpegWrapper::cancel();
            return run.ended();
        },
        10);
    return run.awaitEnd(1);
}

// The tests run with SIGINT ignored, as in a process started in the background by a shell
// without job control: the tool must still answer a cancel.
class FfmpegWrapper : public testing::Test {
protected:
    void SetUp() override {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, &m_savedInterrupt);
    }
    void TearDown() override {
        sigaction(SIGINT, &m_savedInterrupt, nullptr);
        ffmpeg_set_cancel_grace(5000);
    }

private:
    struct sigaction m_savedInterrupt {};
};

}  // namespace

TEST_F(FfmpegWrapper, ExitCodesAndTheExitLine) {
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

TEST_F(FfmpegWrapper, CancelStopsARunAndTheNextRunIsClean) {
    ffmpegWrapper::cancel();   // while idle: no effect on the next run
    BackgroundRun run(kEndless);
    EXPECT_EQ(cancelUntilEnded(run), 255);
    EXPECT_EQ(ffmpegWrapper::runWith(kShortRun), 0) << "no cancel carried over";
}

// A single cancel as soon as the tool's process exists, while the tool is still starting.
TEST_F(FfmpegWrapper, OneCancelWhileTheToolStartsEndsTheRun) {
    BackgroundRun run(kEndless);
    ASSERT_TRUE(waitFor(hasChildProcess, 10));
    ffmpegWrapper::cancel();
    EXPECT_EQ(run.awaitEnd(10), 255);
}

// The tool holds none of the app's files: a pipe the app closes reads as closed to its peer while
// the tool still runs, even one opened without close-on-exec.
TEST_F(FfmpegWrapper, TheToolKeepsNoneOfTheCallersFilesOpen) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);   // no close-on-exec on either end
    BackgroundRun run(kEndless);
    ASSERT_TRUE(waitFor([] { return hasChildNamed("ffmpeg"); }, 10));
    close(ends[1]);
    pollfd reader{ends[0], POLLIN, 0};
    EXPECT_EQ(poll(&reader, 1, 0), 1) << "the tool holds the pipe's write end";
    EXPECT_TRUE(reader.revents & POLLHUP);
    close(ends[0]);
    EXPECT_EQ(cancelUntilEnded(run), 255);
}

TEST_F(FfmpegWrapper, ASecondRunAtOnceIsRefused) {
    BackgroundRun run(kEndless);
    // Once the first run's tool process exists, a second run is refused at once.
    ASSERT_TRUE(waitFor(hasChildProcess, 10));
    EXPECT_EQ(ffmpegWrapper::runWith({"ffmpeg", "-v", "quiet", "-no-such-option"}), -1);
    EXPECT_EQ(cancelUntilEnded(run), 255);
}

// A tool that ignores interrupts is killed once the grace period is over, and the run reports the
// cancel. The "ffmpeg" found first on the PATH is a script that ignores them.
TEST_F(FfmpegWrapper, AToolThatIgnoresInterruptsIsKilledAfterTheGracePeriod) {
    const std::filesystem::path dir = sv::test::tempDir().toStdString();
    {
        std::ofstream script(dir / "ffmpeg");
        script << "#!/bin/sh\ntrap '' INT QUIT\nexec sleep 600\n";
    }
    std::filesystem::permissions(dir / "ffmpeg", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
    ffmpeg_set_cancel_grace(300);
    BackgroundRun run({"ffmpeg"});
    // Once the script sleeps it has set its interrupts aside.
    ASSERT_TRUE(waitFor([] { return hasChildNamed("sleep"); }, 10));
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(cancelUntilEnded(run), 255);
}

// With SIGCHLD ignored the system reaps the tool itself and its exit status is lost: that is a
// failure of the run, never a success.
TEST_F(FfmpegWrapper, AToolThatCannotBeWaitedForIsAFailure) {
    struct sigaction ignore {}, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &saved);
    const int code = ffmpegWrapper::runWith(kShortRun);
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_EQ(code, -1);
}

// A cancelled tool finishes what it writes: the tool is interrupted once and given the whole grace
// period. Here the tool needs it: once interrupted it still waits for the end of its input (a pipe
// this test holds open) before it writes the end of its file. Any further interrupt would make it
// abandon the writes that finish the file, and the fourth would end it at once.
TEST_F(FfmpegWrapper, ACancelledToolHasItsGracePeriodToFinishItsFile) {
    const std::filesystem::path dir = sv::test::tempDir().toStdString();
    const std::string input = (dir / "sound.pcm").string(), output = (dir / "sound.m4a").string();
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    // Read and write: opening never blocks, and the tool (which must not inherit it) meets the end
    // of its input once it is closed.
    const int pipe = open(input.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    ffmpeg_set_cancel_grace(600000);
    av_log_set_callback(capture);
    takeLog();
    BackgroundRun run({"ffmpeg", "-v", "error", "-f", "s16le", "-ar", "8000", "-ac", "1", "-i", input, "-c:a", "aac",
                       output});
    // Twenty seconds of silence, all of it taken by the tool, which then waits for more: it is
    // well into its work, and what it has read is in its file once it ends.
    const std::vector<char> silence(20 * 8000 * 2, 0);
    size_t written = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            const ssize_t n = write(pipe, silence.data() + written, silence.size() - written);
            written += n > 0 ? size_t(n) : 0;
            int unread = -1;
            return written == silence.size() && ioctl(pipe, FIONREAD, &unread) == 0 && unread == 0 &&
                   childWaitsOnAPipe();
        },
        30));
    ffmpegWrapper::cancel();
    ASSERT_TRUE(waitFor([] { return logHas("ffmpeg_run: ffmpeg interrupted"); }, 10));
    // Long enough for interrupts repeated every second to do their harm; a bound on an end that must
    // not come, so it is not stretched for a loaded machine.
    const auto hold = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (!run.ended() && std::chrono::steady_clock::now() < hold)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(run.ended()) << "the tool was ended within its grace period";
    close(pipe);
    EXPECT_EQ(run.awaitEnd(30), 255);
    av_log_set_callback(av_log_default_callback);
    const sv::test::MediaInfo file = sv::test::probe(output);
    EXPECT_EQ(file.codec, "aac");
    EXPECT_NEAR(file.duration, 20.0, 0.1);
}
