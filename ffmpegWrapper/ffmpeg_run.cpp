#include "ffmpeg_run.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::mutex g_lock;
bool g_running = false;
bool g_cancelled = false;
pid_t g_child = 0;

// The tool stops its work at the first interrupt and breaks off blocking reads and writes at the
// second; a third would make it exit at once, so a run is interrupted twice at most.
void interrupt(pid_t child) {
    kill(child, SIGINT);
    kill(child, SIGINT);
}

}  // namespace

extern "C" int ffmpeg_run(int argc, char **argv) {
    if (argc < 1 || !argv) {
        av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: no command line\n");
        return -1;
    }
    {
        std::lock_guard lock(g_lock);
        if (g_running) {
            av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: a run is already under way\n");
            return -1;
        }
        g_running = true;
        g_cancelled = false;
        g_child = 0;
    }
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool reads keys from its standard input; it has none here.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        av_log(nullptr, AV_LOG_ERROR, "ffmpeg_run: cannot start ffmpeg (error %d)\n", spawned);
        std::lock_guard lock(g_lock);
        g_running = false;
        return -1;
    }
    {
        std::lock_guard lock(g_lock);
        g_child = child;
        if (g_cancelled)
            interrupt(child);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Ended by a signal (an interrupt before the tool set up its own handling): cancelled.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    {
        std::lock_guard lock(g_lock);
        g_running = false;
        g_child = 0;
    }
    av_log(nullptr, AV_LOG_WARNING, "ffmpeg exit with ret %d'\n", code);
    return code;
}

extern "C" void ffmpeg_cancel(void) {
    std::lock_guard lock(g_lock);
    if (!g_running || g_cancelled)
        return;
    g_cancelled = true;
    if (g_child > 0)
        interrupt(g_child);
}
