#pragma once
// The line and hex-dump log the ring buffers write their diagnostics to. Log::shared() is made
// on first use (a LogDefault on standard output) and kept for the process.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class Log {
public:
    virtual ~Log();
    virtual void log(const char *format, va_list args) = 0;
    virtual void print(const char *text) = 0;
    virtual void dump(const std::uint32_t *words, std::size_t byteCount) = 0;
    virtual void flush() = 0;

    void logf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    static Log *shared();
};
