/*
 * Works in two stages that meet in the pending file. At a crash, writeReport() walks the stack,
 * maps addresses to modules through a table taken earlier, and writes a log line and a raw record
 * using fixed global buffers. At a later launch, takePendingReport() reads that record and can use
 * Qt and the symbolizer freely. install() and refresh() fill the globals the first stage reads, so
 * code reached from onSignal() must not allocate, lock or call Qt.
 */
#include "CrashReporter.h"

#include <QByteArray>
#include <QDateTime>

#include "ElfSymbolizer.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <time.h>
#include <unistd.h>

namespace {

// install() and uninstall() walk this list in step with g_previous. A signal added here also needs
// a case in signalName(), or it is reported as "SIGNAL".
constexpr int kSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE, SIGSEGV};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

char g_folder[1024];
std::atomic<long> g_offset{0};
std::atomic<bool> g_installed{false};
// Set by the first report and cleared only when install() goes from not installed to installed, so
// one installation writes at most one report.
std::atomic<bool> g_writing{false};
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
long g_pageSize = 4096;

// The loaded modules, taken at install and at each refresh, so the handler can turn a return
// address into "module + offset" by arithmetic alone. Two tables: a refresh fills the one the
// handler is not reading, then switches.
constexpr int kMaxModules = 256;
constexpr int kMaxSegments = 8;
struct CrashModule {
    std::uintptr_t bias = 0;
    int segments = 0;
    std::uintptr_t start[kMaxSegments] = {};
    std::uintptr_t end[kMaxSegments] = {};
    int pathAt = 0;   // index into the table's path pool
};
struct ModuleTable {
    CrashModule modules[kMaxModules];
    int count = 0;
    char paths[64 * 1024];
    int used = 0;
};
ModuleTable g_tables[2];
// The value is -1 until the first table is published; moduleFor() then finds no module.
std::atomic<int> g_activeTable{-1};

constexpr int kMaxFrames = 64;
void *g_frames[kMaxFrames];
// These large buffers are global to keep them off the stack of the crashed thread, which may have
// little room left.
char g_describe[24 * 1024];
char g_line[28 * 1024];
char g_pending[24 * 1024];

