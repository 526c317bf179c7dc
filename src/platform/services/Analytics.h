#pragma once
// The analytics service stand-in: started once with the app key, a report policy and the
// distribution channel; events are recorded locally (in memory, for tests and diagnostics) and
// nothing leaves the machine.

#include "Value.h"

#include <QString>

class Analytics {
public:
    Analytics() = delete;

    static void startWithAppkey(const QString &appKey, int reportPolicy, const QString &channel);
    static void setCrashReportEnabled(bool enabled);
    static void event(const QString &name, const fnd::Value &attributes = {});

    static bool isStarted();
    static QString appKey();
    static QString channel();
    static int reportPolicy();
    static bool crashReportEnabled();
    // Every recorded event as {"event", "attributes"}, oldest first.
    static fnd::Value recordedEvents();
    static void reset();
};
