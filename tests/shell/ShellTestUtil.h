#pragma once
// Helpers of the shell tests: capture what the process writes to standard error, readable
// QString failures.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace shelltest {

// Runs fn with standard error pointed at a temporary file and returns what was written there.
QByteArray captureStderr(const std::function<void()> &fn);
// The message part of each system-log line ("<stamp> sonvela[pid:tid] <message>").
QList<QByteArray> logMessages(const QByteArray &captured);
// What a reader of the app log does with one message: Base64-decode, XOR with the low 8 bits of
// the decoded length.
QString unscramble(const QByteArray &line);
// The app-log messages fn writes, read back.
QStringList appLogLines(const std::function<void()> &fn);

}  // namespace shelltest
