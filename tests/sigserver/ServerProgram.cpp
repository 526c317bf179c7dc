/*
 * Runs a server binary as a forked child and follows it through two files that its standard output
 * and error are redirected to. start() builds the arguments and environment, forks, then polls the
 * stdout file for the port while also checking whether the child has died. The other methods work
 * from the pid and port it leaves behind: a pid of -1 means no child, and stop() resets both. The
 * log methods reread the stderr file on each call, so they still answer after the child has ended.
 */
#include "ServerProgram.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {
// A server on a busy machine under the sanitizers starts slowly; only a bound for one that never does.
constexpr double kStartBound = 120.0;
}  // namespace

namespace {
// The null-ended list of C strings exec takes, pointing into `texts`.
std::vector<char *> pointersTo(std::vector<QByteArray> &texts) {
    // The result borrows each array's buffer, so `texts` must outlive it and stay unmodified until
    // exec.
    std::vector<char *> pointers;
    for (QByteArray &t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}
}  // namespace

ServerProgram::~ServerProgram() { stop(); }

bool ServerProgram::start(const QString &binary, const QStringList &environment, const QStringList &args) {
    stop();
    folder_ = sv::test::tempDir() + QStringLiteral("/program-") + QString::number(quintptr(this), 16);
    QDir().mkpath(folder_);
    // Made before the fork: the child only execs.
    if (data_.isEmpty())
        data_ = sv::test::tempDir() + QStringLiteral("/data");
    QStringList added = environment;
    for (const char *data : {"SV_SIGSERVER_DATA", "SV_DEVSERVER_DATA"})
        if (!std::any_of(added.begin(), added.end(), [&](const QString &e) { return e.startsWith(QLatin1String(data) + u'='); }))
            added << QLatin1String(data) + u'=' + data_;
    std::vector<QByteArray> variables;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // The name keeps its '=', so an added "PATH=/x" replaces the inherited "PATH=..." but
        // leaves "PATHEXT=..." alone.
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (!std::any_of(added.begin(), added.end(), [&](const QString &a) { return a.toLocal8Bit().startsWith(name); }))
            variables.push_back(entry);
    }
    for (const QString &a : added)
        variables.push_back(a.toLocal8Bit());
    const std::vector<char *> envp = pointersTo(variables);
    const QByteArray out = QFile::encodeName(folder_ + QStringLiteral("/stdout"));
    const QByteArray err = QFile::encodeName(folder_ + QStringLiteral("/stderr"));
    std::vector<QByteArray> words{QFile::encodeName(binary)};
    for (const QString &a : args)
        words.push_back(a.toLocal8Bit());
    const std::vector<char *> argv = pointersTo(words);
    const pid_t parent = ::getpid();
    const rlimit files{rlim_t(fileLimit_), rlim_t(fileLimit_)};
    pid_ = ::fork();
    if (pid_ < 0)
        return false;
    // Between fork and exec the child makes plain system calls only: another thread of the test
    // may have held the allocator's lock at the fork, and nobody would release it here.
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come; a changed parent
        // pid reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        // dup2 clears close-on-exec on descriptors 1 and 2, while the originals close at exec.
        const int o = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int e = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(127);
        if (fileLimit_ > 0 && ::setrlimit(RLIMIT_NOFILE, &files) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    static const QRegularExpression ready(QStringLiteral("listening on \\S*127\\.0\\.0\\.1:(\\d+)"));
    bool exited = false;
    exitCode_ = -1;
    const bool up = sv::test::waitUntil([&] {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        const QRegularExpressionMatch m = ready.match(QString::fromUtf8(read("stdout")));
        port_ = m.hasMatch() ? m.captured(1).toInt() : 0;
        return port_ > 0;
    }, kStartBound);
    // waitpid has already reaped the child, so its pid may be reused; forgetting it keeps stop()
    // from signalling a stranger.
    if (exited)
        pid_ = -1;
    if (!up || exited) {
        stop();
        return false;
    }
    return true;
}

void ServerProgram::hold(bool on) {
    if (pid_ > 0)
        ::kill(pid_, on ? SIGSTOP : SIGCONT);
}

int ServerProgram::waitingConnections() const {
    // The system's table of TCP sockets: a listening one (state 0A) shows its backlog where
    // others show their unread bytes.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (port_ <= 0 || !table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray local = "0100007F:" + QByteArray::number(port_, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &row : table.readAll().split('\n')) {
        const QList<QByteArray> fields = row.simplified().split(' ');
        // Field 4 is "tx:rx" in hex: "00000000:0000000A" gives 10.
        if (fields.size() > 4 && fields[1] == local && fields[3] == "0A")
            return fields[4].mid(fields[4].indexOf(':') + 1).toInt(nullptr, 16);
    }
    return 0;
}

// The guard matters because kill(-1) would signal every process it may. SIGCONT goes first since a
// held program would leave SIGTERM pending; after 10 without an exit, SIGKILL and a blocking wait
// make sure the child is reaped.
void ServerProgram::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!sv::test::waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 10)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    port_ = 0;
}

QByteArray ServerProgram::read(const char *name) const {
    QFile f(folder_ + u'/' + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ServerProgram::log() const { return read("stderr"); }

bool ServerProgram::waitForLog(const QByteArray &text) const {
    return sv::test::waitUntil([&] { return log().contains(text); }, 60);
}
