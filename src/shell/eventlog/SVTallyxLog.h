#pragma once
// The app's own event log. Type-3 events are appended as one JSON line each
// {"time", "event", "describe", "msize", "allocsize"} to the day file "log_ed_<yyyy-MM-dd>" in the
// log folder; type-0 events are sent to the server at once through the delegate. At each
// activation every earlier day's file is uploaded (a "log_header" line first) and deleted when
// the server answers "ok" (any case); any other answer, or a failure, keeps it for next time.
//
// Each upload is remembered under the tag the delegate returns until its reply arrives, and only
// that reply can delete the file. Appends in the background run one at a time, in order, on the
// event log's own thread; waitForBackgroundAppends() lets tests and shutdown wait for them.

#include "Value.h"

#include <QObject>
#include <QString>

#include <functional>

class SVTallyxLogDelegate;

class SVTallyxLog {
public:
    SVTallyxLog() = delete;

    static void setDelegate(SVTallyxLogDelegate *delegate, QObject *owner = nullptr);
    static SVTallyxLogDelegate *delegate();

    static void mcEvent(int type, const QString &event, const fnd::Value &describe);
    static void mcEventOnMain(int type, const QString &event, const fnd::Value &describe);
    static void mcEventHead();
    static void appForeground();
    static void appBackground();
    static void appLaunched();
    static void appTerminated();

    static void eventHead(const std::function<void(const fnd::Value &head)> &completion, const QString &username);
    static QString getHeadString(const fnd::Value &head, const QString &time);
    static void sendLog(int type, const fnd::Value &info, const QString &msg);
    static void successBlock(const QString &tag, const QString &reply);
    static void failedBlock(const QString &tag, const QString &error);
    static void finishSend(const QString &fileName, bool ok, const QString &reply);

    static QString getLocalTime(const QString &pattern);
    static QString getDateTime(const QString &pattern, double secondsSince1970);
    static QString getInterValSince1970();
    // The day file name for today: "log_ed_" + yyyy-MM-dd.
    static QString todayFileName();
    // The JSON line of an event (without the line break).
    static QString eventLine(const QString &event, const fnd::Value &describe);

    static int pendingUploadCount();
    static void waitForBackgroundAppends();
    static void resetForTests();

    static constexpr const char *kTimePattern = "yyyy-MM-dd HH:mm:ss:zzz";
    static constexpr const char *kDatePattern = "yyyy-MM-dd";
};
