#pragma once
// The app's diagnostic output. Every line goes through the system log facility (standard error),
// which start-up points into the log file (FileOperation::stdoutRedirect).
//
// appLog writes its message scrambled: every byte of the UTF-8 form is XORed with the low 8 bits
// of the byte count, and the result is written in Base64 as one line. A reader reverses it:
// Base64-decode the line, take the low 8 bits of the decoded length, XOR every byte with them.
//
// logIfMask2 / logIfMask4 are printf-style traces (C rules: %s takes a UTF-8 char*), written only
// when the process-wide log mask has bit value 2 (4) set. The mask starts at 0.
// All of these may be called from any thread.

#include <QString>

#include <cstdint>

void appLog(const QString &message);

void setLogMask(std::int32_t mask);
std::int32_t logMask();

void logIfMask2(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logIfMask4(const char *format, ...) __attribute__((format(printf, 1, 2)));
