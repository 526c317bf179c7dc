/*
 * Formats a message once and gives it to each location whose level admits it. One mutex guards the
 * list and is held while the locations write, so lines from different threads do not mix; as it is
 * not recursive, a location must not log from its own Log. The list owns its locations until Free
 * clears it, and with an empty list Log does nothing.
 */
#include "Logger.h"

#include "Variant.h"

#include <cstdio>

namespace {
std::mutex &loggerMutex() {
    // Created on first use, so logging works even from the constructors of other static objects.
    static std::mutex m;
    return m;
}
std::vector<std::unique_ptr<BaseLogLocation>> &locations() {
    static std::vector<std::unique_ptr<BaseLogLocation>> l;
    return l;
}
const char *levelName(int32_t level) {
    static const char *names[] = {"FATAL", "ERROR", "WARNING", "INFO", "DEBUG", "FINE", "FINEST"};
    return level >= 0 && level <= _FINEST_ ? names[level] : "?";
}
} // namespace

BaseLogLocation::BaseLogLocation(const Variant &configuration) {
    // A missing or non-numeric level leaves the default, _WARNING_.
    if (configuration.HasKey("level") && configuration["level"].IsNumeric())
        _level = (int32_t)configuration["level"];
}

BaseLogLocation::~BaseLogLocation() = default;

ConsoleLogLocation::ConsoleLogLocation(const Variant &configuration) : BaseLogLocation(configuration) {}

void ConsoleLogLocation::Log(int32_t level, const std::string &fileName, uint32_t lineNumber,
                             const std::string &functionName, const std::string &message) {
    std::string file = fileName;
    // Keeps only the part after the last slash: "rtmp/Logger.cpp" prints as "Logger.cpp".
    if (auto slash = file.rfind('/'); slash != std::string::npos)
        file = file.substr(slash + 1);
    std::fprintf(stderr, "%s %s:%u %s %s%s", levelName(level), file.c_str(), lineNumber,
                 functionName.c_str(), message.c_str(),
                 !message.empty() && message.back() == '\n' ? "" : "\n");
}

void Logger::Init() {}

void Logger::Free() {
    std::lock_guard lock(loggerMutex());
    locations().clear();
}

bool Logger::AddLogLocation(BaseLogLocation *location) {
    // Owned from the start, so a location whose Init fails is deleted on return.
    std::unique_ptr<BaseLogLocation> owned(location);
    if (!owned || !owned->Init())
        return false;
    std::lock_guard lock(loggerMutex());
    locations().push_back(std::move(owned));
    return true;
}

std::string Logger::VFormat(const char *format, va_list args) {
    va_list copy;
    // The first vsnprintf only measures, and it uses up the list it is given. It gets a copy
    // because args is needed again for the real formatting.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    // One byte more than the text for the terminating zero, which the resize below cuts off again.
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
    return out;
}

std::string Logger::Format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VFormat(format, args);
    va_end(args);
    return s;
}

void Logger::Log(int32_t level, const char *fileName, uint32_t lineNumber, const char *functionName,
                 const char *format, ...) {
    std::lock_guard lock(loggerMutex());
    if (locations().empty())
        return;
    bool wanted = false;
    for (auto &l : locations())
        wanted = wanted || level <= l->GetLevel();
    // Formatting is skipped when no location would take the line.
    if (!wanted)
        return;
    va_list args;
    va_start(args, format);
    std::string message = VFormat(format, args);
    va_end(args);
    for (auto &l : locations())
        if (level <= l->GetLevel())
            l->Log(level, fileName, lineNumber, functionName, message);
}
