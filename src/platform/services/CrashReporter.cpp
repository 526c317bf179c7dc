#include "CrashReporter.h"

#include <QByteArray>
#include <QDateTime>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE, SIGSEGV};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

char g_folder[1024];
std::atomic<long> g_offset{0};
std::atomic<bool> g_installed{false};
std::atomic<bool> g_writing{false};
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;

// Small writers that only touch the caller's buffer.
struct Out {
    char *buf;
    int size;
    int len = 0;
    void put(char c) {
        if (len < size - 1)
            buf[len++] = c;
    }
    void str(const char *s) {
        while (*s)
            put(*s++);
    }
    void num(long long v, int width) {
        char tmp[24];
        int n = 0;
        if (v < 0)
            v = 0;
        do {
            tmp[n++] = char('0' + v % 10);
            v /= 10;
        } while (v > 0 && n < 23);
        while (n < width)
            tmp[n++] = '0';
        while (n > 0)
            put(tmp[--n]);
    }
    void finish() { buf[len < size ? len : size - 1] = '\0'; }
};

// Civil date from days since 1970 (Howard Hinnant's algorithm): pure arithmetic.
void civil(long long days, long long &y, int &m, int &d) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2)
        ++y;
}

void putDate(Out &o, long long localMs) {
    long long secs = localMs / 1000;
    long long days = secs / 86400;
    if (secs % 86400 < 0)
        --days;
    long long y;
    int m, d;
    civil(days, y, m, d);
    o.num(y, 4);
    o.put('-');
    o.num(m, 2);
    o.put('-');
    o.num(d, 2);
}

const char *signalName(int sig) {
    switch (sig) {
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGPIPE: return "SIGPIPE";
    case SIGSEGV: return "SIGSEGV";
    default: return "SIGNAL";
    }
}

long long nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void writeReport(const char *describe) {
    bool expected = false;
    if (!g_writing.compare_exchange_strong(expected, true))
        return;   // a second crash while writing: leave the first line alone
    const long long ms = nowMs();
    const long offset = g_offset.load();
    char line[512];
    const int len = CrashReporter::formatLine(line, sizeof line, ms, offset, describe);
    char name[64];
    CrashReporter::formatDayFile(name, sizeof name, ms, offset);
    char path[1200];
    Out p{path, int(sizeof path)};
    p.str(g_folder);
    p.put('/');
    p.str(name);
    p.finish();
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        int done = 0;
        while (done < len) {
            const ssize_t n = ::write(fd, line + done, size_t(len - done));
            if (n <= 0)
                break;
            done += int(n);
        }
        ::close(fd);
    }
}

void onSignal(int sig) {
    char describe[64];
    Out o{describe, int(sizeof describe)};
    o.str("Crash: Signal ");
    o.str(signalName(sig));
    o.finish();
    writeReport(describe);
    // End the process with the same signal, as it would have ended without us.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate() {
    writeReport("Exception: uncaught exception");
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

int CrashReporter::formatLine(char *buf, int size, long long now, long offsetSeconds, const char *describe) {
    Out o{buf, size};
    const long long local = now + (long long)offsetSeconds * 1000;
    o.str("{\"time\":\"");
    putDate(o, local);
    long long secOfDay = (local / 1000) % 86400;
    if (secOfDay < 0)
        secOfDay += 86400;
    o.put(' ');
    o.num(secOfDay / 3600, 2);
    o.put(':');
    o.num(secOfDay / 60 % 60, 2);
    o.put(':');
    o.num(secOfDay % 60, 2);
    o.put(':');
    long long millis = local % 1000;
    if (millis < 0)
        millis += 1000;
    o.num(millis, 3);
    o.str("\",\"event\":\"Crash\",\"describe\":\"");
    for (const char *s = describe; *s; ++s) {
        if (*s == '"' || *s == '\\')
            o.put('\\');
        o.put(*s);
    }
    o.str("\",\"msize\":\"0\",\"allocsize\":\"0\"}\n");
    o.finish();
    return o.len;
}

int CrashReporter::formatDayFile(char *buf, int size, long long now, long offsetSeconds) {
    Out o{buf, size};
    o.str("log_ed_");
    putDate(o, now + (long long)offsetSeconds * 1000);
    o.finish();
    return o.len;
}

void CrashReporter::refresh() {
    g_offset.store(long(QDateTime::currentDateTime().offsetFromUtc()));
}

void CrashReporter::install(const QString &logFolder) {
    const QByteArray folder = logFolder.toLocal8Bit();
    const size_t n = std::min(size_t(folder.size()), sizeof g_folder - 1);
    std::memcpy(g_folder, folder.constData(), n);
    g_folder[n] = '\0';
    refresh();
    if (g_installed.exchange(true))
        return;
    g_writing.store(false);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    g_previousTerminate = std::set_terminate(onTerminate);
}

void CrashReporter::uninstall() {
    if (!g_installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
}

bool CrashReporter::isInstalled() { return g_installed.load(); }
