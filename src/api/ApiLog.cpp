#include "ApiLog.h"

#include "AppLog.h"
#include "LogRedactor.h"

void apiLog(const QString &line) { appLog(LogRedactor::redactText(line)); }

void apiLogIfMask4(const QString &line) {
    if (logMask() & 4)
        logIfMask4("%s", LogRedactor::redactText(line).toUtf8().constData());
}
