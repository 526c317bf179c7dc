#pragma once
// The crash reporter: catches SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE and SIGSEGV (and an
// uncaught C++ exception through the terminate handler) and writes one event-log line
// {"time", "event": "Crash", "describe", "msize", "allocsize"} to the day file
// "<folder>/log_ed_<yyyy-MM-dd>" before the process ends with the same signal.
//
// The handler uses only async-signal-safe calls (clock_gettime, open, write, close, signal,
// raise): it never waits for the main thread, which may be the thread that crashed. Everything
// it needs (the folder and the local time offset) is prepared by install() and refresh().

#include <QString>

class CrashReporter {
public:
    CrashReporter() = delete;

    // Installs the handlers; `logFolder` is where the day files live.
    static void install(const QString &logFolder);
    // Restores the handlers that were there before install().
    static void uninstall();
    static bool isInstalled();
    // Takes the local time offset again (after a time-zone change or at each activation).
    static void refresh();

    // Formats the line the handler writes, into buf (for tests; the handler calls it too).
    // Returns the length; `nowMs` is milliseconds since 1970 in UTC.
    static int formatLine(char *buf, int size, long long nowMs, long offsetSeconds, const char *describe);
    // The day file name for a moment: "log_ed_yyyy-MM-dd" (local date).
    static int formatDayFile(char *buf, int size, long long nowMs, long offsetSeconds);
};
