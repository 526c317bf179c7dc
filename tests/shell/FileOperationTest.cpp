#include "FileOperation.h"
#include "Files.h"
#include "Paths.h"
#include "PseudoTerminal.h"
#include "RunProgram.h"
#include "ShellTestUtil.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using shelltest::captureStderr;
using shelltest::logMessages;

namespace {

class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override { sv::test::resetHome(); }
    static QString item(const QString &name) { return FileOperation::logPath() + "/" + name; }
};

struct stat statOf(const QString &path) {
    struct stat st {};
    ::stat(path.toLocal8Bit().constData(), &st);
    return st;
}

// Runs fn with standard output and standard error saved and put back afterwards, so whatever fn
// redirects them to, the test runner's own output survives. Assert only after it returns.
void withSavedStreams(const std::function<void()> &fn) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = ::dup(STDOUT_FILENO);
    const int err = ::dup(STDERR_FILENO);
    fn();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::close(out);
    ::close(err);
}

// Line `i` of `writer`: its name and number, filled to 200 bytes with the line break.
std::string numberedLine(const char *writer, int i) {
    std::string line = std::string(writer) + " " + std::to_string(i) + " ";
    line.resize(199, '.');
    return line + "\n";
}

// True when `text` holds exactly the numbered lines of every writer, each whole and in its
// writer's order (the writers' lines may interleave).
bool everyLineOnce(const QByteArray &text, const std::vector<std::string> &writers, int count) {
    std::map<std::string, int> next;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != qsizetype(writers.size()) * count + 1 || !lines.last().isEmpty())
        return false;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        const std::string writer = parts.value(0).toStdString();
        if (std::find(writers.begin(), writers.end(), writer) == writers.end() ||
            lines[i] + '\n' != QByteArray::fromStdString(numberedLine(writer.c_str(), next[writer]++)))
            return false;
    }
    return true;
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t candidate = pid_t(entry.toInt(&number));
        const QByteArray stat = number ? fnd::files::readAll(QStringLiteral("/proc/%1/stat").arg(entry)) : QByteArray();
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == pid)
            out.push_back(candidate);
    }
    return out;
}

}  // namespace

TEST_F(FileOperationTest, LogPathIsCreatedUnderCaches) {
    const QString path = fnd::paths::caches() + "/Session/Log";
    ASSERT_FALSE(fnd::files::exists(path));
    EXPECT_EQ(FileOperation::logPath(), path);
    EXPECT_TRUE(fnd::files::isDirectory(path));
    EXPECT_EQ(FileOperation::logFilePath(), path + "/log.log");
}

TEST_F(FileOperationTest, RedirectRecreatesTheLogAndCatchesBothStreams) {
    const QString log = FileOperation::logFilePath();
    ASSERT_TRUE(fnd::files::writeAtomically(log, "lines of the last activation\n", 0644));

    bool first = false, second = false;
    QByteArray afterFirst;
    withSavedStreams([&] {
        first = FileOperation::stdoutRedirect();
        std::printf("to stdout\n");
        std::fflush(stdout);
        std::fprintf(stderr, "to stderr\n");
        afterFirst = fnd::files::readAll(log);
        // The next activation starts the file over.
        second = FileOperation::stdoutRedirect();
        std::fprintf(stderr, "after activation\n");
        std::printf("and stdout\n");
    });
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(afterFirst, QByteArray("to stdout\nto stderr\n"));
    EXPECT_EQ(fnd::files::readAll(log), QByteArray("after activation\nand stdout\n"));
    EXPECT_EQ(statOf(log).st_mode & 0777, 0600u);
}

TEST_F(FileOperationTest, AStartKeepsTheLastRunsLogBesideTheNewOne) {
    const QString log = FileOperation::logFilePath();
    const QString last = FileOperation::lastRunLogFilePath();
    EXPECT_EQ(last, FileOperation::logPath() + "/log.log.1");
    ASSERT_TRUE(fnd::files::writeAtomically(last, "the run before\n", 0600));
    ASSERT_TRUE(fnd::files::writeAtomically(log, "the last run\nits crash report\n", 0600));

    bool started = false, activated = false;
    QByteArray afterStart;
    withSavedStreams([&] {
        started = FileOperation::startLog();
        std::fprintf(stderr, "this run\n");
        afterStart = fnd::files::readAll(log);
        // An activation starts this run's log over and leaves the last run's alone.
        activated = FileOperation::stdoutRedirect();
        std::fprintf(stderr, "after activation\n");
    });
    ASSERT_TRUE(started);
    ASSERT_TRUE(activated);
    EXPECT_EQ(afterStart, QByteArray("this run\n"));
    EXPECT_EQ(fnd::files::readAll(log), QByteArray("after activation\n"));
    EXPECT_EQ(fnd::files::readAll(last), QByteArray("the last run\nits crash report\n"));
    EXPECT_EQ(statOf(last).st_mode & 0777, 0600u);

    // A first start has no last run to keep.
    sv::test::resetHome();
    withSavedStreams([&] { started = FileOperation::startLog(); });
    EXPECT_TRUE(started);
    EXPECT_FALSE(fnd::files::exists(FileOperation::lastRunLogFilePath()));
}

