/*
 * Keeps account profiles: texts, an uploaded face and home picture for each account, and reports
 * against other users. An upload becomes a file in the profile folder plus a row naming it, and
 * the picture routes find the file again through that row. Profile replies start from the
 * context's user object, which addFields extends with counts, texts and picture addresses;
 * afterAnswer does the same to the successful login and user info replies of other handlers.
 * Database changes happen under the shared database lock, and a picture's file is in place before
 * its row points at it.
 */
#include "ProfileArea.h"

#include "AlbumArea.h"
#include "ApiReplies.h"
#include "DevDatabase.h"
#include "RoomPeopleArea.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUrl>

namespace sv::dev {

using namespace api;

// Uploads go below the data directory, while picturesDir holds the ready-made pictures that face
// and getface_sys fall back on.
ProfileArea::ProfileArea(ApiContext &context, QString picturesDir)
    : c_(context), folder_(context.dataDir + QStringLiteral("/profile")), pictures_(std::move(picturesDir)) {}

// The primary key (uid, kind) allows one current picture of a kind per account, which is what lets
// storePicture's INSERT OR REPLACE swap the row in place. Reports have no such key, so reporting
// the same user twice keeps both rows.
const char *ProfileArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS profile_pictures("
           " uid INTEGER NOT NULL, kind TEXT NOT NULL, rev INTEGER NOT NULL, file TEXT NOT NULL,"
           " PRIMARY KEY(uid, kind));"
           "CREATE TABLE IF NOT EXISTS profile_texts("
           " uid INTEGER PRIMARY KEY, birthday TEXT NOT NULL DEFAULT '', city TEXT NOT NULL DEFAULT '',"
           " single INTEGER NOT NULL DEFAULT 0);"
           "CREATE TABLE IF NOT EXISTS reports("
           " id INTEGER PRIMARY KEY AUTOINCREMENT, from_uid INTEGER NOT NULL, to_uid INTEGER NOT NULL,"
           " nickname TEXT NOT NULL, reason TEXT NOT NULL, added INTEGER NOT NULL);";
}

// The route behind this address looks a picture up by uid and kind alone, so rev and size do not
// choose a file: "s", "m" and "o" all give the same one. Since rev grows with each upload, the
// address changes too, and a client that caches by address fetches the new picture.
QString ProfileArea::pictureUrl(const DevServer::Request &r, qint64 uid, const char *kind, qint64 rev, const char *size) const {
    return serverOrigin(r) + QStringLiteral("/api/content/user/profile_picture?uid=%1&kind=%2&rev=%3&size=%4")
                                 .arg(uid)
                                 .arg(QString::fromLatin1(kind))
                                 .arg(rev)
                                 .arg(QString::fromLatin1(size));
}

// Returns nullopt when the picture was stored, otherwise the reply that refuses it. The order is
// copy, row, then removal of the old file, so a failure on the way leaves the previous picture and
// its row in use.
std::optional<DevServer::Reply> ProfileArea::storePicture(const DevServer::Request &r, qint64 uid, const char *kind) {
    const DevServer::FilePart *part = r.file(QStringLiteral("img_path"));
    // The homeimage route calls here without testing that the part was sent, so this check has to
    // come before part is dereferenced below.
    if (auto refused = refusedPicture(part, kMaxPictureBytes, folder_, true))
        return refused;
    // modify already holds this lock when it calls here, so it must stay one that the same thread
    // can take twice. It also keeps two uploads from computing the same rev.
    auto lock = c_.db.lock();
    // With no row yet the null value converts to 0, so the first face of uid 7 gets rev 1 and the
    // file "7-face-1", the next one "7-face-2".
    const qint64 rev = c_.db.value("SELECT rev FROM profile_pictures WHERE uid = ? AND kind = ?", {uid, QString::fromLatin1(kind)})
                           .toLongLong() + 1;
    // The stored name is made here: nothing of the request's file name reaches the disk.
    const QString name = QStringLiteral("%1-%2-%3").arg(uid).arg(QString::fromLatin1(kind)).arg(rev);
    const QString path = folder_ + u'/' + name;
    // A file can already have this name if an earlier attempt made the copy but never recorded its
    // row, because the same rev is then given out again.
    QFile::remove(path);
    if (!keepCopy(part->savedPath, path))
        return databaseError();
    // Read before the row is replaced, as the old file's name is lost afterwards.
    const QVariant old = c_.db.value("SELECT file FROM profile_pictures WHERE uid = ? AND kind = ?", {uid, QString::fromLatin1(kind)});
    if (!c_.db.run("INSERT OR REPLACE INTO profile_pictures(uid, kind, rev, file) VALUES(?, ?, ?, ?)",
                   {uid, QString::fromLatin1(kind), rev, name})) {
        QFile::remove(path);
        return databaseError();
    }
    if (!old.isNull())
        QFile::remove(folder_ + u'/' + cellText(old));
    // Posts, comments, messages and people lists read the account's face: the new picture is it
    // everywhere (under the fixtures' origin, which every reply names as this server's).
    if (QByteArray(kind) == "face")
        c_.db.run("UPDATE users SET face = ? WHERE uid = ?",
                  {QStringLiteral("http://127.0.0.1:%1/api/content/user/profile_picture?uid=%2&kind=face&rev=%3&size=m")
                       .arg(DevServer::kFixturePort)
                       .arg(uid)
                       .arg(rev),
                   uid});
    return std::nullopt;
}

// Checks everything that needs no database first, then takes the lock, stores the picture, and
// writes the texts in one transaction.
std::optional<DevServer::Reply> ProfileArea::modify(const DevServer::Request &r, qint64 me) {
    // Trimmed here, so a nickname of blanks counts as empty and leaves the current one unchanged.
    const QString nickname = requestParam(r, "nickname").trimmed();
    const QString signature = requestParam(r, "signature");
    const QString gender = requestParam(r, "gender");
    const QString birthday = requestParam(r, "birthday");
    const QString city = requestParam(r, "city");
    const QString single = requestParam(r, "single");
    // QString::size() counts UTF-16 units, so a character outside the basic plane, such as most
    // emoji, uses two of the 32.
    if (nickname.size() > 32)
        return apiError(-13, QStringLiteral("昵称过长"));
    if (signature.size() > 280)
        return apiError(-12, QStringLiteral("签名过长"));
    if (city.size() > kMaxCity)
        return apiError(-12, QStringLiteral("城市过长"));
    // Every field that is sent is either kept or refused: nothing is dropped behind a success.
    const QDate born = QDate::fromString(birthday, QStringLiteral("yyyy-MM-dd"));
    // An empty birthday passes, so it can be cleared. "2023-02-30" fails as no real date, today is
    // accepted and tomorrow is refused.
    const bool badBirthday = !birthday.isEmpty() && (!born.isValid() || born > QDate::currentDate());
    const bool badGender = !gender.isEmpty() && gender != QLatin1String("1") && gender != QLatin1String("2");
    const bool badSingle = !single.isEmpty() && single != QLatin1String("0") && single != QLatin1String("1") &&
                           single != QLatin1String("2");
    if (badBirthday || badGender || badSingle)
        return badParameters();
    // Held until the reply is built, so no other holder of the lock can take the nickname between
    // the check and the update.
    auto lock = c_.db.lock();
    if (c_.userObject(me).isEmpty())
        return apiError(505, QStringLiteral("该用户不存在"));
    // The caller's own row is left out, so sending the current nickname again is no conflict.
    if (!nickname.isEmpty() && !c_.db.value("SELECT uid FROM users WHERE nickname = ? AND uid <> ?", {nickname, me}).isNull())
        return apiError(-9, QStringLiteral("昵称已经存在"));
    // The picture first: a refused one leaves the whole profile as it was.
    if (r.file(QStringLiteral("img_path")))
        if (auto refused = storePicture(r, me, "face"))
            return refused;
    c_.db.execScript("BEGIN");
    // Makes sure there is a row for the updates below: an UPDATE that matches no row still
    // succeeds, and the birthday, city or single value would be lost silently.
    bool ok = c_.db.run("INSERT OR IGNORE INTO profile_texts(uid) VALUES(?)", {me});
    if (!nickname.isEmpty())
        ok = ok && c_.db.run("UPDATE users SET nickname = ? WHERE uid = ?", {nickname, me});
    // A null string leaves the column alone but an empty one is written, so signature, birthday
    // and city can be cleared. Nickname, gender and single are skipped when empty.
    if (!signature.isNull())
        ok = ok && c_.db.run("UPDATE users SET signature = ? WHERE uid = ?", {signature, me});
    if (!gender.isEmpty())
        ok = ok && c_.db.run("UPDATE users SET gender = ? WHERE uid = ?", {gender.toInt(), me});
    if (!birthday.isNull())
        ok = ok && c_.db.run("UPDATE profile_texts SET birthday = ? WHERE uid = ?", {birthday, me});
    if (!city.isNull())
        ok = ok && c_.db.run("UPDATE profile_texts SET city = ? WHERE uid = ?", {city, me});
    if (!single.isEmpty())
        ok = ok && c_.db.run("UPDATE profile_texts SET single = ? WHERE uid = ?", {single.toInt(), me});
    // After the first failure the ok chain runs no further updates and COMMIT is not tried; a
    // failed COMMIT ends in the same ROLLBACK.
    if (!ok || !c_.db.execScript("COMMIT")) {
        c_.db.execScript("ROLLBACK");
        return databaseError();
    }
    // Read again after the commit, so the reply carries the stored values.
    QJsonObject user = c_.userObject(me);
    addFields(r, user);
    return okReply(user);
}

void ProfileArea::install(const Register &on) {
    on("content.user.modify", [this](const DevServer::Request &r, qint64 me) { return modify(r, me); });
    on("content.user.homeimage", [this](const DevServer::Request &r, qint64 me) -> std::optional<DevServer::Reply> {
        if (auto refused = storePicture(r, me, "home"))
            return refused;
        QJsonObject user = c_.userObject(me);
        if (user.isEmpty())
            return apiError(505, QStringLiteral("该用户不存在"));
        addFields(r, user);
        return okReply(user);
    });
    on("content.user.profile_picture", [this](const DevServer::Request &r, qint64) -> std::optional<DevServer::Reply> {
        if (auto stored = storedPicture(requestId(r, "uid"), requestParam(r, "kind")))
            return stored;
        // The body is the usual API error, but the HTTP status is set as well, so a client loading
        // this as an image sees a failure.
        DevServer::Reply missing = apiError(404, QStringLiteral("not found"));
        missing.status = 404;
        return missing;
    });
    on("content.user.getface", [this](const DevServer::Request &r, qint64) { return face(requestId(r, "uid")); });
    on("content.user.getface_sys", [this](const DevServer::Request &, qint64) { return pictureFile(pictures_, QStringLiteral("system.jpg")); });
    on("content.feedback.report", [this](const DevServer::Request &r, qint64 me) -> std::optional<DevServer::Reply> {
        const qint64 to = requestId(r, "toUid");
        if (!to || c_.userObject(to).isEmpty())
            return apiError(101, QStringLiteral("用户ID错误"));
        // Blanks alone are refused, yet the reason is stored as sent, untrimmed.
        const QString reason = requestParam(r, "ReportReason");
        if (reason.trimmed().isEmpty())
            return badParameters();
        if (reason.size() > kMaxReason)
            return apiError(-12, QStringLiteral("内容过长"));
        auto lock = c_.db.lock();
        // The nickname is the one the reporter sent, not the account's current one, and is cut to
        // 64 units rather than refused.
        if (!c_.db.run("INSERT INTO reports(from_uid, to_uid, nickname, reason, added) VALUES(?, ?, ?, ?, ?)",
                       {me, to, requestParam(r, "toNickName").left(64), reason, QDateTime::currentSecsSinceEpoch()}))
            return databaseError();
        return okReply(QStringLiteral("ok"));
    });
}

// The kind from the request only selects a row; the file name comes from that row, so request text
// never becomes part of a path. Gives nullopt when there is no row or its file cannot be opened.
std::optional<DevServer::Reply> ProfileArea::storedPicture(qint64 uid, const QString &kind) const {
    const auto rows = c_.db.query("SELECT file FROM profile_pictures WHERE uid = ? AND kind = ?", {uid, kind});
    auto f = std::make_shared<QFile>(rows.isEmpty() ? QString() : folder_ + u'/' + cellText(rows.front()[0]));
    if (rows.isEmpty() || !f->open(QIODevice::ReadOnly))
        return std::nullopt;
    // Its type from its first bytes; the picture itself is sent from its file as it is read.
    const bool png = f->peek(4).startsWith("\x89PNG");
    return DevServer::fileReply(std::move(f), png ? "image/png" : "image/jpeg");
}

// Tries the uploaded face, then the account's generated one, then the default that faceOf picks
// for the uid.
std::optional<DevServer::Reply> ProfileArea::face(qint64 uid) const {
    if (uid <= 0)
        return std::nullopt;   // a guest: the fixtures' neutral face
    if (auto uploaded = storedPicture(uid, QStringLiteral("face")))
        return uploaded;
    // The account's face when it is one of the pictures this server made.
    const QString path = QUrl(cellText(c_.db.value("SELECT face FROM users WHERE uid = ?", {uid}))).path();
    // The prefix is eight characters long, so mid(8) turns "/static/a.jpg" into "a.jpg". An
    // uploaded face's address has an /api/ path and falls through to the default.
    if (path.startsWith(QLatin1String("/static/")))
        if (auto generated = pictureFile(pictures_, path.mid(8)))
            return generated;
    return pictureFile(pictures_, QUrl(RoomPeopleArea::faceOf(uid)).path().mid(8));
}

// Needs "uid" as a JSON string: a number would read as empty, become 0, and leave the object
// unchanged, as an empty object does.
void ProfileArea::addFields(const DevServer::Request &r, QJsonObject &user) {
    const qint64 uid = user.value("uid").toString().toLongLong();
    if (uid <= 0)
        return;
    // Binds one value, so each statement passed in must have exactly one placeholder, for the uid.
    auto count = [this, uid](const char *sql) { return cellText(c_.db.value(sql, {uid})); };
    user["pic_count"] = count("SELECT COUNT(*) FROM pictures WHERE uid = ? AND fcid = 0");
    user["topic_favorite_count"] = count("SELECT COUNT(*) FROM favorites WHERE uid = ?");
    // Counts likes received on the account's own posts that are not deleted, not likes it gave.
    user["liked_count"] = count("SELECT COUNT(*) FROM likes l JOIN posts p ON p.tid = l.tid WHERE p.uid = ? AND p.deleted = 0");
    user["invite_count"] = count("SELECT COUNT(*) FROM posts WHERE uid = ? AND deleted = 0 AND type = 'first'"
                                 " AND content LIKE '%invite=1%'");
    // The zone's album tile shows the newest album picture; without one the app draws its own.
    const qint64 newest = c_.db.value("SELECT MAX(pid) FROM pictures WHERE uid = ? AND fcid = 0", {uid}).toLongLong();
    user["album_img"] = newest > 0 ? AlbumArea::pictureUrl(r, newest, "s") : QString();
    // These are defaults and must be set before the loop below, which overwrites them for the
    // kinds that have an uploaded picture.
    const QString face = user.value("face").toString();
    user["face_small"] = face;
    user["face_original"] = face;
    user["homeimage"] = QString();
    // Without a row, the three fields stay as the user object had them.
    const auto texts = c_.db.query("SELECT birthday, city, single FROM profile_texts WHERE uid = ?", {uid});
    if (!texts.isEmpty()) {
        user["birthday"] = cellText(texts.front()[0]);
        user["city"] = cellText(texts.front()[1]);
        user["single"] = cellText(texts.front()[2]);
    }
    for (const auto &row : c_.db.query("SELECT kind, rev FROM profile_pictures WHERE uid = ?", {uid})) {
        const QByteArray kind = cellText(row[0]).toLatin1();
        const qint64 rev = row[1].toLongLong();
        if (kind == "face") {
            user["face_small"] = pictureUrl(r, uid, "face", rev, "s");
            user["face"] = pictureUrl(r, uid, "face", rev, "m");
            user["face_original"] = pictureUrl(r, uid, "face", rev, "o");
        } else if (kind == "home") {
            user["homeimage"] = pictureUrl(r, uid, "home", rev, "o");
        }
    }
}

void ProfileArea::afterAnswer(const DevServer::Request &r, qint64, DevServer::Reply &reply) {
    // The profile change adds the zone's fields itself.
    static const QStringList users{QStringLiteral("/api/content/user/info"), QStringLiteral("/api/content/user/simple_user_info"),
                                   QStringLiteral("/api/content/user/login")};
    // The path must match exactly, and other content types are left alone because the body is
    // parsed as JSON next.
    if (!users.contains(r.path) || reply.contentType != "application/json")
        return;
    QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    // A body that does not parse becomes an empty object and also stops here, so errors and
    // unexpected shapes go out unchanged.
    if (body.contains("error") || !body.value("result").isObject())
        return;
    QJsonObject user = body.value("result").toObject();
    addFields(r, user);
    body["result"] = user;
    reply.body = compactJson(body);
}

}  // namespace sv::dev
