/*
 * Writes app events as lines to a file per day and later hands older day files to a delegate for
 * upload. Events go through record, which sends type 0 at once and appends type 3 to today's file.
 * appForeground puts a header before each older file and passes it to sendLog; the delegate's tag
 * links that send to the later successBlock or failedBlock, which end in finishSend. The delegate,
 * the cached device information and the open sends share one mutex, which is not recursive, so the
 * delegate is called with it released.
 */
#include "SVTallyxLog.h"

#include "DeviceInformation.h"
#include "DictionaryArgument.h"
#include "Dispatch.h"
#include "FileOperation.h"
#include "Scheduler.h"
#include "SVTallyxLogDelegate.h"
#include "SystemLog.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <memory>
#include <mutex>
#include <optional>

namespace {

struct State {
    std::mutex mutex;
    SVTallyxLogDelegate *delegate = nullptr;
    QPointer<QObject> owner;
    // Tells "no owner was given" from "the owner has been destroyed", since the weak pointer is
    // null in both cases.
    bool owned = false;
    std::optional<fnd::Value> deviceInfo;
    QHash<QString, fnd::Value> pending;   // tag -> {"filename"}
    // Replies that came before sendLog filed their tag (a delegate that answers from inside
    // sendMessage): tag -> (success, reply text). Bounded.
    QHash<QString, std::pair<bool, QString>> early;
};

State &state() {
    static State s;
    return s;
}

// Files a reply against its entry; false when the entry does not exist yet (the reply is kept).
bool takeEntry(const QString &tag, bool ok, const QString &reply, QString *fileName) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Taking an entry removes it, so a filed send is finished by one reply only. A reply without
    // an entry is kept for sendLog, unless 64 are waiting already; then it is dropped.
    if (!s.pending.contains(tag)) {
        if (s.early.size() < 64)
            s.early.insert(tag, {ok, reply});
        return false;
    }
    *fileName = s.pending.take(tag).QVMStringForKey(QStringLiteral("filename"));
    return true;
}

// Background appends go one after another on one thread of their own: the day file keeps the
// events in the order they were logged, and no two appends write it at once.
fnd::SerialQueue &appendQueue() {
    static fnd::SerialQueue *q = new fnd::SerialQueue(QStringLiteral("event log"), fnd::AtProgramEnd::Finish);   // lives as long as the process
    return *q;
}

SVTallyxLogDelegate *currentDelegate() {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The owner is gone, so the raw delegate pointer may dangle and must not be handed out.
    if (s.owned && !s.owner)
        return nullptr;
    return s.delegate;
}

QDateTime now() { return QDateTime::fromMSecsSinceEpoch(qint64(fnd::wallTime() * 1000.0)); }

fnd::Value deviceInfo() {
    State &s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.deviceInfo)
            return *s.deviceInfo;
    }
    // Built with the mutex released, so other users of the state do not wait for the device
    // queries. Two threads may both build; the second check keeps the first result stored, and
    // both return that one.
    const fnd::Value built = DeviceInformation().deviceInfoDic();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.deviceInfo)
        s.deviceInfo = built;
    return *s.deviceInfo;
}

void append(const QString &line) {
    FileOperation::appendToFile(SVTallyxLog::todayFileName(), line);
}

void record(int type, const QString &event, const fnd::Value &describe, bool background) {
    // Without an event name the line holds just the parameters, with no time or memory fields.
    const QString line = event.isEmpty() ? argument::paramString(describe) : SVTallyxLog::eventLine(event, describe);
    if (type == 0) {
        // A null info files an entry without a file name, so a successful reply has no file to
        // delete.
        SVTallyxLog::sendLog(0, fnd::Value(), line);
        return;
    }
    if (type != 3)
        return;   // only types 0 and 3 are in use
    // The line is built before it is queued, so its time and memory figures are those of the call,
    // not of the write.
    if (background)
        appendQueue().async([line] { append(line); });
    else
        append(line);
}

}  // namespace

void SVTallyxLog::setDelegate(SVTallyxLogDelegate *delegate, QObject *owner) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The delegate is not owned here. With an owner it reads as null once that object is
    // destroyed; without one the caller must clear it before destroying the delegate.
    s.delegate = delegate;
    s.owner = owner;
    s.owned = owner != nullptr;
}

SVTallyxLogDelegate *SVTallyxLog::delegate() { return currentDelegate(); }

