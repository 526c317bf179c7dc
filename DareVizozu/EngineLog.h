#pragma once
// The engine's diagnostic lines. Every line goes to one sink: the system log by default; the
// shell points it at the app's log function (which obfuscates lines) at start-up. The error
// line of failed audio calls is "*** <message> error: <status> <status> <status hex> <4 chars>".

#include <cstdarg>

namespace engine {

using LogSink = void (*)(const char *line);
void setEngineLogSink(LogSink sink);   // null: back to the system log

void engineLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
void engineLogv(const char *format, va_list args);
// The error line for a failed audio call.
void engineErrorLog(const char *message, int status);

}  // namespace engine