// Started from a terminal, each activation starts the log over with a copier of its own onto the
// terminal; the copiers are none of the app's children, so activations leave no finished process
// behind, and the lines still reach the terminal and the file. In a child process, whose standard
// error is a pseudo-terminal.
TEST_F(FileOperationTest, ActivationsFromATerminalLeaveNoProcessBehind) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sv::test::PseudoTerminal terminal;
        if (!terminal.isOpen() || ::dup2(terminal.slave(), STDERR_FILENO) < 0)
            ::_exit(2);
        if (!FileOperation::startLog())
            ::_exit(3);
        for (int i = 0; i < 3; ++i)
            if (!FileOperation::stdoutRedirect())
                ::_exit(3);
        std::fprintf(stderr, "the third activation\n");
        std::fflush(stderr);
        // Nothing of the copiers is the app's to collect.
        if (::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD)
            ::_exit(4);
        const QByteArray seen = terminal.readUntil([](const QByteArray &s) { return s.contains("the third activation"); }, 30);
        if (!seen.contains("the third activation"))
            ::_exit(5);
        ::_exit(fnd::files::readAll(FileOperation::logFilePath()) == QByteArray("the third activation\n") ? 0 : 6);
    }
    const int status = sv::test::waitForChild(child, 60);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no terminal, 3: no log, 4: a copier left to collect, 5: not on the terminal, "
                                         "6: not in the file";
}

// A terminal that stops reading holds nothing up: while nobody reads it, the main thread and
// another thread write far more than the terminal and any pipe between could hold, and every line
// reaches the log file whole, each writer's in its order. Read again, the terminal shows the whole
// file. In a child process whose standard error is the terminal; it ends when the test lets it.
TEST_F(FileOperationTest, ATerminalThatStopsReadingHoldsNothingUp) {
    sv::test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isOpen());
    int written[2], letGo[2];
    ASSERT_EQ(::pipe(written), 0);
    ASSERT_EQ(::pipe(letGo), 0);
    constexpr int kLines = 2500;   // a writer's lines of 200 bytes: 1 MB from both
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::dup2(terminal.slave(), STDERR_FILENO) < 0 || !FileOperation::startLog())
            ::_exit(2);
        auto write = [](const char *writer) {
            for (int i = 0; i < kLines; ++i)
                std::fputs(numberedLine(writer, i).c_str(), stderr);
        };
        std::thread other(write, "other");
        write("main");
        other.join();
        const bool whole = everyLineOnce(fnd::files::readAll(FileOperation::logFilePath()), {"main", "other"}, kLines);
        const char result = whole ? 0 : 3;
        if (::write(written[1], &result, 1) != 1 || ::read(letGo[0], &letGo[1], 1) != 1)
            ::_exit(4);
        ::_exit(result);
    }
    terminal.closeSlave();
    ::close(written[1]);
    ::close(letGo[0]);
    pollfd done{written[0], POLLIN, 0};
    const bool finished = ::poll(&done, 1, int(sv::test::waitBound(30) * 1000)) == 1;
    EXPECT_TRUE(finished) << "the writers were held up by the terminal";
    if (finished) {
        const QByteArray log = fnd::files::readAll(FileOperation::logFilePath());
        EXPECT_EQ(log.size(), 2 * kLines * 200);
        const QByteArray shown = terminal.readUntil([&](const QByteArray &s) { return s.size() >= log.size(); }, 60);
        EXPECT_EQ(shown.size(), log.size());
        EXPECT_TRUE(shown == log) << "the terminal shows another text than the file";
    }
    const char go = 0;
    EXPECT_EQ(::write(letGo[1], &go, 1), 1);
    const int status = sv::test::waitForChild(child, finished ? 30 : 0);
    ::close(written[0]);
    ::close(letGo[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no log, 3: a line missing, broken or out of order";
}

// Before its log begins the process writes to the terminal itself: a stopped terminal (Ctrl-S)
// takes nothing, and the writes go by instead of waiting, while the description of the terminal
// the process was given (the shell's) keeps its blocking mode. In a child process whose standard
// error is the stopped terminal.
TEST_F(FileOperationTest, BeforeTheLogAStoppedTerminalHoldsNothingUp) {
    sv::test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isOpen());
    terminal.stopOutput();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::dup2(terminal.slave(), STDERR_FILENO) < 0)
            ::_exit(2);
        FileOperation::unblockTerminal();
        const std::string line = numberedLine("early", 0);
        for (int i = 0; i < 2000; ++i)   // 400 KB, far more than the terminal holds
            std::fputs(line.c_str(), stderr);
        const bool ownIsNonBlocking = (::fcntl(STDERR_FILENO, F_GETFL) & O_NONBLOCK) != 0;
        const bool givenKeepsItsMode = (::fcntl(terminal.slave(), F_GETFL) & O_NONBLOCK) == 0;
        ::_exit(ownIsNonBlocking && givenKeepsItsMode && ::isatty(STDERR_FILENO) ? 0 : 3);
    }
    const int status = sv::test::waitForChild(child, 30);
    ASSERT_NE(status, -1) << "the writes waited for the stopped terminal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no terminal, 3: the given description changed or the own one blocks";
}

