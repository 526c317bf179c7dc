/*
 * Answers the album and cover calls of the development server: listing, uploading, deleting and
 * sending pictures. A picture is a row in the pictures table plus a file in the album folder named
 * after the row's id, and both are added or dropped together. An fcid of 0 marks a picture of the
 * user's album, another value a cover of that work. Uploads pass the checks in store and then go
 * to addPicture, which seedAlbum uses directly for files on disk. Album replies carry only
 * addresses, which lead the client back to the picture handler.
 */
#include "AlbumArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <cstdio>

namespace sv::dev {

using namespace api;

namespace {

// The picture's type from its first bytes; empty when it is none of the accepted ones.
QString pictureType(const QByteArray &head) {
    // The type is judged by content alone, so a wrong file extension makes no difference.
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (head.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // A WebP file is a RIFF container: "RIFF", four bytes of length, then "WEBP" at offset 8. That
    // takes 12 bytes, which the 16 read by the callers cover.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return QString();
}

QByteArray contentTypeOf(const QString &type) {
    // Only jpg differs from its MIME name; the other types fit as they are, such as png to
    // image/png.
    if (type == QLatin1String("jpg"))
        return "image/jpeg";
    return "image/" + type.toLatin1();
}

}  // namespace

AlbumArea::AlbumArea(ApiContext &context) : c_(context), folder_(context.dataDir + QStringLiteral("/album")) {}

const char *AlbumArea::schema() const {
    // AUTOINCREMENT keeps the id of a deleted picture from being given out again, so an old
    // address cannot show a newer picture. The first index serves the album list, the second the
    // covers of a work.
    return "CREATE TABLE IF NOT EXISTS pictures("
           " pid INTEGER PRIMARY KEY AUTOINCREMENT, uid INTEGER NOT NULL, fcid INTEGER NOT NULL DEFAULT 0,"
           " file TEXT NOT NULL, type TEXT NOT NULL, size INTEGER NOT NULL, added INTEGER NOT NULL);"
           "CREATE INDEX IF NOT EXISTS pictures_uid ON pictures(uid, fcid);"
           "CREATE INDEX IF NOT EXISTS pictures_fcid ON pictures(fcid);";
}

// The handlers keep a pointer to this object, so it has to live as long as they can be called.
void AlbumArea::install(const Register &on) {
    on("content.album.user_album", [this](const DevServer::Request &r, qint64 me) {
        const qint64 uid = requestId(r, "uid");
        // A uid of 0 counts as not given and means the caller's own album.
        return std::optional(album(r, uid ? uid : me, requestId(r, "fcid")));
    });
    on("content.album.user_addimage", [this](const DevServer::Request &r, qint64 me) {
        if (auto refused = store(r, "file", me, 0))
            return refused;
        // The upload is answered with the whole album, so the client has the new picture's id and
        // address at once.
        return std::optional(album(r, me, 0));
    });
    on("content.album.user_delimage", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(remove(r, me));
    });
    on("content.album.user_delimages", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(remove(r, me));
    });
    on("content.album.fc_addcover", [this](const DevServer::Request &r, qint64 me) {
        // Checked on the raw text, so that a blank id gets 102 while an id without a work gets 103
        // below.
        if (requestParam(r, "fcid").trimmed().isEmpty())
            return std::optional(apiError(102, QStringLiteral("ID为空")));
        const qint64 fcid = requestId(r, "fcid");
        // A work belongs to the writer of its earliest 'first' post that is not deleted. No such
        // post gives null.
        const QVariant owner = c_.db.value(
            "SELECT uid FROM posts WHERE fcid = ? AND type = 'first' AND deleted = 0 ORDER BY tid LIMIT 1",
            {QString::number(fcid)});
        if (owner.isNull())
            return std::optional(apiError(103, QStringLiteral("ID错误")));
        if (owner.toLongLong() != me)
            return std::optional(apiError(506, QStringLiteral("没有权利进行此操作")));
        if (auto refused = store(r, "upfile", me, fcid))
            return refused;
        return std::optional(okReply(QStringLiteral("ok")));
    });
    auto cover = [this](const DevServer::Request &r, qint64) -> std::optional<DevServer::Reply> {
        const qint64 fcid = requestId(r, "fcid");
        // A new cover does not replace the old row; the highest pid, the latest one, is shown.
        // Without rows MAX gives null, which becomes 0 and leads on to the face.
        const qint64 pid = fcid ? c_.db.value("SELECT MAX(pid) FROM pictures WHERE fcid = ?", {fcid}).toLongLong() : 0;
        if (pid > 0)
            return picture(pid);
        // A work without pictures of its own shows its singer's face (the fixture's blank
        // picture only when the singer is unknown too).
        const QString face = c_.db.value("SELECT face FROM users WHERE uid = ?", {requestId(r, "uid")}).toString();
        if (face.isEmpty())
            return std::nullopt;
        DevServer::Reply moved;
        moved.status = 302;
        moved.contentType = "text/plain";
        moved.headers.append({QStringLiteral("Location"), fromOrigin(r, face)});
        return moved;
    };
    on("content.album.fc_cover", cover);
    on("content.album.fc_cover_data", cover);
    // Where the album replies point; no API key names it.
    on("content.album.picture", [this](const DevServer::Request &r, qint64) {
        return picture(requestId(r, "pid"));
    });
}

