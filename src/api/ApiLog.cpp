/*
 * Redacts log lines, testing the mask first so that a disabled trace costs no redaction.
 */
#include "ApiLog.h"

#include "AppLog.h"
#include "LogRedactor.h"

void apiLog(const QString &line) { appLog(LogRedactor::redactText(line)); }

bool apiTraceOn() { return (logMask() & 4) != 0; }

void apiLogIfMask4(const QString &line) {
    if (apiTraceOn())
        logIfMask4("%s", LogRedactor::redactText(line).toUtf8().constData());
}
