/*
 * Keeps one-way pairs of an account and a user it has blocked, and answers the calls that add,
 * remove, check and list them. The first three share one check of the named user, which either
 * hands back an error reply or fills in the id. Adding and removing can be repeated without an
 * error.
 */
#include "BlacklistArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"

#include <QDateTime>

namespace sv::dev {

using namespace api;

const char *BlacklistArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS blacklist(uid INTEGER NOT NULL, target INTEGER NOT NULL,"
           " added INTEGER NOT NULL, PRIMARY KEY(uid, target));";
}

// One direction only: true when "owner" has listed "other", whatever "other" has listed.
bool BlacklistArea::blocks(qint64 owner, qint64 other) const {
    return !c_.db.value("SELECT 1 FROM blacklist WHERE uid = ? AND target = ?", {owner, other}).isNull();
}

void BlacklistArea::install(const Register &on) {
    // The other user of add, del and check: present, a number, and someone who exists.
    auto target = [this](const DevServer::Request &r, qint64 *uid) -> std::optional<DevServer::Reply> {
        if (requestParam(r, "uid").trimmed().isEmpty())
            return apiError(100, QStringLiteral("用户ID为空"));
        *uid = requestId(r, "uid");
        if (c_.userObject(*uid).isEmpty())
            return apiError(101, QStringLiteral("用户ID错误"));
        return std::nullopt;
    };
    // "target" is captured by copy because it is a local of install(), and a reference would
    // dangle once that returns.
    on("content.user.blacklistadd", [this, target](const DevServer::Request &r, qint64 me) {
        qint64 uid = 0;
        if (auto bad = target(r, &uid))
            return bad;
        if (uid == me)
            return std::optional(apiError(101, QStringLiteral("用户ID错误")));
        // Adding a user twice answers OK and keeps the first "added" time, as the existing row
        // wins.
        if (!c_.db.run("INSERT OR IGNORE INTO blacklist(uid, target, added) VALUES(?, ?, ?)",
                       {me, uid, QDateTime::currentSecsSinceEpoch()}))
            return std::optional(databaseError());
        return std::optional(okReply(QStringLiteral("OK")));
    });
    on("content.user.blacklistdel", [this, target](const DevServer::Request &r, qint64 me) {
        qint64 uid = 0;
        if (auto bad = target(r, &uid))
            return bad;
        if (!c_.db.run("DELETE FROM blacklist WHERE uid = ? AND target = ?", {me, uid}))
            return std::optional(databaseError());
        return std::optional(okReply(QStringLiteral("OK")));
    });
    on("content.user.blacklistcheck", [this, target](const DevServer::Request &r, qint64 me) {
        qint64 uid = 0;
        if (auto bad = target(r, &uid))
            return bad;
        // The result is the text "true" or "false", not a JSON boolean.
        return std::optional(okReply(blocks(me, uid) ? QStringLiteral("true") : QStringLiteral("false")));
    });
    on("content.user.blacklist", [this](const DevServer::Request &r, qint64 me) {
        // The condition is spliced into the query of userList(), so "u" has to stay the alias of
        // the users there.
        return std::optional(c_.userList(r, "u.uid IN (SELECT target FROM blacklist WHERE uid = ?)", {me}));
    });
}

}  // namespace sv::dev
