/*
 * Stores one row per account and platform and answers the bind, unbind and friend list calls from
 * those rows. Bind and unbind hold the database lock from their check to the end of the reply, so
 * what they checked still stands when they write. tokens() is the one source of "authStr", both
 * for the replies built here and for those of other handlers that afterAnswer() rewrites once they
 * are done. Friend lists join the bound accounts with people read from a fixture file and cut one
 * page out of the result.
 */
#include "BindingArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace sv::dev {

using namespace api;

namespace {

constexpr int kMaxSnsUid = 128;
constexpr int kMaxToken = 8192;

// "qq_login" and "qq" are two separate types, so one account can hold a row for each.
bool knownPlatform(const QString &type) {
    return type == QLatin1String("qq_login") || type == QLatin1String("qq") || type == QLatin1String("sina") ||
           type == QLatin1String("renren");
}

// The platform's people without an account here: the "users" of the fixture, as records without
// an account's fields (a uid or an app nickname in the file is dropped: outsiders have neither).
QJsonArray outsiders(const QString &file) {
    QFile f(file);
    // An unreadable file, like one that is not the expected JSON, gives an empty list, and the
    // friend list then holds members only.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QJsonArray out;
    const QJsonArray users = QJsonDocument::fromJson(f.readAll()).object().value("result").toObject().value("users").toArray();
    for (const QJsonValue &v : users) {
        QJsonObject o = v.toObject();
        if (o.value("nickname").toString().isEmpty())
            continue;
        o.remove("uid");
        o.remove("sv_nickname");
        out.append(o);
    }
    return out;
}

}  // namespace

const char *BindingArea::schema() const {
    // The primary key allows an account one row per platform; the UNIQUE pair allows an outside
    // account one owner. The INSERT OR REPLACE in bind deletes rows that collide with either.
    return "CREATE TABLE IF NOT EXISTS bindings(uid INTEGER NOT NULL, type TEXT NOT NULL, sns_uid TEXT NOT NULL,"
           " auth TEXT NOT NULL, added INTEGER NOT NULL, PRIMARY KEY(uid, type), UNIQUE(type, sns_uid));";
}

QJsonObject BindingArea::tokens(qint64 uid) const {
    QJsonObject o;
    for (const auto &row : c_.db.query("SELECT type, auth FROM bindings WHERE uid = ? ORDER BY type", {uid}))
        o.insert(cellText(row[0]), cellText(row[1]));
    return o;
}

DevServer::Reply BindingArea::ownAccount(qint64 uid) const {
    QJsonObject user = c_.userObject(uid);
    user["authStr"] = tokens(uid);
    return okReply(user);
}

void BindingArea::install(const Register &on) {
    on("content.user.bind", [this](const DevServer::Request &r, qint64 me) {
        const QString type = requestParam(r, "type");
        const QString snsUid = requestParam(r, "qvm_uid").trimmed();
        const QString digest = requestParam(r, "qvm_uid_encrpt");
        const QString auth = requestParam(r, "auth");
        // The digest is compared with that of the trimmed id, and lower-cased first so that
        // upper-case hex matches too.
        if (!knownPlatform(type) || snsUid.isEmpty() || snsUid.size() > kMaxSnsUid || auth.size() > kMaxToken ||
            (!digest.isNull() && digest.toLower() != md5Hex(snsUid)))
            return std::optional(badParameters());
        // Taken before the lookup: were another account to bind the same id between lookup and
        // insert, the REPLACE would silently delete its row.
        auto lock = c_.db.lock();
        const QVariant holder =
            c_.db.value("SELECT uid FROM bindings WHERE type = ? AND sns_uid = ?", {type, snsUid});
        // The caller's own row passes, which is how a token is renewed. If account 7 holds sina id
        // 55, account 9 gets -10 for it, while 7 may bind it again.
        if (!holder.isNull() && holder.toLongLong() != me)
            return std::optional(apiError(-10, QStringLiteral("该账号已被其他Sonvela账号绑定")));
        // Binding a second id of the same platform drops the first. "added" is set anew each time,
        // which moves the account towards the end of its friends' lists.
        if (!c_.db.run("INSERT OR REPLACE INTO bindings(uid, type, sns_uid, auth, added) VALUES(?, ?, ?, ?, ?)",
                       {me, type, snsUid, auth, QDateTime::currentSecsSinceEpoch()}))
            return std::optional(databaseError());
        return std::optional(ownAccount(me));
    });
    on("content.user.unbind", [this](const DevServer::Request &r, qint64 me) {
        const QString type = requestParam(r, "type");
        if (!knownPlatform(type))
            return std::optional(badParameters());
        auto lock = c_.db.lock();
        // Deleting no row is not a failure in SQL, so this lookup is what tells an absent binding
        // apart.
        if (c_.db.value("SELECT 1 FROM bindings WHERE uid = ? AND type = ?", {me, type}).isNull())
            return std::optional(apiError(120, QStringLiteral("还未绑定此用户")));
        if (!c_.db.run("DELETE FROM bindings WHERE uid = ? AND type = ?", {me, type}))
            return std::optional(databaseError());
        return std::optional(ownAccount(me));
    });
    on("content.user.sina_friends", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(friends(r, me, "sina", "sina_friends.json"));
    });
    on("content.user.tencent_friends", [this](const DevServer::Request &r, qint64 me) {
        // Looks for a "qq" row; an account bound as "qq_login" alone gets 204.
        return std::optional(friends(r, me, "qq", "tencent_friends.json"));
    });
    on("content.user.renren_friends", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(friends(r, me, "renren", "renren_friends.json"));
    });
}

