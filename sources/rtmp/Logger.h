// The layer's logger: numbered levels, any number of locations (console, capture in tests), each
// line tagged with its source file, line and function.
#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum LogLevel : int {
    _FATAL_ = 0,
    _ERROR_ = 1,
    _WARNING_ = 2,
    _INFO_ = 3,
    _DEBUG_ = 4,
    _FINE_ = 5,
    _FINEST_ = 6,
};

class Variant;

// Where log lines go. A location takes every line at or below its level.
class BaseLogLocation {
public:
    explicit BaseLogLocation(const Variant &configuration);
    virtual ~BaseLogLocation();
    virtual bool Init() { return true; }
    int32_t GetLevel() const { return _level; }
    void SetLevel(int32_t level) { _level = level; }
    virtual void Log(int32_t level, const std::string &fileName, uint32_t lineNumber,
                     const std::string &functionName, const std::string &message) = 0;

protected:
    int32_t _level = _WARNING_;
};

// Writes lines to standard error.
class ConsoleLogLocation : public BaseLogLocation {
public:
    explicit ConsoleLogLocation(const Variant &configuration);
    void Log(int32_t level, const std::string &fileName, uint32_t lineNumber,
             const std::string &functionName, const std::string &message) override;
};

class Logger {
public:
    static void Init();
    static void Free();
    // Takes ownership; false when the location fails to initialise (it is then deleted).
    static bool AddLogLocation(BaseLogLocation *location);
    static void Log(int32_t level, const char *fileName, uint32_t lineNumber, const char *functionName,
                    const char *format, ...) __attribute__((format(printf, 5, 6)));
    static std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static std::string VFormat(const char *format, va_list args);
};

#define LOG(level, ...) Logger::Log(level, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define FATAL(...) LOG(_FATAL_, __VA_ARGS__)
#define WARN(...) LOG(_WARNING_, __VA_ARGS__)
#define INFO(...) LOG(_INFO_, __VA_ARGS__)
#define DEBUG(...) LOG(_DEBUG_, __VA_ARGS__)
#define FINE(...) LOG(_FINE_, __VA_ARGS__)
#define FINEST(...) LOG(_FINEST_, __VA_ARGS__)
#define STR(x) (((std::string)(x)).c_str())