// The size only tells the two addresses apart: the picture handler reads nothing but the pid.
QString AlbumArea::pictureUrl(const DevServer::Request &r, qint64 pid, const char *size) {
    return serverOrigin(r) + QStringLiteral("/api/content/album/picture?pid=%1&size=%2").arg(pid).arg(QLatin1String(size));
}

DevServer::Reply AlbumArea::album(const DevServer::Request &r, qint64 uid, qint64 fcid) {
    // With an fcid the uid plays no part. Without one, fcid = 0 keeps the covers a user uploaded
    // out of the album. The newest picture comes first.
    const auto rows = fcid ? c_.db.query("SELECT pid FROM pictures WHERE fcid = ? ORDER BY pid DESC", {fcid})
                           : c_.db.query("SELECT pid FROM pictures WHERE uid = ? AND fcid = 0 ORDER BY pid DESC", {uid});
    QJsonArray images, small;
    for (const auto &row : rows) {
        const qint64 pid = row[0].toLongLong();
        // One stored size: the small picture is the same bytes.
        images.append(QJsonObject{{"url", pictureUrl(r, pid, "b")}, {"pid", QString::number(pid)}});
        small.append(QJsonObject{{"url", pictureUrl(r, pid, "s")}, {"pid", QString::number(pid)}});
    }
    return okReply(QJsonObject{{"images", images}, {"simages", small}});
}

// An empty result means the picture is stored; a reply is the refusal, which the caller passes on
// unchanged.
std::optional<DevServer::Reply> AlbumArea::store(const DevServer::Request &r, const char *field, qint64 uid,
                                                 qint64 fcid) {
    const DevServer::FilePart *part = r.file(QLatin1String(field));
    if (!part || part->size <= 0)
        return apiError(116, QStringLiteral("缺少上传文件"));
    if (part->size > kMaxPictureBytes)
        return apiError(513, QStringLiteral("内容太多"));
    QFile in(part->savedPath);
    if (!in.open(QIODevice::ReadOnly))
        return apiError(116, QStringLiteral("缺少上传文件"));
    const QString type = pictureType(in.peek(16));
    if (type.isEmpty())
        return apiError(117, QStringLiteral("文件类型错误"));
    in.close();
    // Held from the count to the insert, so two uploads at once cannot both take the last free
    // place. addPicture locks again on the same thread, so the lock must allow that.
    auto lock = c_.db.lock();
    // The count does not look at fcid, so covers use up places as well.
    if (c_.db.value("SELECT COUNT(*) FROM pictures WHERE uid = ?", {uid}).toLongLong() >= kMaxPicturesPerAlbum)
        return apiError(513, QStringLiteral("内容太多"));
    if (!addPicture(uid, fcid, part->savedPath, type, part->size))
        return databaseError();
    return std::nullopt;
}

