#include "NoticeArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"

#include <QJsonDocument>

#include <cstring>

namespace sv::dev {

using namespace api;

namespace {

// What each counter counts, as a condition on the candidate items of `uid` (?1), and the id
// that orders them. The mark is the newest id the user has seen.
struct Counter {
    const char *kind;
    const char *fromTable;   // "SELECT <id> FROM ... WHERE ..." with ?1 the user
};

// The mention is "@<nickname>" in a post's text.
const Counter kCounters[] = {
    {"fans", "SELECT f.rowid AS id FROM follows f WHERE f.target = ?1"},
    {"reply",
     "SELECT p.tid AS id FROM posts p WHERE p.deleted = 0 AND p.type IN ('reply','both') AND p.uid <> ?1"
     " AND p.totid IN (SELECT tid FROM posts WHERE uid = ?1)"},
    {"at",
     "SELECT p.tid AS id FROM posts p WHERE p.deleted = 0 AND p.uid <> ?1"
     " AND (SELECT nickname FROM users WHERE uid = ?1) <> ''"
     " AND instr(p.content, '@' || (SELECT nickname FROM users WHERE uid = ?1)) > 0"},
    {"fanchang",
     "SELECT p.tid AS id FROM posts p WHERE p.deleted = 0 AND p.type = 'first' AND p.fcid IS NOT NULL"
     " AND p.uid <> ?1"
     " AND p.uid IN (SELECT target FROM follows WHERE uid = ?1)"},
    {"gift", "SELECT g.id AS id FROM gift_records g WHERE g.touid = ?1"},
};

const Counter *counterOf(const char *kind) {
    for (const Counter &c : kCounters)
        if (std::strcmp(c.kind, kind) == 0)
            return &c;
    return nullptr;
}

// The list whose reading marks a counter as seen.
const char *kindReadBy(const DevServer::Request &r, qint64 caller) {
    const QString &p = r.path;
    if (p == QLatin1String("/api/content/user/commentme_topics"))
        return "reply";
    if (p == QLatin1String("/api/content/user/atme_topics") || p == QLatin1String("/api/content/user/atme_topics_filter"))
        return "at";
    if (p == QLatin1String("/api/content/user/myfriend_topics") ||
        p == QLatin1String("/api/content/user/myfriend_topics_filter"))
        return "fanchang";
    if (p == QLatin1String("/api/content/live/recentgift")) {
        const QString uid = requestParam(r, "uid");
        return uid.trimmed().isEmpty() || requestId(r, "uid") == caller ? "gift" : nullptr;
    }
    if (p == QLatin1String("/api/content/user/fans")) {
        const QString uid = requestParam(r, "uid");
        return uid.isEmpty() || requestId(r, "uid") == caller ? "fans" : nullptr;
    }
    return nullptr;
}

}  // namespace

const char *NoticeArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS seen(uid INTEGER NOT NULL, kind TEXT NOT NULL, mark INTEGER NOT NULL,"
           " PRIMARY KEY(uid, kind));";
}

qint64 NoticeArea::seen(qint64 uid, const char *kind) const {
    return c_.db.value("SELECT mark FROM seen WHERE uid = ? AND kind = ?", {uid, QString::fromLatin1(kind)})
        .toLongLong();
}

qint64 NoticeArea::newest(qint64 uid, const char *kind) const {
    const Counter *c = counterOf(kind);
    const QByteArray sql = QByteArray("SELECT COALESCE(MAX(id), 0) FROM (") + c->fromTable + ") AS items";
    return c_.db.value(sql.constData(), {uid}).toLongLong();
}

qint64 NoticeArea::countSince(qint64 uid, const char *kind, qint64 mark) const {
    const Counter *c = counterOf(kind);
    const QByteArray sql = QByteArray("SELECT COUNT(*) FROM (") + c->fromTable + ") AS items WHERE id > ?2";
    return c_.db.value(sql.constData(), {uid, mark}).toLongLong();
}

QJsonObject NoticeArea::counters(qint64 uid) const {
    QJsonObject o{{"apply", 0}, {"sina", 0}, {"qqweibo", 0}};
    auto lock = c_.db.lock();
    for (const Counter &c : kCounters)
        o.insert(QLatin1String(c.kind), countSince(uid, c.kind, seen(uid, c.kind)));
    return o;
}

void NoticeArea::install(const Register &on) {
    on("content.notify.notify2", [this](const DevServer::Request &, qint64 me) {
        DevServer::Reply reply;
        reply.body = compactJson({{"result", counters(me)}, {"interval", 30}});
        return std::optional(reply);
    });
}

void NoticeArea::afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) {
    const char *kind = kindReadBy(r, caller);
    // Only the first page of a list shows what is new; an older page or a failed read marks nothing.
    if (!kind || requestId(r, "id_max") || pageNumber(r) > 1 ||
        QJsonDocument::fromJson(reply.body).object().contains("error"))
        return;
    auto lock = c_.db.lock();
    c_.db.run("INSERT OR REPLACE INTO seen(uid, kind, mark) VALUES(?, ?, ?)",
              {caller, QString::fromLatin1(kind), newest(caller, kind)});
}

}  // namespace sv::dev