QString SVTallyxLog::eventLine(const QString &event, const fnd::Value &describe) {
    fnd::Value line{
        {"time", getLocalTime(QString::fromLatin1(kTimePattern))},
        {"event", event},
        {"describe", describe.isNull() ? fnd::Value(QString("")) : describe},
        {"msize", QString::number(DeviceInformation::freeMemorySize())},
        {"allocsize", QString::number(DeviceInformation::residentMemorySize())},
    };
    return QString::fromUtf8(line.toJson());
}

void SVTallyxLog::mcEvent(int type, const QString &event, const fnd::Value &describe) {
    record(type, event, describe, true);
}

void SVTallyxLog::mcEventOnMain(int type, const QString &event, const fnd::Value &describe) {
    // Nothing here switches threads: a type 3 line is written on the caller's thread before the
    // call returns.
    record(type, event, describe, false);
}

void SVTallyxLog::mcEventHead() {
    // The head passed in is ignored; the event carries the bare device information and, being type
    // 0, goes straight to the delegate without touching the day file.
    eventHead([](const fnd::Value &) { mcEventOnMain(0, QStringLiteral("FirstInstall"), deviceInfo()); },
              QStringLiteral("FirstInstall"));
}

void SVTallyxLog::eventHead(const std::function<void(const fnd::Value &)> &completion, const QString &username) {
    const fnd::Value head{{"deviceInfo", deviceInfo()},
                          {"username", username.isEmpty() ? QStringLiteral("Anonymous") : username}};
    if (completion)
        completion(head);
}

// The line ends in a newline because appForeground joins it directly to the file's text.
QString SVTallyxLog::getHeadString(const fnd::Value &head, const QString &time) {
    const fnd::Value line{{"time", time},
                          {"event", QString("log_header")},
                          {"describe", head},
                          {"msize", QString::number(DeviceInformation::freeMemorySize())}};
    return QString::fromUtf8(line.toJson()) + QLatin1Char('\n');
}

void SVTallyxLog::appForeground() {
    QStringList candidates{QStringLiteral("log_lc")};
    if (const auto all = FileOperation::allResources())
        candidates += *all;
    const QString today = getLocalTime(QString::fromLatin1(kDatePattern));
    for (const QString &name : candidates) {
        const QStringList parts = name.split(QLatin1Char('_'));
        // A name from todayFileName splits at "_" into "log", "ed" and the date, so today's file,
        // still being written, stays behind until a later day. This needs kDatePattern to hold no
        // "_", or today's file would count as an old one. "log_lc" carries no date and qualifies
        // each time.
        const bool qualifies = name == QLatin1String("log_lc") || (parts.size() > 2 && parts.at(2) != today);
        if (!qualifies)
            continue;
        // A day file is a few kilobytes; one grown past the cap is not read into memory or sent,
        // and stays on disk.
        constexpr qint64 kMaxDayFileBytes = 8ll << 20;
        const QString text = FileOperation::readFromFile(name, kMaxDayFileBytes);
        if (text.isEmpty()) {
            if (FileOperation::fileExistedAt(name))
                fnd::systemLog(QStringLiteral("SVTallyxLog: %1 not sent (empty, unreadable or over %2 bytes)")
                                   .arg(name)
                                   .arg(kMaxDayFileBytes));
            continue;
        }
        SVTallyxLogDelegate *d = currentDelegate();
        // Without a delegate the name is empty and eventHead puts "Anonymous"; sendLog then
        // returns without sending, and the file stays.
        const QString user = d ? d->getAppInfo() : QString();
        eventHead(
            [name, text](const fnd::Value &head) {
                const fnd::Value attrs = FileOperation::attrOfFile(name);
                double created = attrs.value(QString::fromLatin1(FileOperation::kCreationDate)).toDate();
                // A creation date of zero or less counts as unknown, and the modification date
                // takes its place in the header.
                if (created <= 0)
                    created = attrs.value(QString::fromLatin1(FileOperation::kModificationDate)).toDate();
                const QString header = getHeadString(head, getDateTime(QString::fromLatin1(kTimePattern), created));
                // The file name travels in the info dictionary so that finishSend can delete the
                // file once the upload is confirmed.
                sendLog(3, fnd::Value{{"filename", name}}, header + text);
            },
            user);
    }
    mcEvent(3, QStringLiteral("enter_foreground"), QStringLiteral("application_enter_foreground"));
}