// Leaves a row and its file, or on failure neither. The type becomes the file's extension and must
// come from pictureType.
bool AlbumArea::addPicture(qint64 uid, qint64 fcid, const QString &source, const QString &type, qint64 size) {
    if (!QDir().mkpath(folder_))
        return false;
    auto lock = c_.db.lock();
    QString path;
    // The stored name is the picture's id: nothing of the request's file name reaches the disk.
    const bool done = c_.db.transaction([&] {
        // The row goes in first with an empty file name, because the name needs the id that the
        // insert gives out: pid 12 of type png becomes 12.png.
        if (!c_.db.run("INSERT INTO pictures(uid, fcid, file, type, size, added) VALUES(?, ?, '', ?, ?, ?)",
                       {uid, fcid, type, size, QDateTime::currentSecsSinceEpoch()}))
            return false;
        const qint64 pid = c_.db.lastInsertId();
        const QString name = QStringLiteral("%1.%2").arg(pid).arg(type);
        path = folder_ + u'/' + name;
        // A rolled-back insert can give its id out again, so a file left under this name is
        // cleared before the copy.
        QFile::remove(path);
        // The copy comes last, so a failed copy makes the transaction fail and no row stays
        // without its file.
        return c_.db.run("UPDATE pictures SET file = ? WHERE pid = ?", {name, pid}) && keepCopy(source, path);
    });
    // A rollback does not reach the disk, so a copy already made is removed here. The path is
    // still empty if the insert itself failed.
    if (!done && !path.isEmpty())
        QFile::remove(path);
    return done;
}

void AlbumArea::seedAlbum(qint64 uid, const QStringList &files) {
    if (files.isEmpty())
        return;
    auto lock = c_.db.lock();
    // Once per data folder: pictures the user deletes stay deleted over a restart.
    const QString key = QStringLiteral("album_seeded_%1").arg(uid);
    if (!c_.db.value("SELECT value FROM meta WHERE key = ?", {key}).isNull())
        return;
    // Marked first: a picture that cannot be added stops the seeding for good, so the ones added
    // before it are not added again at every start.
    c_.db.run("INSERT OR REPLACE INTO meta(key, value) VALUES(?, '1')", {key});
    // Added in list order, so the last file gets the highest pid and stands first in the album.
    for (const QString &file : files) {
        QFile in(file);
        const QString type = in.open(QIODevice::ReadOnly) ? pictureType(in.peek(16)) : QString();
        // A file that cannot be opened has an empty type too, so it ends here without a call to
        // addPicture.
        if (type.isEmpty() || !addPicture(uid, 0, file, type, in.size())) {
            std::fprintf(stderr, "devserver: album picture %s for %lld not added\n", qPrintable(file), uid);
            return;
        }
    }
}

DevServer::Reply AlbumArea::remove(const DevServer::Request &r, qint64 me) {
    QVariantList pids;
    if (!requestIdList(r, "pids", kMaxPicturesPerAlbum, &pids))
        return apiError(103, QStringLiteral("ID错误"));
    if (pids.isEmpty())
        return apiError(102, QStringLiteral("ID为空"));
    // Covers the owner check and the delete, so the rows cannot change between the two.
    auto lock = c_.db.lock();
    QStringList files;
    // All or nothing: a list naming a picture of someone else deletes none. Pictures that are
    // gone already are passed over, so a retried delete answers as the first did.
    for (const QVariant &pid : pids) {
        const auto rows = c_.db.query("SELECT uid, file FROM pictures WHERE pid = ?", {pid});
        if (rows.isEmpty())
            continue;
        if (rows.front()[0].toLongLong() != me)
            return apiError(506, QStringLiteral("没有权利进行此操作"));
        // The names have to be collected now, since they are gone with the rows.
        files << cellText(rows.front()[1]);
    }
    const bool done = c_.db.transaction([&] {
        // Pids without a row are in this list too; a DELETE that matches nothing is no error.
        for (const QVariant &pid : pids)
            if (!c_.db.run("DELETE FROM pictures WHERE pid = ?", {pid}))
                return false;
        return true;
    });
    if (!done)
        return databaseError();
    // Files go only after the rows are deleted for good. In the other order, a failed transaction
    // would leave rows that point to no file.
    for (const QString &f : files)
        QFile::remove(folder_ + u'/' + f);
    return okReply(QStringLiteral("ok"));
}

std::optional<DevServer::Reply> AlbumArea::picture(qint64 pid) {
    // An unknown pid and a row whose file cannot be sent end in the same 404 reply.
    const auto rows = c_.db.query("SELECT file, type FROM pictures WHERE pid = ?", {pid});
    // Sent from its file as the client reads it: a picture may be as large as an upload allows.
    if (!rows.isEmpty())
        if (auto sent = DevServer::fileReplyAt(folder_ + u'/' + cellText(rows.front()[0]), contentTypeOf(cellText(rows.front()[1]))))
            return sent;
    DevServer::Reply missing = apiError(404, QStringLiteral("not found"));
    // Set apart from the code given to apiError, so that the HTTP status itself says the picture
    // is not there.
    missing.status = 404;
    return missing;
}

}  // namespace sv::dev
