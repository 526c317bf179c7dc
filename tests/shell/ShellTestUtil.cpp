#include "ShellTestUtil.h"

#include <QList>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

namespace shelltest {

QByteArray captureStderr(const std::function<void()> &fn) {
    QTemporaryFile file;
    if (!file.open())
        return {};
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

}  // namespace shelltest
