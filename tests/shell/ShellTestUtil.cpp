/*
 * Points standard error at a temporary file while a callback runs, then peels the capture in
 * stages: raw bytes, the message part of each line and, for the scrambled app log, readable text.
 */
#include "ShellTestUtil.h"

#include "Crypto.h"

#include <QList>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

namespace shelltest {

QByteArray captureStderr(const std::function<void()> &fn) {
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Text buffered before fn has to leave through the old descriptor, or it would turn up in the
    // capture.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    fn();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

QList<QByteArray> logMessages(const QByteArray &captured) {
    QList<QByteArray> out;
    QList<QByteArray> lines = captured.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QByteArray &line : lines) {
        const qsizetype end = line.indexOf("] ");
        out.append(end < 0 ? line : line.mid(end + 2));
    }
    return out;
}

QString unscramble(const QByteArray &line) {
    QByteArray bytes;
    if (!fnd::base64Decode(line, &bytes))
        return QStringLiteral("<not base64>");
    // A decoded length of 300 gives key 44; 256 gives 0, which leaves the bytes unchanged.
    const char key = char(bytes.size() & 0xff);
    for (char &c : bytes)
        c ^= key;
    return QString::fromUtf8(bytes);
}

QStringList appLogLines(const std::function<void()> &fn) {
    QStringList out;
    for (const QByteArray &m : logMessages(captureStderr(fn)))
        out << unscramble(m);
    return out;
}

}  // namespace shelltest
