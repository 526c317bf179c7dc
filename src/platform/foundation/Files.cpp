/*
 * Wraps std::filesystem, QFile and POSIX calls behind functions that take QString paths and report
 * failure through their result. The filesystem calls are given an error_code, which selects their
 * non-throwing form. writeFully is the write loop shared by writeAtomically and append, and
 * moveItem falls back on copyItem and removeRecursively.
 */
#include "Files.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fnd::files {
namespace {

fs::path P(const QString &s) { return fs::path(s.toStdString()); }

}  // namespace

bool exists(const QString &path) {
    std::error_code ec;
    return !path.isEmpty() && fs::exists(P(path), ec);
}

bool isDirectory(const QString &path) {
    std::error_code ec;
    return !path.isEmpty() && fs::is_directory(P(path), ec);
}

bool createDirectories(const QString &path) {
    if (path.isEmpty())
        return false;
    std::error_code ec;
    fs::create_directories(P(path), ec);
    // The final state decides, because create_directories also returns false when the folder was
    // already there.
    return fs::is_directory(P(path), ec);
}

bool removeRecursively(const QString &path) {
    if (path.isEmpty())
        return false;
    std::error_code ec;
    fs::remove_all(P(path), ec);
    // symlink_status does not follow links, so a dangling link still at the path counts as
    // something left.
    return !fs::exists(fs::symlink_status(P(path), ec));
}

QStringList list(const QString &dir) {
    QStringList out;
    std::error_code ec;
    fs::directory_iterator it(P(dir), ec), end;
    // A folder that can't be opened sets ec, so the loop never starts; an error midway keeps the
    // names read so far.
    for (; !ec && it != end; it.increment(ec))
        out << QString::fromStdString(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::int64_t size(const QString &path) {
    struct stat st;
    if (path.isEmpty() || ::stat(path.toLocal8Bit().constData(), &st) != 0)
        return -1;
    return st.st_size;
}

double modificationTime(const QString &path) {
    struct stat st;
    if (path.isEmpty() || ::stat(path.toLocal8Bit().constData(), &st) != 0)
        return -1;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

bool readAll(const QString &path, QByteArray *out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    return f.error() == QFile::NoError;
}

QByteArray readAll(const QString &path) {
    QByteArray b;
    readAll(path, &b);
    return b;
}

bool readRange(const QString &path, std::int64_t offset, std::int64_t length, QByteArray *out) {
    if (offset < 0 || length < 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return false;
    *out = f.read(length);
    // Reaching the end is no error: offset 8 and length 10 on a 12-byte file give 4 bytes and
    // true.
    return f.error() == QFile::NoError;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, int mode) {
    if (path.isEmpty())
        return false;
    QByteArray target = path.toLocal8Bit();
    // The temporary file shares the target's folder because rename cannot cross file systems.
    QByteArray tmpl = target + ".tmpXXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file with owner-only permissions, so the wanted bits are set here,
    // unaffected by the umask. The fsync has to come before the rename, so the data is flushed
    // before the target's name points to it.
    bool ok = ::fchmod(fd, mode_t(mode)) == 0 && writeFully(fd, bytes) && ::fsync(fd) == 0;
    // Closes the descriptor even after an earlier failure, and counts a failing close as a failed
    // write.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmpl.constData(), target.constData()) == 0)
        return true;
    ::unlink(tmpl.constData());
    return false;
}

bool writeFully(int fd, const QByteArray &bytes) {
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            // Nothing was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool append(const QString &path, const QByteArray &bytes) {
    int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeFully(fd, bytes);
    return (::close(fd) == 0) && ok;
}

bool moveItem(const QString &from, const QString &to) {
    std::error_code ec;
    fs::rename(P(from), P(to), ec);
    if (!ec)
        return true;
    // Across file systems: copy, then remove the source.
    if (!copyItem(from, to))
        return false;
    // Reached only after a successful copy, so a failed one leaves the source in place.
    return removeRecursively(from);
}

bool copyItem(const QString &from, const QString &to) {
    std::error_code ec;
    fs::remove_all(P(to), ec);
    fs::copy(P(from), P(to), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

}  // namespace fnd::files