// Small writers that only touch the caller's buffer.
struct Out {
    // len never passes size - 1, which leaves room for the terminator that finish() writes. Text
    // that doesn't fit is cut without notice, so callers need no length checks of their own.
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
    // Digits are collected from the right, padded with zeros and then written in reverse: num(7,
    // 2) gives "07". Zero still gives one digit at width 0, and a negative value is written as 0.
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
    // Works like num() in base 16: hex(0x1f, 4) gives "001f", and width 0 means no padding.
    void hex(std::uintptr_t v, int width) {
        char tmp[24];
        int n = 0;
        do {
            tmp[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v > 0 && n < 23);
        while (n < width)
            tmp[n++] = '0';
        while (n > 0)
            put(tmp[--n]);
    }
    // A text inside a JSON string.
    void escaped(const char *s) {
        // Control characters other than the newline are dropped. The unsigned cast matters where
        // char is signed: without it the bytes of UTF-8 letters would be negative and would be
        // dropped as well.
        for (; *s; ++s) {
            if (*s == '\n') {
                str("\\n");
            } else if (*s == '"' || *s == '\\') {
                put('\\');
                put(*s);
            } else if ((unsigned char)*s >= 0x20) {
                put(*s);
            }
        }
    }
    void finish() { buf[len < size ? len : size - 1] = '\0'; }
};

// Civil date from days since 1970 (Howard Hinnant's algorithm): pure arithmetic.
void civil(long long days, long long &y, int &m, int &d) {
    // The shift makes day 0 fall on 1 March of year 0, so a leap day comes last in its year. For
    // days = 0 this gives era 4, yoe 369, doy 306 and mp 10, which is 1 January of 1969 + 1 =
    // 1970.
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
    // Division rounds toward zero, so moments before 1970 need one day less: -1000 ms is -1 s, and
    // days goes from 0 to -1, which is 1969-12-31.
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

// Reads a small /proc file into buf with open and read alone; the length, or -1.
int readProcFile(const char *path, char *buf, int size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int len = 0;
    // read() may deliver less than asked, so this goes on until end of file, an error or a full
    // buffer. The last byte is kept for the terminator.
    while (len < size - 1) {
        const ssize_t n = ::read(fd, buf + len, size_t(size - 1 - len));
        if (n <= 0)
            break;
        len += int(n);
    }
    ::close(fd);
    buf[len] = '\0';
    return len;
}

// Skips leading blanks and stops at the first character that is no digit; text without digits
// gives 0.
long long parseNumber(const char *s) {
    while (*s == ' ' || *s == '\t')
        ++s;
    long long v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10 + (*s++ - '0');
    return v;
}

// Free memory of the machine: "MemAvailable" of /proc/meminfo, in bytes (0 when unknown).
long long availableMemory() {
    char buf[4096];
    if (readProcFile("/proc/meminfo", buf, sizeof buf) <= 0)
        return 0;
    const char *at = std::strstr(buf, "MemAvailable:");
    // The label is 13 characters long and the file counts in units of 1024 bytes, so
    // "MemAvailable: 2048 kB" becomes 2097152.
    return at ? parseNumber(at + 13) * 1024 : 0;
}

// Resident memory of this process: the second field of /proc/self/statm, in bytes.
long long residentMemory() {
    char buf[128];
    if (readProcFile("/proc/self/statm", buf, sizeof buf) <= 0)
        return 0;
    const char *s = buf;
    // Steps over the first field; parseNumber() skips the blank that follows. With 4096-byte
    // pages, "5000 300 ..." gives 300 * 4096 = 1228800.
    while (*s && *s != ' ')
        ++s;
    return parseNumber(s) * g_pageSize;
}

const char *baseName(const char *path) {
    const char *last = path;
    for (const char *s = path; *s; ++s)
        if (*s == '/')
            last = s + 1;
    return last;
}

// The module holding `address` in the active table, and the address relative to the module.
const char *moduleFor(std::uintptr_t address, std::uintptr_t &relative) {
    // This load pairs with the release store in takeModules(): whoever sees the new index also
    // sees the filled table.
    const int active = g_activeTable.load(std::memory_order_acquire);
    if (active < 0)
        return nullptr;
    const ModuleTable &t = g_tables[active];
    for (int i = 0; i < t.count; ++i) {
        const CrashModule &m = t.modules[i];
        for (int k = 0; k < m.segments; ++k) {
            if (address >= m.start[k] && address < m.end[k]) {
                // Subtracting the load bias gives an offset that still fits the module file in
                // another launch, where the load address may differ. Address 0x7f0000001234 with
                // bias 0x7f0000000000 gives 0x1234.
                relative = address - m.bias;
                return t.paths + m.pathAt;
            }
        }
    }
    return nullptr;
}

// Called by dl_iterate_phdr once per loaded module. Returning 1 ends the walk when the table is
// full; returning 0 goes on, also after a module that was left out.
int addModule(struct dl_phdr_info *info, size_t, void *data) {
    auto *t = static_cast<ModuleTable *>(data);
    if (t->count >= kMaxModules)
        return 1;
    CrashModule &m = t->modules[t->count];
    m = CrashModule();
    m.bias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum && m.segments < kMaxSegments; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        m.start[m.segments] = info->dlpi_addr + ph.p_vaddr;
        m.end[m.segments] = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
        ++m.segments;
    }
    char exe[1024];
    const char *name = info->dlpi_name;
    if (!name || !*name) {
        // The program itself has no name here.
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        // readlink() adds no terminator, which is why one byte was held back above; on failure the
        // name becomes empty.
        exe[n > 0 ? n : 0] = '\0';
        name = exe;
    }
    const int len = int(std::strlen(name));
    // count has not been raised yet, so a module left out here has its slot overwritten by the
    // next one.
    if (m.segments == 0 || t->used + len + 1 > int(sizeof t->paths))
        return 0;
    std::memcpy(t->paths + t->used, name, size_t(len) + 1);
    m.pathAt = t->used;
    t->used += len + 1;
    ++t->count;
    return 0;
}

void takeModules() {
    // Both -1 and 1 lead to table 0, and 0 leads to table 1. The index is stored only after the
    // table is complete, so a crash during the refill still reads the old one.
    const int next = g_activeTable.load() == 0 ? 1 : 0;
    ModuleTable &t = g_tables[next];
    t.count = 0;
    t.used = 0;
    dl_iterate_phdr(addModule, &t);
    g_activeTable.store(next, std::memory_order_release);
}

// The caller's flags choose between appending and replacing. The mode 0600 applies only when the
// file is created. Short writes are continued, and an error ends the attempt silently because a
// crashing process has nobody to tell.
void writeAll(const char *path, const char *text, int len, int flags) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return;
    int done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, text + done, size_t(len - done));
        if (n <= 0)
            break;
        done += int(n);
    }
    ::close(fd);
}