// Builds the whole list before paging, members first in order of binding and outsiders after them,
// so that the total and the page borders cover both groups.
DevServer::Reply BindingArea::friends(const DevServer::Request &r, qint64 me, const char *type, const char *fixture) const {
    auto lock = c_.db.lock();
    if (c_.db.value("SELECT 1 FROM bindings WHERE uid = ? AND type = ?", {me, QString::fromLatin1(type)}).isNull()) {
        if (qstrcmp(type, "sina") == 0)
            return apiError(203, QStringLiteral("您还没有绑定新浪微博"));
        if (qstrcmp(type, "qq") == 0)
            return apiError(204, QStringLiteral("您还没有绑定腾讯微博"));
        return apiError(120, QStringLiteral("还未绑定此用户"));
    }
    QJsonArray all;
    for (const auto &row : c_.db.query("SELECT uid FROM bindings WHERE type = ? AND uid <> ? ORDER BY added, uid",
                                       {QString::fromLatin1(type), me})) {
        const QJsonObject account = c_.userObject(row[0].toLongLong());
        // Skipped before paging, so a binding whose account is gone does not count in the total.
        if (account.isEmpty())
            continue;
        // On the stand-in platforms a member goes by the same name as here.
        all.append(QJsonObject{{"uid", account.value("uid")},
                               {"nickname", account.value("nickname")},
                               {"sv_nickname", account.value("nickname")},
                               {"gender", account.value("gender")},
                               {"face", account.value("face")},
                               {"face_original", account.value("face")}});
    }
    for (const QJsonValue &o : outsiders(fixturesDir_ + QStringLiteral("/api/content/user/") + QLatin1String(fixture)))
        all.append(o);
    const int count = pageSize(r);
    const int page = pageNumber(r);
    QJsonArray users;
    // With 45 entries and 20 a page, page 3 starts at index 40 and holds 5; a page past the end is
    // empty. The 64-bit product keeps a huge page number from overflowing.
    for (qint64 i = qint64(page - 1) * count; i < all.size() && users.size() < count; ++i)
        users.append(all.at(int(i)));
    return okReply(pageObject(all.size(), count, page, "users", users));
}

// Works on the finished JSON body: parses it, adds the tokens to "result" and writes it back.
// Error replies and those without a user object stay as they were.
void BindingArea::afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) {
    const bool login = r.path == QLatin1String("/api/content/user/login");
    if (!login && r.path != QLatin1String("/api/content/user/info") &&
        r.path != QLatin1String("/api/content/user/modify"))
        return;
    QJsonObject o = QJsonDocument::fromJson(reply.body).object();
    QJsonObject user = o.value("result").toObject();
    if (o.contains("error") || user.isEmpty())
        return;
    // A login has just proven who the device is; any other read gets the tokens of the caller's
    // own account only.
    const qint64 uid = user.value("uid").toString().toLongLong();
    // The uid is read as a JSON string; a number there would come out as 0.
    if (!login && uid != caller)
        return;
    user["authStr"] = tokens(uid);
    // "user" is a copy, so it has to be put back before the body is written.
    o["result"] = user;
    reply.body = compactJson(o);
}

}  // namespace sv::dev