void SVTallyxLog::appBackground() {
    mcEvent(3, QStringLiteral("enter_background"), QStringLiteral("application_enter_background"));
}

void SVTallyxLog::appLaunched() {
    // A launch alone does not start a day file: the event is logged only when today's file is
    // already there.
    if (FileOperation::fileExistedAt(todayFileName()))
        mcEvent(3, QStringLiteral("app_launched"), QStringLiteral("application_launched"));
}

void SVTallyxLog::appTerminated() {
    mcEvent(3, QStringLiteral("app_killed"), QStringLiteral("application_killed"));
}

void SVTallyxLog::sendLog(int type, const fnd::Value &info, const QString &msg) {
    SVTallyxLogDelegate *d = currentDelegate();
    if (!d)
        return;
    // The delegate is called without the lock: one that answers at once calls successBlock or
    // failedBlock from inside sendMessage, and that reply waits until the entry is filed here.
    const QString tag = d->sendMessage(type, msg);
    // An empty tag means no reply can be matched to this send, so no entry is filed.
    if (tag.isEmpty())
        return;
    std::optional<std::pair<bool, QString>> early;
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Looking for an early reply and filing the entry happen under one lock. A reply from
        // another thread therefore either is found here or finds the entry, and cannot slip
        // between the two.
        const auto it = s.early.find(tag);
        if (it != s.early.end()) {
            early = it.value();
            s.early.erase(it);
        } else {
            s.pending.insert(tag, info.isDictionary() ? info : fnd::Value::dictionary());
        }
    }
    // Runs after the lock is released, because finishSend calls currentDelegate, which takes the
    // same mutex.
    if (early)
        finishSend(info.isDictionary() ? info.QVMStringForKey(QStringLiteral("filename")) : QString(), early->first,
                   early->second);
}

void SVTallyxLog::successBlock(const QString &tag, const QString &reply) {
    QString fileName;
    if (takeEntry(tag, true, reply, &fileName))
        finishSend(fileName, true, reply);
}

void SVTallyxLog::failedBlock(const QString &tag, const QString &error) {
    QString fileName;
    if (takeEntry(tag, false, error, &fileName))
        finishSend(fileName, false, error);
}

void SVTallyxLog::finishSend(const QString &fileName, bool ok, const QString &reply) {
    // A failed send leaves the file in place, so a later appForeground picks it up again.
    if (!ok) {
        fnd::systemLog(QStringLiteral("SVTallyxLog failed, %1").arg(reply));
        return;
    }
    fnd::systemLog(QStringLiteral("SVTallyxLog finished %1").arg(reply));
    // Delivery alone is not enough: only the reply "ok", in either case of letters, deletes the
    // file and tells the delegate. Any other text keeps the file. The delegate is also told for
    // sends that had no file.
    if (reply.toLower() == QLatin1String("ok")) {
        if (!fileName.isEmpty())
            FileOperation::deleteFile(fileName);
        if (SVTallyxLogDelegate *d = currentDelegate())
            d->logDidUploaded();
    } else {
        fnd::systemLog(QStringLiteral("发送日志失败"));
    }
}

QString SVTallyxLog::getLocalTime(const QString &pattern) { return now().toString(pattern); }

QString SVTallyxLog::getDateTime(const QString &pattern, double secondsSince1970) {
    const QString p = pattern.isEmpty() ? QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz ") : pattern;
    return QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000.0)).toString(p);
}

QString SVTallyxLog::getInterValSince1970() { return QString::asprintf("%0.3f", fnd::wallTime()); }

QString SVTallyxLog::todayFileName() {
    return QStringLiteral("log_ed_") + getLocalTime(QString::fromLatin1(kDatePattern));
}

int SVTallyxLog::pendingUploadCount() {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Replies kept in early are not counted, only sends still waiting for theirs.
    return int(state().pending.size());
}

void SVTallyxLog::waitForBackgroundAppends() { appendQueue().waitUntilIdle(); }

void SVTallyxLog::resetForTests() {
    // Queued appends finish first, so a line logged by one test is not written during the next.
    waitForBackgroundAppends();
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.delegate = nullptr;
    s.owner = nullptr;
    s.owned = false;
    s.pending.clear();
    s.deviceInfo.reset();
}