// A copier that is gone breaks nothing: killed, the process's next lines go on into the log file
// (no SIGPIPE, which in the app is a crash), and the next activation's copier shows its file. In a
// child process that takes in the orphaned copier (a subreaper), so it can find and kill it.
TEST_F(FileOperationTest, ACopierThatIsGoneBreaksNothing) {
    sv::test::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isOpen());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || ::dup2(terminal.slave(), STDERR_FILENO) < 0 ||
            !FileOperation::startLog())
            ::_exit(2);
        std::fputs("before\n", stderr);
        const std::vector<pid_t> copiers = childrenOf(::getpid());
        if (copiers.size() != 1 || ::kill(copiers[0], SIGKILL) != 0 || ::waitpid(copiers[0], nullptr, 0) != copiers[0])
            ::_exit(3);
        std::fputs("after the copier\n", stderr);
        if (fnd::files::readAll(FileOperation::logFilePath()) != "before\nafter the copier\n")
            ::_exit(4);
        if (!FileOperation::stdoutRedirect())
            ::_exit(2);
        std::fputs("the next activation\n", stderr);
        ::_exit(fnd::files::readAll(FileOperation::logFilePath()) == "the next activation\n" ? 0 : 5);
    }
    terminal.closeSlave();
    const QByteArray shown = terminal.readUntil([](const QByteArray &s) { return s.contains("the next activation"); }, 30);
    const int status = sv::test::waitForChild(child, 30);
    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? ::strsignal(WTERMSIG(status)) : "killed at the bound");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no log, 3: no copier to kill, 4: the lines after it not in the file, "
                                         "5: the next activation's lines not in the file";
    EXPECT_TRUE(shown.endsWith("the next activation\n")) << shown.toStdString();
}

