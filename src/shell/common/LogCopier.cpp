#include "LogCopier.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Once the app has let go of its file, a copier gives the terminal this long to take something
// before it ends with the rest unshown (a paused terminal keeps no process alive for ever).
constexpr int kCopierGraceMs = 10'000;
// Without file change notices a copier looks at its file this often.
constexpr int kCopierLookMs = 100;

// The copier's descriptors, placed at these numbers in its process.
constexpr int kCopierHold = 0;       // read end of the pipe the app holds: closed, the file is complete
constexpr int kCopierTerminal = 1;
constexpr int kCopierLog = 2;
constexpr int kCopierAfter = 3;      // the copier before's "done" pipe: closed, it has shown its file
constexpr int kCopierDone = 4;       // this copier's "done" pipe, closed as it ends

// The write end of the newest copier's hold pipe and of the one before, until releaseEarlier();
// the read end of the newest copier's done pipe, handed to the next one.
int g_copierHold = -1;
int g_copierEarlierHold = -1;
int g_copierLastDone = -1;

// The copier's life, in its own process: only system calls from here on.
[[noreturn]] void copierRun(bool waitForEarlier) {
    // A Ctrl-C at the terminal is for the app; the copier stays until the app lets go of its
    // file. A copier in a background job writes to the terminal as the app itself would.
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTTOU})
        ::signal(sig, SIG_IGN);
    ::prctl(PR_SET_NAME, "sonvela-log", 0, 0, 0);
    // A description of the terminal of its own that never blocks (the one inherited is shared
    // with the shell, whose mode must not change): a terminal that stops reading only pauses the
    // copier, which can still notice the app end.
    const int own = ::open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0) {
        ::dup2(own, kCopierTerminal);
        ::close(own);
    }
    int notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices >= 0 && ::inotify_add_watch(notices, "/proc/self/fd/2", IN_MODIFY) < 0) {
        ::close(notices);
        notices = -1;
    }

    char buf[8192];
    off_t shown = 0;
    bool complete = false;        // the app writes into another file (or has ended)
    bool turn = !waitForEarlier;  // the copier before has shown its file
    bool stalled = false;         // the terminal took nothing at the last try
    for (;;) {
        if (turn && !stalled) {
            const ssize_t n = ::pread(kCopierLog, buf, sizeof buf, shown);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            if (n > 0) {
                const ssize_t w = ::write(kCopierTerminal, buf, size_t(n));
                if (w > 0) {
                    shown += w;
                    continue;
                }
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0 && errno != EAGAIN)
                    break;   // the terminal is gone
                stalled = true;
            } else if (complete) {
                break;   // shown to its end
            }
        }
        // What to wait for: the app letting go of the file, the copier before ending, then the
        // terminal taking more or the file growing.
        pollfd fds[3];
        int count = 0;
        int timeout = -1;
        const int hold = complete ? -1 : count;
        if (hold >= 0)
            fds[count++] = {kCopierHold, POLLIN, 0};
        const int after = turn ? -1 : count;
        if (after >= 0)
            fds[count++] = {kCopierAfter, POLLIN, 0};
        const int room = turn && stalled ? count : -1;
        if (room >= 0)
            fds[count++] = {kCopierTerminal, POLLOUT, 0};
        const int grown = turn && !stalled && notices >= 0 ? count : -1;
        if (grown >= 0)
            fds[count++] = {notices, POLLIN, 0};
        if (turn && !stalled && notices < 0)
            timeout = kCopierLookMs;
        if (complete && room >= 0)
            timeout = kCopierGraceMs;
        const int ready = ::poll(fds, nfds_t(count), timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready == 0 && complete && room >= 0))
            break;
        if (hold >= 0 && fds[hold].revents)
            complete = true;
        if (after >= 0 && fds[after].revents) {
            turn = true;
            ::close(kCopierAfter);
        }
        if (room >= 0 && fds[room].revents) {
            if (fds[room].revents & (POLLERR | POLLHUP | POLLNVAL))
                break;   // the terminal is gone
            stalled = false;
        }
        if (grown >= 0 && fds[grown].revents)
            while (::read(notices, buf, sizeof buf) > 0) {
            }
    }
    ::_exit(0);
}

}  // namespace

bool LogCopier::follow(int log, int terminal) {
    // The caller writes into another file from now on: the copier of any file before that one
    // has nothing more to wait for.
    if (g_copierEarlierHold >= 0)
        ::close(g_copierEarlierHold);
    g_copierEarlierHold = g_copierHold;
    g_copierHold = -1;
    int hold[2], done[2];
    if (::pipe2(hold, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(done, O_CLOEXEC) != 0) {
        ::close(hold[0]);
        ::close(hold[1]);
        return false;
    }
    const int after = g_copierLastDone;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The intermediate process: its child, the copier, goes on alone.
        const pid_t copier = ::fork();
        if (copier != 0)
            ::_exit(copier < 0 ? 1 : 0);
        // The descriptors go to their numbers (moved above them first, as any may be one of
        // them) and nothing else of the app stays open here.
        const int from[] = {hold[0], terminal, log, after, done[1]};
        int moved[5];
        for (int i = 0; i < 5; ++i) {
            moved[i] = from[i] < 0 ? -1 : ::fcntl(from[i], F_DUPFD, 10);
            if (from[i] >= 0 && moved[i] < 0)
                ::_exit(1);
        }
        for (int i = 0; i < 5; ++i)
            if (moved[i] >= 0 && ::dup2(moved[i], i) < 0)
                ::_exit(1);
        if (after < 0)
            ::close(kCopierAfter);
        ::close_range(kCopierDone + 1, ~0U, 0);
        copierRun(after >= 0);
    }
    ::close(hold[0]);
    ::close(done[1]);
    int status = 0;
    if (pid > 0)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(hold[1]);
        ::close(done[0]);
        return false;
    }
    g_copierHold = hold[1];
    if (g_copierLastDone >= 0)
        ::close(g_copierLastDone);
    g_copierLastDone = done[0];
    return true;
}

void LogCopier::releaseEarlier() {
    if (g_copierEarlierHold >= 0)
        ::close(g_copierEarlierHold);
    g_copierEarlierHold = -1;
}
