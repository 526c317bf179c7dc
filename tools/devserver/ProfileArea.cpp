#include "ProfileArea.h"

#include "AlbumArea.h"
#include "ApiReplies.h"
#include "DevDatabase.h"
#include "RoomPeopleArea.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUrl>

namespace sv::dev {

using namespace api;

ProfileArea::ProfileArea(ApiContext &context, QString picturesDir)
    : c_(context), folder_(context.dataDir + QStringLiteral("/profile")), pictures_(std::move(picturesDir)) {}

const char *ProfileArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS profile_pictures("
           " uid INTEGER NOT NULL, kind TEXT NOT NULL, rev INTEGER NOT NULL, file TEXT NOT NULL,"
           " PRIMARY KEY(uid, kind));"
           "CREATE TABLE IF NOT EXISTS reports("
           " id INTEGER PRIMARY KEY AUTOINCREMENT, from_uid INTEGER NOT NULL, to_uid INTEGER NOT NULL,"
           " nickname TEXT NOT NULL, reason TEXT NOT NULL, added INTEGER NOT NULL);";
}

QString ProfileArea::pictureUrl(const DevServer::Request &r, qint64 uid, const char *kind, qint64 rev, const char *size) const {
    return serverOrigin(r) + QStringLiteral("/api/content/user/profile_picture?uid=%1&kind=%2&rev=%3&size=%4")
                                 .arg(uid)
                                 .arg(QString::fromLatin1(kind))
                                 .arg(rev)
                                 .arg(QString::fromLatin1(size));
}

std::optional<DevServer::Reply> ProfileArea::storePicture(const DevServer::Request &r, qint64 uid, const char *kind) {
    const DevServer::FilePart *part = r.file(QStringLiteral("img_path"));
    if (auto refused = refusedPicture(part, kMaxPictureBytes, folder_, true))
        return refused;
    auto lock = c_.db.lock();
    const qint64 rev = c_.db.value("SELECT rev FROM profile_pictures WHERE uid = ? AND kind = ?", {uid, QString::fromLatin1(kind)})
                           .toLongLong() + 1;
    // The stored name is made here: nothing of the request's file name reaches the disk.
    const QString name = QStringLiteral("%1-%2-%3").arg(uid).arg(QString::fromLatin1(kind)).arg(rev);
    const QString path = folder_ + u'/' + name;
    QFile::remove(path);
    if (!QFile::copy(part->savedPath, path))
        return databaseError();
    const QVariant old = c_.db.value("SELECT file FROM profile_pictures WHERE uid = ? AND kind = ?", {uid, QString::fromLatin1(kind)});
    if (!c_.db.run("INSERT OR REPLACE INTO profile_pictures(uid, kind, rev, file) VALUES(?, ?, ?, ?)",
                   {uid, QString::fromLatin1(kind), rev, name})) {
        QFile::remove(path);
        return databaseError();
    }
    if (!old.isNull())
        QFile::remove(folder_ + u'/' + cellText(old));
    return std::nullopt;
}

void ProfileArea::install(const Register &on) {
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
        const QString reason = requestParam(r, "ReportReason");
        if (reason.trimmed().isEmpty())
            return badParameters();
        if (reason.size() > kMaxReason)
            return apiError(-12, QStringLiteral("内容过长"));
        auto lock = c_.db.lock();
        if (!c_.db.run("INSERT INTO reports(from_uid, to_uid, nickname, reason, added) VALUES(?, ?, ?, ?, ?)",
                       {me, to, requestParam(r, "toNickName").left(64), reason, QDateTime::currentSecsSinceEpoch()}))
            return databaseError();
        return okReply(QStringLiteral("ok"));
    });
}

std::optional<DevServer::Reply> ProfileArea::storedPicture(qint64 uid, const QString &kind) const {
    const auto rows = c_.db.query("SELECT file FROM profile_pictures WHERE uid = ? AND kind = ?", {uid, kind});
    QFile f(rows.isEmpty() ? QString() : folder_ + u'/' + cellText(rows.front()[0]));
    if (rows.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    return DevServer::fileReply(bytes, bytes.startsWith("\x89PNG") ? "image/png" : "image/jpeg");
}

std::optional<DevServer::Reply> ProfileArea::face(qint64 uid) const {
    if (uid <= 0)
        return std::nullopt;   // a guest: the fixtures' neutral face
    if (auto uploaded = storedPicture(uid, QStringLiteral("face")))
        return uploaded;
    // The account's face when it is one of the pictures this server made.
    const QString path = QUrl(cellText(c_.db.value("SELECT face FROM users WHERE uid = ?", {uid}))).path();
    if (path.startsWith(QLatin1String("/static/")))
        if (auto generated = pictureFile(pictures_, path.mid(8)))
            return generated;
    return pictureFile(pictures_, QUrl(RoomPeopleArea::faceOf(uid)).path().mid(8));
}

void ProfileArea::addFields(const DevServer::Request &r, QJsonObject &user) {
    const qint64 uid = user.value("uid").toString().toLongLong();
    if (uid <= 0)
        return;
    auto count = [this, uid](const char *sql) { return cellText(c_.db.value(sql, {uid})); };
    user["pic_count"] = count("SELECT COUNT(*) FROM pictures WHERE uid = ? AND fcid = 0");
    user["topic_favorite_count"] = count("SELECT COUNT(*) FROM favorites WHERE uid = ?");
    user["liked_count"] = count("SELECT COUNT(*) FROM likes l JOIN posts p ON p.tid = l.tid WHERE p.uid = ? AND p.deleted = 0");
    user["invite_count"] = count("SELECT COUNT(*) FROM posts WHERE uid = ? AND deleted = 0 AND type = 'first'"
                                 " AND content LIKE '%invite=1%'");
    // The zone's album tile shows the newest album picture; without one the app draws its own.
    const qint64 newest = c_.db.value("SELECT MAX(pid) FROM pictures WHERE uid = ? AND fcid = 0", {uid}).toLongLong();
    user["album_img"] = newest > 0 ? AlbumArea::pictureUrl(r, newest, "s") : QString();
    const QString face = user.value("face").toString();
    user["face_small"] = face;
    user["face_original"] = face;
    user["homeimage"] = QString();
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

void ProfileArea::afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) {
    static const QStringList users{QStringLiteral("/api/content/user/info"), QStringLiteral("/api/content/user/simple_user_info"),
                                   QStringLiteral("/api/content/user/modify"), QStringLiteral("/api/content/user/login")};
    if (!users.contains(r.path) || reply.contentType != "application/json")
        return;
    QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    if (body.contains("error") || !body.value("result").isObject())
        return;
    // A profile change that carries a picture makes it the new face.
    if (r.path.endsWith(QLatin1String("/modify")) && r.file(QStringLiteral("img_path"))) {
        if (auto refused = storePicture(r, caller, "face")) {
            reply = *refused;
            return;
        }
    }
    QJsonObject user = body.value("result").toObject();
    addFields(r, user);
    body["result"] = user;
    reply.body = compactJson(body);
}

}  // namespace sv::dev