TEST_F(FileOperationTest, RedirectLeavesTheStreamsWhenTheLogCannotBeCreated) {
    ASSERT_TRUE(fnd::files::createDirectories(FileOperation::logFilePath()));   // a folder in the way
    struct stat before {}, after {};
    bool ok = true;
    withSavedStreams([&] {
        ::fstat(STDERR_FILENO, &before);
        ok = FileOperation::stdoutRedirect();
        ::fstat(STDERR_FILENO, &after);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

TEST_F(FileOperationTest, AppendCreatesAndAddsLines) {
    FileOperation::appendToFile("day.log", "第一行");
    FileOperation::appendToFile("day.log", "second");
    EXPECT_EQ(FileOperation::readFromFile("day.log"), QStringLiteral("第一行\nsecond\n"));

    FileOperation::appendToFile("h.log", "a", "HEADER\n");
    FileOperation::appendToFile("h.log", "b", "HEADER\n");
    EXPECT_EQ(FileOperation::readFromFile("h.log"), QStringLiteral("HEADER\nab"));

    // A missing folder: nothing is written and nothing breaks.
    FileOperation::appendToFile("no/such/dir.log", "x");
    EXPECT_FALSE(FileOperation::fileExistedAt("no/such/dir.log"));
}

TEST_F(FileOperationTest, ConcurrentAppendsKeepWholeLines) {
    const QString line = QString(200, u'k');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                FileOperation::appendToFile("busy.log", line);
        });
    for (auto &t : threads)
        t.join();
    const QStringList lines = FileOperation::readFromFile("busy.log").split(u'\n');
    ASSERT_EQ(lines.size(), 201);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(lines[i], line) << "line " << i;
}

TEST_F(FileOperationTest, ReadGivesNullForMissingOrNonUtf8AndEmptyForEmpty) {
    EXPECT_TRUE(FileOperation::readFromFile("missing.log").isNull());
    EXPECT_TRUE(FileOperation::readFromFile(QString()).isNull());
    ASSERT_TRUE(fnd::files::writeAtomically(item("bad.log"), QByteArray("ok\xff\xfe", 4)));
    EXPECT_TRUE(FileOperation::readFromFile("bad.log").isNull());
    ASSERT_TRUE(fnd::files::writeAtomically(item("empty.log"), QByteArray()));
    const QString empty = FileOperation::readFromFile("empty.log");
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    ASSERT_TRUE(fnd::files::createDirectories(item("folder")));
    EXPECT_TRUE(FileOperation::readFromFile("folder").isNull());
}

TEST_F(FileOperationTest, ListsExistenceAndAttributes) {
    FileOperation::appendToFile("2026-12-14.log", "e");
    FileOperation::appendToFile(".hidden", "h");
    ASSERT_TRUE(fnd::files::createDirectories(item("sub")));
    FileOperation::appendToFile("sub/a", "a");

    EXPECT_EQ(FileOperation::allResources(), (QStringList{".hidden", "2026-12-14.log", "sub"}));
    EXPECT_EQ(FileOperation::allResources("sub"), QStringList{"a"});
    EXPECT_EQ(FileOperation::allResources("missing"), std::nullopt);
    EXPECT_EQ(FileOperation::allResources("2026-12-14.log"), std::nullopt);

    EXPECT_TRUE(FileOperation::fileExistedAt("2026-12-14.log"));
    EXPECT_TRUE(FileOperation::fileExistedAt("sub"));
    EXPECT_FALSE(FileOperation::fileExistedAt("missing"));
    EXPECT_FALSE(FileOperation::fileExistedAt(QString()));

    EXPECT_TRUE(FileOperation::attrOfFile(QString()).isNull());
    EXPECT_TRUE(FileOperation::attrOfFile("missing").isNull());
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const fnd::Value attrs = FileOperation::attrOfFile("2026-12-14.log");
    ASSERT_TRUE(attrs.isDictionary());
    EXPECT_EQ(attrs.value(FileOperation::kSize).toInt64(), 2);
    EXPECT_EQ(attrs.value(FileOperation::kType).toString(), FileOperation::kTypeRegular);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(attrs.value(FileOperation::kPosixPermissions).toInt64(), 0644 & ~mask);
    ASSERT_TRUE(attrs.value(FileOperation::kCreationDate).isDate());
    ASSERT_TRUE(attrs.value(FileOperation::kModificationDate).isDate());
    EXPECT_NEAR(attrs.value(FileOperation::kCreationDate).toDate(), now, 60);
    EXPECT_LE(attrs.value(FileOperation::kCreationDate).toDate(),
              attrs.value(FileOperation::kModificationDate).toDate());
    EXPECT_EQ(FileOperation::attrOfFile("sub").value(FileOperation::kType).toString(),
              FileOperation::kTypeDirectory);
}

TEST_F(FileOperationTest, DeleteLogsAndRemoves) {
    FileOperation::appendToFile("old.log", "x");
    const QString path = item("old.log");

    EXPECT_TRUE(captureStderr([] { FileOperation::deleteFile(QString()); }).isEmpty());

    QByteArray out = captureStderr([] { FileOperation::deleteFile("old.log"); });
    EXPECT_EQ(logMessages(out), QList<QByteArray>{"deleteFile is " + path.toUtf8()});
    EXPECT_FALSE(fnd::files::exists(path));

    out = captureStderr([] { FileOperation::deleteFile("old.log"); });
    EXPECT_EQ(logMessages(out),
              (QList<QByteArray>{"deleteFile is " + path.toUtf8(), "erro File doesn't exist'"}));
}

TEST_F(FileOperationTest, WriteLogIntoFileAppendsUnderALock) {
    const QString log = FileOperation::logFilePath();
    ASSERT_FALSE(fnd::files::exists(log));
    FileOperation::writeLogIntoFile("start;");
    EXPECT_EQ(statOf(log).st_mode & 0777, 0600u);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                FileOperation::writeLogIntoFile(QString(10, QChar(u'a' + t)) + "\n");
        });
    for (auto &t : threads)
        t.join();
    const QByteArray bytes = fnd::files::readAll(log);
    ASSERT_TRUE(bytes.startsWith("start;"));
    const QList<QByteArray> lines = bytes.mid(6).split('\n');
    ASSERT_EQ(lines.size(), 101);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(lines[i].size(), 10);
        ASSERT_EQ(lines[i].count(lines[i][0]), 10) << lines[i].toStdString();
    }
}
