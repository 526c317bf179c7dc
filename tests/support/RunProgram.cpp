/*
 * Starts child processes and reports how they end. runProgram() builds the argument and
 * environment arrays, spawns the program, drains its pipes and only then collects it. runInChild()
 * forks to run a function, and waitForChild() puts a time limit on a child that is already
 * running. Waits interrupted by a signal are taken up again.
 */
#include "RunProgram.h"
#include "TestSupport.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

namespace sv::test {

namespace {

// Owns both ends of a pipe. A closed end becomes -1, so the destructor closes just what is still
// open, and nothing for a pipe that was never opened.
struct Pipe {
    int fd[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of the started program; the copies that dup2 makes
    // at 1 and 2 do not carry the flag.
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void closeEnd(int i) {
        if (fd[i] >= 0)
            ::close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
};

// Reads both pipes to their ends at once, so a child that fills one while we wait on the
// other cannot stall.
void drain(Pipe *outPipe, QByteArray *out, Pipe *errPipe, QByteArray *err) {
    std::vector<pollfd> fds;
    if (out)
        fds.push_back({outPipe->fd[0], POLLIN, 0});
    if (err)
        fds.push_back({errPipe->fd[0], POLLIN, 0});
    char buf[65536];
    while (!fds.empty()) {
        // There is no time limit here: a pipe leaves the list at its end or on a read error, and
        // its end comes when the last writer has closed it, which may be later than the child's
        // exit.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The index moves on only when the entry stays, because after an erase the next entry
        // slides into its place.
        for (std::size_t i = 0; i < fds.size();) {
            if (fds[i].revents == 0) {
                ++i;
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                QByteArray *sink = (out && fds[i].fd == outPipe->fd[0]) ? out : err;
                sink->append(buf, qsizetype(n));
                ++i;
            } else if (n < 0 && errno == EINTR) {
                ++i;
            } else {
                fds.erase(fds.begin() + std::ptrdiff_t(i));
            }
        }
    }
}

// The test's environment with `changes` ("NAME=value") put over it.
std::vector<std::string> environmentWith(const QStringList &changes) {
    std::vector<std::string> vars;
    for (char **e = environ; *e; ++e)
        vars.emplace_back(*e);
    for (const QString &change : changes) {
        const std::string var = change.toStdString();
        const std::size_t eq = var.find('=');
        // With '=' in the prefix, a change to HOME leaves HOMEPAGE alone. Of two changes to one
        // name the later wins, since it removes the earlier.
        const std::string name = (eq == std::string::npos ? var : var.substr(0, eq)) + '=';
        std::erase_if(vars, [&](const std::string &v) { return v.starts_with(name); });
        vars.push_back(var);
    }
    return vars;
}

// A null-terminated array over `words`, as exec takes them.
std::vector<char *> pointersTo(std::vector<std::string> &words) {
    // The pointers reach into the strings themselves, so `words` must outlive the array and stay
    // unchanged.
    std::vector<char *> pointers;
    for (std::string &w : words)
        pointers.push_back(w.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

int runProgram(const QString &program, const QStringList &args, QByteArray *out, QByteArray *err,
               const QStringList &env) {
    std::vector<std::string> words{program.toStdString()};
    for (const QString &a : args)
        words.push_back(a.toStdString());
    std::vector<char *> argv = pointersTo(words);
    std::vector<std::string> vars;
    if (!env.isEmpty())
        vars = environmentWith(env);
    std::vector<char *> envp = pointersTo(vars);

    Pipe outPipe, errPipe;
    if ((out && !outPipe.open()) || (err && !errPipe.open()))
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, outPipe.fd[1], 1);
    if (err)
        posix_spawn_file_actions_adddup2(&actions, errPipe.fd[1], 2);
    pid_t pid = -1;
    char **childEnv = env.isEmpty() ? environ : envp.data();
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), childEnv);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end open the pipe never reports its end, and drain() would
    // wait for ever.
    outPipe.closeEnd(1);
    errPipe.closeEnd(1);
    if (rc != 0)
        return -1;
    if (out)
        out->clear();
    if (err)
        err->clear();
    // Draining comes before waitpid(): a child blocked on a full pipe does not exit, so waiting
    // first could hang both sides.
    drain(&outPipe, out, &errPipe, err);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runInChild(const std::function<void()> &body) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // When the body returns, _exit ends the copy without running the atexit handlers or
        // flushing stdio buffers inherited from the parent.
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

int waitForChild(int pid, double seconds) {
    // The descriptor turns readable when the process ends, so poll() can wait for that with a time
    // limit, which waitpid() does not offer.
    const int ends = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (ends < 0)
        return -1;
    pollfd ended{ends, POLLIN, 0};
    int ready = 0;
    const auto deadline = std::chrono::steady_clock::now() + waitDuration(seconds);
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline the rest is negative, which poll() would take as no limit; 0 makes it
        // one last look.
        ready = ::poll(&ended, 1, int(std::max<std::int64_t>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    ::close(ends);
    if (ready <= 0)
        ::kill(pid_t(pid), SIGKILL);
    int status = 0;
    // The child is collected after a kill as well, so no zombie is left behind.
    while (::waitpid(pid_t(pid), &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return ready > 0 ? status : -1;
}

}  // namespace sv::test
