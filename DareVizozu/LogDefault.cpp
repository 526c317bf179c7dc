/*
 * Writes log lines and hex dumps to one stdio stream chosen at construction. Formatted calls go
 * through logf(), which packs its arguments for the virtual log(). When the stream is null,
 * because a file did not open, the output calls return without writing.
 */
#include "LogDefault.h"

#include <mutex>
#include <string>

Log::~Log() = default;

void Log::logf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    log(format, args);
    va_end(args);
}

Log *Log::shared() {
    static LogDefault *instance = new LogDefault();   // kept for the life of the process
    return instance;
}

LogDefault::LogDefault(const char *path) {
    if (path) {
        out_ = std::fopen(path, "a");
        // Only a file opened here is closed by the destructor; standard output belongs to the
        // process.
        ownsStream_ = out_ != nullptr;
    } else {
        out_ = stdout;
    }
}

LogDefault::~LogDefault() {
    if (ownsStream_ && out_) std::fclose(out_);
}

void LogDefault::log(const char *format, va_list args) {
    if (!out_) return;
    std::string line(format);
    line += '\n';
    std::vfprintf(out_, line.c_str(), args);
}

void LogDefault::print(const char *text) {
    if (!out_) return;
    std::fprintf(out_, "%s\n", text);
}

void LogDefault::dump(const std::uint32_t *words, std::size_t byteCount) {
    if (!out_) return;
    std::fprintf(out_, "%s\n", std::string(74, '=').c_str());
    // Whole words only: one to three trailing bytes are not shown. For 40 bytes, count is 10,
    // giving one full row and a rest of two words at offset 40 & ~31 = 32, printed as 00000020.
    std::size_t count = byteCount / 4;
    std::size_t rows = count / 8;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint32_t *w = words + r * 8;
        std::fprintf(out_, "<%08zx>: %08x %08x %08x %08x %08x %08x %08x %08x\n", r * 32, unsigned(w[0]), unsigned(w[1]),
                     unsigned(w[2]), unsigned(w[3]), unsigned(w[4]), unsigned(w[5]), unsigned(w[6]), unsigned(w[7]));
    }
    std::size_t rest = count % 8;
    if (rest) {
        std::fprintf(out_, "<%08zx>: ", (count * 4) & ~std::size_t(31));
        for (std::size_t i = 0; i < rest; ++i) std::fprintf(out_, "%08x ", unsigned(words[rows * 8 + i]));
    }
    std::fprintf(out_, "\n");
}

void LogDefault::flush() {
    if (out_) std::fflush(out_);
}