void folderPath(char *out, int size, const char *name) {
    Out p{out, size};
    p.str(g_folder);
    p.put('/');
    p.str(name);
    p.finish();
}

// Writes the crash line of today's file and the pending record that the next launch names and
// sends. `signalName` is null for an exception.
void writeReport(const char *title, const char *signalName) {
    bool expected = false;
    if (!g_writing.compare_exchange_strong(expected, true))
        return;   // a second crash while writing: leave the first line alone
    // The walk starts inside the reporter, so its own frames come before those of the crashing
    // code.
    const int frames = backtrace(g_frames, kMaxFrames);

    // The report in the text form of a dictionary, as the event log keeps descriptions.
    Out d{g_describe, int(sizeof g_describe)};
    // One pass over the frames fills two texts: d is the readable report for the log line, r the
    // raw record for takePendingReport().
    Out r{g_pending, int(sizeof g_pending)};
    r.str(signalName ? "signal " : "exception ");
    r.str(signalName ? signalName : title);
    r.put('\n');
    d.str("{\n    Callstack =     (\n");
    for (int i = 0; i < frames; ++i) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(g_frames[i]);
        std::uintptr_t relative = 0;
        const char *module = moduleFor(address, relative);
        d.str("        \"");
        d.num(i, 0);
        d.str("   ");
        d.str(module ? baseName(module) : "???");
        d.str("   0x");
        d.hex(address, 16);
        if (module) {
            d.str(" + 0x");
            d.hex(relative, 0);
        }
        d.str(i + 1 < frames ? "\",\n" : "\"\n");
        // A record line is "frame ", the address, a tab, the offset, a tab and the module path.
        // The tabs are written even for an unknown module, because the reader accepts only lines
        // with exactly three fields.
        r.str("frame ");
        r.hex(address, 16);
        r.put('\t');
        r.hex(relative, 0);
        r.put('\t');
        r.str(module ? module : "");
        r.put('\n');
    }
    d.str("    );\n");
    if (signalName) {
        d.str("    Signal =     {\n        \"Signal Name\" = ");
        d.str(signalName);
        d.str(";\n    };\n");
    } else {
        d.str("    Exception = \"");
        d.str(title);
        d.str("\";\n");
    }
    d.str("    Title = \"");
    d.str(title);
    d.str("\";\n}");
    d.finish();
    r.finish();

    const long long ms = nowMs();
    const long offset = g_offset.load();
    const int len = CrashReporter::formatLine(g_line, sizeof g_line, ms, offset, g_describe, availableMemory(),
                                              residentMemory());
    char name[64];
    CrashReporter::formatDayFile(name, sizeof name, ms, offset);
    char path[1200];
    folderPath(path, sizeof path, name);
    // The day file is appended to, since it may already hold other lines. The pending record is
    // replaced, so it describes the latest crash only.
    writeAll(path, g_line, len, O_APPEND);
    folderPath(path, sizeof path, CrashReporter::kPendingFile);
    writeAll(path, g_pending, r.len, O_TRUNC);
}

// SA_RESETHAND and the default action set below let the raised signal end the process. The signal
// is blocked while its handler runs, so it takes effect once this function returns.
void onSignal(int sig) {
    char title[64];
    Out o{title, int(sizeof title)};
    o.str("Crash: Signal ");
    o.str(signalName(sig));
    o.finish();
    writeReport(title, signalName(sig));
    // End the process with the same signal, as it would have ended without us.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate() {
    writeReport("Exception: uncaught exception", nullptr);
    ::signal(SIGABRT, SIG_DFL);
    // SIGABRT has its default action again by now, so abort() ends the process without going
    // through onSignal().
    std::abort();
}

}  // namespace

int CrashReporter::formatLine(char *buf, int size, long long now, long offsetSeconds, const char *describe,
                              long long msize, long long allocsize) {
    Out o{buf, size};
    // The offset is added before anything is split up, so date and time of day both come out
    // local.
    const long long local = now + (long long)offsetSeconds * 1000;
    o.str("{\"time\":\"");
    putDate(o, local);
    // A negative remainder is moved into 0 to 86399. Second 3723 of the day is written as
    // 01:02:03.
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
    o.escaped(describe);
    o.str("\",\"msize\":\"");
    o.num(msize, 1);
    o.str("\",\"allocsize\":\"");
    o.num(allocsize, 1);
    o.str("\"}\n");
    o.finish();
    return o.len;
}

