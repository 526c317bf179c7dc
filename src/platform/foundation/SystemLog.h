#pragma once
// The system log facility (NSLog's role): one line on standard error with a time stamp, the
// program name and the process and thread ids. Lines from several threads never interleave.
// Start-up redirects standard error into the log file, so these lines end up there.

#include <QString>

#include <cstdarg>

namespace fnd {

void systemLog(const QString &line);
// Sees every line after it is written, on the writing thread (test runs watch for lines that
// mark a fault). One observer; null removes it.
using SystemLogObserver = void (*)(const QString &line);
void setSystemLogObserver(SystemLogObserver observer);
// printf-style; the arguments follow C's rules (use %s with a UTF-8 char*).
void systemLogf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void systemLogv(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace fnd
