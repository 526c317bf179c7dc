/*
 * Gives tests small text files in the temporary folder and a readable copy of what is logged to
 * standard error. AppLogCapture points descriptor 2 at a file for its lifetime, and lines()
 * decodes that file from the start on each call. The destructor puts the saved descriptor back, so
 * nested captures must end in reverse order.
 */
#include "ViewTestSupport.h"

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace lyrictest {

// The path comes back even when the file could not be opened, so a failure shows only when the
// file is used.
QString writeFile(const QString &name, const std::string &content) {
    const QString path = sv::test::tempDir() + '/' + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content.data(), qint64(content.size()));
    return path;
}

QString readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

AppLogCapture::AppLogCapture() {
    path_ = sv::test::tempDir() + QStringLiteral("/stderr.log");
    // Text still buffered belongs to the old destination and must leave before the switch.
    std::fflush(stderr);
    savedFd_ = ::dup(2);
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        ::dup2(fd, 2);
        ::close(fd);
    }
}

AppLogCapture::~AppLogCapture() {
    // Flushed before the descriptor is restored, or late text would miss the capture file.
    std::fflush(stderr);
    if (savedFd_ >= 0) {
        ::dup2(savedFd_, 2);
        ::close(savedFd_);
    }
}

QStringList AppLogCapture::lines() {
    std::fflush(stderr);
    QFile f(path_);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // "<date> <time> sonvela[pid:tid] <Base64 of the message XORed with its length's low byte>"
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QByteArray token = raw.mid(raw.lastIndexOf(' ') + 1);
        QByteArray bytes = QByteArray::fromBase64(token);
        if (bytes.isEmpty())
            continue;
        // XOR keeps the length, so the key can be taken from the coded bytes: 300 bytes give 300 &
        // 0xff = 44.
        const char key = char(bytes.size() & 0xff);
        for (char &c : bytes)
            c ^= key;
        out << QString::fromUtf8(bytes);
    }
    return out;
}

}  // namespace lyrictest
