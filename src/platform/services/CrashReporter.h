#pragma once
// The crash reporter: catches SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE and SIGSEGV (and an
// uncaught C++ exception through the terminate handler) and writes one event-log line
// {"time", "event": "Crash", "describe", "msize", "allocsize"} to the day file
// "<folder>/log_ed_<yyyy-MM-dd>" before the process ends with the same signal.
//
// The line's "describe" is the report {"Title", "Callstack", "Signal" {"Signal Name"}} in the text
// form of a dictionary; "msize" is the machine's available memory and "allocsize" the process's
// resident memory, in bytes.
//
// The handler uses only async-signal-safe calls (clock_gettime, open, read, write, close,
// signal, raise, and backtrace, whose unwinder install() has loaded): it never waits for the main
// thread, which may be the thread that crashed, and writes only into buffers prepared before.
// Everything it needs (the folder, the local time offset and the table of loaded modules that
// turns return addresses into module offsets) is prepared by install() and refresh().

#include "Value.h"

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
    static int formatLine(char *buf, int size, long long nowMs, long offsetSeconds, const char *describe,
                          long long msize = 0, long long allocsize = 0);
    // The day file name for a moment: "log_ed_yyyy-MM-dd" (local date).
    static int formatDayFile(char *buf, int size, long long nowMs, long offsetSeconds);

    // A crash also leaves its raw call stack in this file of the log folder; the next launch
    // takes it (and removes it) to name the functions and send the report.
    static constexpr const char *kPendingFile = "crash_pending";
    // The report of the last crash with its call stack named ({"Title", "Callstack", and "Signal"
    // {"Signal Name"} or "Exception"}), or Null when there is none.
    static fnd::Value takePendingReport(const QString &logFolder);
};
