/*
 * Formats diagnostic lines and sends each to the installed sink, or to the system log if there is
 * none; the sink pointer is atomic, so it can be changed while other threads log.
 */
#include "EngineLog.h"

#include "SystemLog.h"

#include <atomic>
#include <cstdio>

namespace engine {

namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void setEngineLogSink(LogSink sink) { g_sink.store(sink); }

void engineLogv(const char *format, va_list args) {
    char line[1024];
    // Text beyond 1023 characters is cut off.
    std::vsnprintf(line, sizeof line, format, args);
    LogSink sink = g_sink.load();
    if (sink) sink(line);
    else fnd::systemLogf("%s", line);
}

void engineLog(const char *format, ...) {
    va_list args;
    va_start(args, format);
    engineLogv(format, args);
    va_end(args);
}

void engineErrorLog(const char *message, int status) {
    char code[5];
    unsigned u = unsigned(status);
    for (int i = 0; i < 4; ++i) {
        // Takes the bytes from the highest down, so status 1718449215 (0x666D743F) reads "fmt?";
        // unprintable bytes become dots.
        char c = char((u >> (24 - 8 * i)) & 0xff);
        code[i] = (c >= 32 && c < 127) ? c : '.';
    }
    code[4] = 0;
    engineLog("*** %s error: %d %d %08X %4.4s\n", message, status, status, u, code);
}

}  // namespace engine