int CrashReporter::formatDayFile(char *buf, int size, long long now, long offsetSeconds) {
    Out o{buf, size};
    o.str("log_ed_");
    // writeReport() passes the same moment and offset here and to formatLine(), so a line lands in
    // the file of the date it carries, even around midnight.
    putDate(o, now + (long long)offsetSeconds * 1000);
    o.finish();
    return o.len;
}

void CrashReporter::refresh() {
    g_offset.store(long(QDateTime::currentDateTime().offsetFromUtc()));
    if (g_installed.load())
        takeModules();
}

void CrashReporter::install(const QString &logFolder) {
    const QByteArray folder = logFolder.toLocal8Bit();
    const size_t n = std::min(size_t(folder.size()), sizeof g_folder - 1);
    std::memcpy(g_folder, folder.constData(), n);
    g_folder[n] = '\0';
    // A repeated install changes only the folder, the offset and the modules. Saving the handlers
    // again would record our own as the previous ones, and uninstall() would then put ours back.
    if (g_installed.exchange(true)) {
        refresh();
        return;
    }
    // This must follow the exchange above, because refresh() takes the modules only when
    // g_installed is set.
    refresh();
    g_pageSize = sysconf(_SC_PAGESIZE);
    // backtrace loads its unwinder on first use; do that here, not in a signal handler.
    backtrace(g_frames, 1);
    g_writing.store(false);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // The system restores the default action on entry, so the same fault inside the handler
        // ends the process instead of looping.
        sa.sa_flags = SA_RESETHAND;
        sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    g_previousTerminate = std::set_terminate(onTerminate);
}

void CrashReporter::uninstall() {
    // Without an install, g_previous holds no saved handlers, so there is nothing to restore; a
    // second call also stops here.
    if (!g_installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
}

bool CrashReporter::isInstalled() { return g_installed.load(); }

fnd::Value CrashReporter::takePendingReport(const QString &logFolder) {
    const QString path = QDir(logFolder).filePath(QString::fromLatin1(kPendingFile));
    QByteArray bytes;
    if (!fnd::files::readAll(path, &bytes))
        return fnd::Value();
    // The file goes away before it is parsed, so a malformed record is not met again at the next
    // launch.
    QFile::remove(path);
    const QList<QByteArray> lines = bytes.left(1 << 20).split('\n');
    if (lines.isEmpty())
        return fnd::Value();
    const QByteArray first = lines.first();
    const bool isSignal = first.startsWith("signal ");
    if (!isSignal && !first.startsWith("exception "))
        return fnd::Value();
    // Only the first space separates kind and text, so "exception Exception: uncaught exception"
    // keeps its whole title.
    const QString what = QString::fromUtf8(first.mid(first.indexOf(' ') + 1));
    fnd::Value stack = fnd::Value::array();
    int index = 0;
    for (const QByteArray &line : lines) {
        if (!line.startsWith("frame "))
            continue;
        const QList<QByteArray> f = line.mid(6).split('\t');
        if (f.size() != 3)
            continue;
        bool ok = false;
        const quint64 address = f[0].toULongLong(&ok, 16);
        const quint64 relative = f[1].toULongLong(nullptr, 16);
        const QString module = QString::fromUtf8(f[2]);
        // The symbolizer gets the offset, not the address, because the address was valid only in
        // the process that crashed. If no name is found, the offset itself is shown.
        QString where = module.isEmpty() ? QString() : ElfSymbolizer::symbolize(module, relative);
        if (where.isEmpty() && !module.isEmpty())
            where = QStringLiteral("+ 0x%1").arg(relative, 0, 16);
        // A frame without a name reads, for example, "0   libfoo.so   0x00007f0000001234 +
        // 0x1234". index counts only the lines that were accepted, so the numbering has no gaps.
        stack.append(QStringLiteral("%1   %2   0x%3 %4")
                         .arg(index++)
                         .arg(module.isEmpty() ? QStringLiteral("???") : QFileInfo(module).fileName())
                         .arg(address, 16, 16, QLatin1Char('0'))
                         .arg(where));
        (void)ok;
    }
    fnd::Value report = fnd::Value::dictionary();
    report.set("Callstack", stack);
    if (isSignal) {
        report.set("Title", QStringLiteral("Crash: Signal %1").arg(what));
        report.set("Signal", fnd::Value{{"Signal Name", what}});
    } else {
        report.set("Title", what);
        report.set("Exception", what);
    }
    return report;
}
