#include "ffmpeg_run.h"

extern "C" {
#include <libavutil/log.h>
// This C library's header does not declare its functions for C++ itself.
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without a process descriptor (an old kernel) the end of the tool is looked for this often.
constexpr milliseconds kFallbackPoll{50};
// The tool's own hard exit after more than three interrupts.
constexpr int kToolHardExit = 123;

std::mutex g_lock;
bool g_running = false;
bool g_cancelled = false;
int g_wake = -1;   // eventfd of the run under way: a cancel wakes the run's wait with it
milliseconds g_grace{5000};

// Starts the tool with its standard input on /dev/null, SIGINT and SIGQUIT at their defaults and
// no signal blocked, whatever the calling process ignores or its thread blocks: a process started
// in the background by a shell without job control ignores SIGINT, its children inherit that,
// and the tool would then never see a cancel. 0 or the error number.
int spawnTool(pid_t *child, char **argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool reads keys from its standard input; it has none here.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // It keeps nothing else of ours: a socket or pipe the app holds open without close-on-exec
    // would stay open in the tool, and its peer would not see the app close it until the tool ends.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int spawned = posix_spawnp(child, "ffmpeg", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// Cancel handling of one run on the run's own thread, the only thread that signals the tool, and
// only before it is reaped: once a cancel has come the tool is interrupted once, and killed once
// the grace period is over. One interrupt only: at the first the tool stops its work and finishes
// its files, a second would break off the writes that finish them, and at the fourth it exits at
// once, leaving them cut.
class CancelSteps {
public:
    explicit CancelSteps(pid_t child) : m_child(child) {}

    // Acts on a cancel (`cancelled`) at `now`; the time until the next step, none while no
    // cancel has come.
    std::optional<milliseconds> step(bool cancelled, Clock::time_point now) {
        if (!cancelled)
            return std::nullopt;
        if (!m_since) {
            m_since = now;
            kill(m_child, SIGINT);
            av_log(nullptr, AV_LOG_INFO, "ffmpeg_run: ffmpeg interrupted, %lld ms to end its work\n",
                   static_cast<long long>(m_grace.count()));
        } else if (!m_killed && now >= *m_since + m_grace) {
            av_log(nullptr, AV_LOG_WARNING, "ffmpeg_run: ffmpeg did not end after a cancel, killing it\n");
            kill(m_child, SIGKILL);
            m_killed = true;
        }
        if (m_killed)
            return std::nullopt;   // only its end is left to wait for
        return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(*m_since + m_grace - now));
    }

    bool cancelled() const { return m_since.has_value(); }

private:
    pid_t m_child;
    milliseconds m_grace = [] {
        std::lock_guard lock(g_lock);
        return g_grace;
    }();
    std::optional<Clock::time_point> m_since;
    bool m_killed = false;
};

// Waits until `child` has ended, acting on cancels meanwhile, and reaps it. The child's wait
// status, or -1 when waiting failed (the error is logged).
int waitForTool(pid_t child, int wake) {
    const int pidfd = pidfd_open(child, 0);
    CancelSteps steps(child);
    int result = -1;
    for (;;) {
        // Looked at without reaping, so the pid cannot be reused while it may still be signalled.
        siginfo_t info{};
        if (waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
            if (errno == EINTR)
                continue;
            av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: cannot wait for ffmpeg (%s)\n", std::strerror(errno));
            break;
        }
        if (info.si_pid == child) {
            int status = 0;
            pid_t reaped;
            while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
            }
            if (reaped == child)
                result = status;
            else
                av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: cannot wait for ffmpeg (%s)\n", std::strerror(errno));
            break;
        }
        bool cancelled;
        {
            std::lock_guard lock(g_lock);
            cancelled = g_cancelled;
        }
        std::optional<milliseconds> next = steps.step(cancelled, Clock::now());
        if (pidfd < 0)
            next = next ? std::min(*next, kFallbackPoll) : kFallbackPoll;
        pollfd fds[2] = {{wake, POLLIN, 0}, {pidfd, POLLIN, 0}};
        poll(fds, pidfd < 0 ? 1 : 2, next ? int(next->count()) : -1);
        uint64_t count;
        while (read(wake, &count, sizeof count) > 0) {
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    if (result >= 0 && steps.cancelled() &&
        (WIFSIGNALED(result) || (WIFEXITED(result) && WEXITSTATUS(result) == kToolHardExit)))
        return 255 << 8;   // ended by the cancel: reported as the tool reports its own
    return result;
}

}  // namespace

extern "C" int ffmpeg_run(int argc, char **argv) {
    if (argc < 1 || !argv) {
        av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: no command line\n");
        return -1;
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: no event descriptor (%s)\n", std::strerror(errno));
        return -1;
    }
    {
        std::lock_guard lock(g_lock);
        if (g_running) {
            close(wake);
            av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: a run is already under way\n");
            return -1;
        }
        g_running = true;
        g_cancelled = false;
        g_wake = wake;
    }
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    pid_t child = 0;
    const int spawned = spawnTool(&child, args.data());
    const int status = spawned == 0 ? waitForTool(child, wake) : -1;
    {
        std::lock_guard lock(g_lock);
        g_running = false;
        g_wake = -1;
    }
    close(wake);
    if (spawned != 0) {
        av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: cannot start ffmpeg (error %d)\n", spawned);
        return -1;
    }
    if (status < 0)
        return -1;
    // Ended by a signal (an interrupt before the tool set up its own handling): cancelled.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    av_log(nullptr, AV_LOG_WARNING, "ffmpeg exit with ret %d'\n", code);
    return code;
}

extern "C" void ffmpeg_cancel(void) {
    std::lock_guard lock(g_lock);
    if (!g_running)
        return;
    g_cancelled = true;
    const uint64_t one = 1;
    if (write(g_wake, &one, sizeof one) < 0) {
        // The counter is full only after billions of cancels: the run is awake already.
    }
}

extern "C" void ffmpeg_set_cancel_grace(int milliseconds) {
    std::lock_guard lock(g_lock);
    g_grace = std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
}
