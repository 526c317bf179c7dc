#include "ServerKey.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sv::sig {

namespace {
// The first line of the key file at `file`, looked at through the open file so what was checked
// is what is read. Opened without waiting (a FIFO's open would wait for a writer, before the
// server says a word) and without following a link.
bool readKeyFile(const QString &file, QString *text, QString *error) {
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = QStringLiteral("cannot read the key file %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("the key file %1 is no regular file").arg(file);
        return false;
    }
    // Another user could change the key under this server (a root-run server reads anybody's).
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        *error = QStringLiteral("the key file %1 belongs to another user: make it yours (chown) and yours alone (chmod 600)").arg(file);
        return false;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        *error = QStringLiteral("the key file %1 may be read or changed by other users: make it the owner's alone (chmod 600)").arg(file);
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("cannot read the key file %1").arg(file);
        return false;
    }
    *text = QString::fromUtf8(f.read(4096)).section(u'\n', 0, 0).trimmed();
    if (text->isEmpty()) {
        *error = QStringLiteral("the key file %1 holds no key").arg(file);
        return false;
    }
    return true;
}
}  // namespace

bool ServerKey::take(const char *variable, const char *fileOption, const QString &file, bool required, QString *key, QString *error) {
    QString text;
    if (file.isEmpty()) {
        text = qEnvironmentVariable(variable);
        ::unsetenv(variable);
    } else if (!readKeyFile(file, &text, error)) {
        return false;
    }
    const QString from = file.isEmpty() ? QStringLiteral("$") + QLatin1String(variable) : QStringLiteral("the key file ") + file;
    if (text.isEmpty() && required) {
        *error = QStringLiteral("no key in $%1: give it there or in a file only you can read (%2); the run script makes both keys for "
                                "each run")
                     .arg(QLatin1String(variable), QLatin1String(fileOption));
        return false;
    }
    if (!text.isEmpty() && text.size() < kMinimumLength) {
        *error = QStringLiteral("the key in %1 is shorter than %2 characters").arg(from).arg(kMinimumLength);
        return false;
    }
    *key = text;
    return true;
}

}  // namespace sv::sig
