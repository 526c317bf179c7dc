/*
 * Sends diagnostic text to the system log, either scrambled on every call or printf-style when a
 * bit of one shared atomic mask is set.
 */
#include "AppLog.h"

#include "Crypto.h"
#include "SystemLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<std::int32_t> g_logMask{0};

}  // namespace

void appLog(const QString &message) {
    QByteArray bytes = message.toUtf8();
    // Needs no separate storage, since decoding the Base64 gives the byte count back: 300 bytes
    // give 300 & 0xff = 44.
    const char key = char(bytes.size() & 0xff);
    for (char &c : bytes)
        c ^= key;
    fnd::systemLog(QString::fromLatin1(fnd::base64Encode(bytes)));
}

void setLogMask(std::int32_t mask) { g_logMask.store(mask, std::memory_order_relaxed); }

std::int32_t logMask() { return g_logMask.load(std::memory_order_relaxed); }

void logIfMask2(const char *format, ...) {
    if (!(logMask() & 2))
        return;
    va_list ap;
    va_start(ap, format);
    fnd::systemLogv(format, ap);
    va_end(ap);
}

void logIfMask4(const char *format, ...) {
    if (!(logMask() & 4))
        return;
    va_list ap;
    va_start(ap, format);
    fnd::systemLogv(format, ap);
    va_end(ap);
}
