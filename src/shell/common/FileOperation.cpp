/*
 * Keeps the process's output in an owner-only file and offers file operations on the folder that
 * holds it. Start-up depends on order: unblockTerminal works while descriptor 2 is still the
 * terminal, startLog sets the previous log aside and remembers the terminal, and stdoutRedirect
 * then moves both streams to a fresh file. g_terminal carries the terminal from startLog to every
 * redirect. The other methods build their path from the log folder on each call and keep no file
 * open between calls.
 */
#include "FileOperation.h"

#include "Files.h"
#include "LogCopier.h"
#include "Paths.h"
#include "SystemLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log file holds everything the process prints, including whatever libraries write to
// standard error, so it is kept private to the user.
constexpr mode_t kLogFileMode = 0600;

std::mutex g_writeLogMutex;

// The terminal the process was started from (a copy of its first standard error), or -1: the
// log's lines are shown there too.
int g_terminal = -1;

QString itemPath(const QString &name) { return FileOperation::logPath() + "/" + name; }

// Puts `fd` on `target`. dup2 onto itself would keep the close-on-exec flag, so clear it there.
void installOn(int fd, int target) {
    if (fd == target)
        ::fcntl(target, F_SETFD, 0);
    else
        ::dup2(fd, target);
}

}  // namespace

QString FileOperation::logPath() {
    const QString path = fnd::paths::caches() + "/Session/Log";
    // Checked on every call, so a folder removed while the process runs is created again at the
    // next use.
    if (!fnd::files::exists(path))
        fnd::files::createDirectories(path);
    return path;
}

QString FileOperation::logFilePath() { return logPath() + "/log.log"; }

QString FileOperation::lastRunLogFilePath() { return logPath() + "/log.log.1"; }

void FileOperation::unblockTerminal() {
    if (!::isatty(STDERR_FILENO))
        return;
    // Opening through /proc creates a new open file description. Setting O_NONBLOCK on descriptor
    // 2 itself would also change the description shared with the shell. O_NOCTTY keeps the open
    // from making this the controlling terminal.
    const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0)
        return;
    installOn(own, STDERR_FILENO);
    if (own != STDERR_FILENO)
        ::close(own);
}

bool FileOperation::startLog() {
    const QByteArray path = QFile::encodeName(logFilePath());
    const QByteArray last = QFile::encodeName(lastRunLogFilePath());
    // The rename replaces the log kept from the run before. ENOENT only means there was no log to
    // keep, so it is not reported.
    if (::rename(path.constData(), last.constData()) != 0 && errno != ENOENT)
        std::fprintf(stderr, "sonvela: the last run's log could not be kept: %s\n", std::strerror(errno));
    // Must come before stdoutRedirect, after which descriptor 2 is the log file. The copy is
    // numbered 3 or higher to stay clear of the standard streams, and a terminal already
    // remembered is kept.
    if (g_terminal < 0 && ::isatty(STDERR_FILENO))
        g_terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    return stdoutRedirect();
}

bool FileOperation::stdoutRedirect() {
    const QByteArray path = QFile::encodeName(logFilePath());
    // Text still buffered belongs to the old streams; unflushed, it would come out in the new
    // file.
    std::fflush(stdout);
    std::fflush(stderr);
    ::unlink(path.constData());
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kLogFileMode);
    if (fd < 0)
        return false;
    ::fchmod(fd, kLogFileMode);   // the umask only narrows, but an old file may have survived
    // The terminal shows the file as it grows; the app never writes to the terminal itself.
    const bool shown = g_terminal < 0 || LogCopier::follow(fd, g_terminal);
    installOn(fd, STDOUT_FILENO);
    installOn(fd, STDERR_FILENO);
    // If a standard stream was closed at start, open may have returned 0, 1 or 2. Closing 1 or 2
    // here would shut the stream just installed.
    if (fd > STDERR_FILENO)
        ::close(fd);
    LogCopier::releaseEarlier();
    // Standard error is the new file by now, so this message lands in the log.
    if (!shown)
        std::fprintf(stderr, "sonvela: the terminal does not show this log: its copier could not start\n");
    return true;
}

