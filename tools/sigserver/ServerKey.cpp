#include "ServerKey.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sv::sig {

bool ServerKey::take(const char *variable, const QString &file, QString *key, QString *error) {
    if (file.isEmpty()) {
        *key = qEnvironmentVariable(variable);
        ::unsetenv(variable);
        return true;
    }
    // Opened first and looked at through the open file, so what was checked is what is read.
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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
    const QString text = QString::fromUtf8(f.read(4096)).section(u'\n', 0, 0).trimmed();
    if (text.isEmpty()) {
        *error = QStringLiteral("the key file %1 holds no key").arg(file);
        return false;
    }
    *key = text;
    return true;
}

}  // namespace sv::sig
