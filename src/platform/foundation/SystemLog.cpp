/*
 * Writes time-stamped lines to standard error and then hands each one to the observer, if set. The
 * printf-style functions build their text first and pass it to systemLog(). A mutex covers the
 * stamp and the write, and the observer runs after its release, so a slow observer does not hold
 * up other threads' lines.
 */
#include "SystemLog.h"

#include <QDateTime>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace fnd {

namespace {
std::mutex g_logMutex;
std::atomic<SystemLogObserver> g_observer{nullptr};
}  // namespace

void setSystemLogObserver(SystemLogObserver observer) { g_observer.store(observer); }

void systemLog(const QString &line) {
    QByteArray text = line.toUtf8();
    {
        // The local-time conversion reads the process's time-zone state: one thread at a time.
        std::lock_guard lock(g_logMutex);
        QByteArray stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
        std::fprintf(stderr, "%s sonvela[%d:%ld] %.*s\n", stamp.constData(), int(::getpid()),
                     long(::syscall(SYS_gettid)), int(text.size()), text.constData());
        std::fflush(stderr);
    }
    if (SystemLogObserver observer = g_observer.load())
        observer(line);
}

void systemLogv(const char *format, va_list args) {
    char buf[1024];
    va_list copy;
    // Formatting uses up a va_list, so the first pass works on a copy and args stays fresh for a
    // second one.
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    // The returned length leaves out the final zero: 1023 bytes still fit buf, while 1024 take the
    // second pass.
    if (size_t(n) < sizeof buf) {
        systemLog(QString::fromUtf8(buf, n));
        return;
    }
    QByteArray big(n + 1, '\0');
    std::vsnprintf(big.data(), size_t(n) + 1, format, args);
    big.resize(n);
    systemLog(QString::fromUtf8(big));
}

void systemLogf(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    systemLogv(format, ap);
    va_end(ap);
}

}  // namespace fnd