void FileOperation::appendToFile(const QString &name, const QString &text) {
    fnd::files::append(itemPath(name), text.toUtf8() + '\n');
}

void FileOperation::appendToFile(const QString &name, const QString &text, const QString &header) {
    const QString path = itemPath(name);
    QByteArray bytes = fnd::files::exists(path) ? text.toUtf8() : header.toUtf8() + text.toUtf8();
    fnd::files::append(path, bytes);
}

QString FileOperation::readFromFile(const QString &name, qint64 maxBytes) {
    if (name.isNull())
        return {};
    const QString path = itemPath(name);
    QByteArray bytes;
    // Type and size are tested before readAll, so an oversized file is never loaded. A negative
    // maxBytes turns the limit off; a file of exactly maxBytes is still read.
    if (fnd::files::isDirectory(path) || (maxBytes >= 0 && fnd::files::size(path) > maxBytes) ||
        !fnd::files::readAll(path, &bytes))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    if (text.isNull())
        text = QStringLiteral("");   // an empty file is an empty text, not a missing one
    return text;
}

std::optional<QStringList> FileOperation::allResources(const QString &name) {
    const QString path = name.isNull() ? logPath() : itemPath(name);
    QDir dir(path);
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    // Hidden adds dot files, and System adds entries such as broken links and sockets, which
    // AllEntries alone leaves out.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Name);
}

bool FileOperation::fileExistedAt(const QString &name) {
    if (name.isNull())
        return false;
    return fnd::files::exists(itemPath(name));
}

fnd::Value FileOperation::attrOfFile(const QString &name) {
    if (name.isNull())
        return {};
    const QFileInfo info(itemPath(name));
    // exists() follows links and is false for a dangling one, so the link test keeps such an item
    // from counting as missing.
    if (!info.exists() && !info.isSymLink())
        return {};
    auto seconds = [](const QDateTime &t) { return double(t.toMSecsSinceEpoch()) / 1000.0; };
    const QDateTime modified = info.lastModified();
    // Not every file system records a birth time; the modification time stands in then.
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : modified;

    fnd::Value attrs = fnd::Value::dictionary();
    attrs.set(kCreationDate, fnd::Value::date(seconds(created)));
    attrs.set(kModificationDate, fnd::Value::date(seconds(modified)));
    attrs.set(kSize, fnd::Value(static_cast<long long>(info.size())));
    // The link test has to come first: isDir and isFile describe a link's target, so a link to a
    // folder would otherwise be reported as a directory.
    const char *type = info.isSymLink() ? kTypeSymbolicLink
                       : info.isDir()   ? kTypeDirectory
                       : info.isFile()  ? kTypeRegular
                                        : kTypeUnknown;
    attrs.set(kType, fnd::Value(type));
    struct stat st;
    // lstat reads the link itself, not its target. The mask drops the file type bits: mode 0100600
    // becomes 0600.
    if (::lstat(QFile::encodeName(info.filePath()).constData(), &st) == 0)
        attrs.set(kPosixPermissions, fnd::Value(static_cast<long long>(st.st_mode & 07777)));
    return attrs;
}

void FileOperation::deleteFile(const QString &name) {
    if (name.isNull())
        return;
    const QString path = itemPath(name);
    fnd::systemLog(QStringLiteral("deleteFile is %1").arg(path));
    // The second test lets a dangling link be removed too, as exists may not see it.
    if (fnd::files::exists(path) || QFileInfo(path).isSymLink())
        fnd::files::removeRecursively(path);
    else
        fnd::systemLog(QStringLiteral("erro File doesn't exist'"));
}

void FileOperation::writeLogIntoFile(const QString &text) {
    std::lock_guard lock(g_writeLogMutex);
    const QByteArray path = QFile::encodeName(logFilePath());
    // Opened by path for each text, so after a redirect has replaced the file the text goes to the
    // new one.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kLogFileMode);
    if (fd < 0)
        return;
    fnd::files::writeFully(fd, text.toUtf8());
    ::close(fd);
}
