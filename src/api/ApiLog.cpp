#include "ApiLog.h"

#include "LogRedactor.h"
#include "SystemLog.h"

#include <atomic>

namespace {
std::atomic<int> g_mask{0};
}

void apiLog(const QString &line) { fnd::systemLog(LogRedactor::redactText(line)); }

void apiLogIfMask4(const QString &line) {
    if (g_mask.load(std::memory_order_relaxed) & 4)
        apiLog(line);
}

void setApiLogMask(int mask) { g_mask.store(mask); }
int apiLogMask() { return g_mask.load(); }
