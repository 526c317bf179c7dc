#pragma once
// Photo albums: each account's pictures and the cover pictures of works. Pictures arrive as a
// file part ("file" of "content.album.user_addimage", "upfile" of "content.album.fc_addcover"),
// must be PNG, JPEG, GIF or WebP within a size cap, and are kept under <data>/album by names the
// server makes. "content.album.user_album" lists an album ("uid", "0" for the caller; "fcid"
// for a work's covers) with addresses this server serves the bytes at;
// "content.album.user_delimage(s)" deletes the caller's own pictures ("pids");
// "content.album.fc_cover" and "fc_cover_data" serve a work's newest cover (works without one
// keep the fixture's picture).

#include "ApiArea.h"

#include <QStringList>

namespace sv::dev {

class AlbumArea : public ApiArea {
public:
    static constexpr qint64 kMaxPictureBytes = 8ll * 1024 * 1024;
    static constexpr int kMaxPicturesPerAlbum = 1000;

    explicit AlbumArea(ApiContext &context);

    const char *schema() const override;
    void install(const Register &on) override;

    // The address this server serves picture `pid` at, "b" (big) or "s" (small) as the album
    // replies name them; the profile names the newest picture's small one as "album_img".
    static QString pictureUrl(const DevServer::Request &r, qint64 pid, const char *size);
    // Gives `uid` these picture files as his album, once per data folder (a user who deleted
    // them does not get them back at the next start).
    void seedAlbum(qint64 uid, const QStringList &files);

private:
    // The album reply ({"images": [...], "simages": [...]}) of a user or (fcid > 0) of a work.
    DevServer::Reply album(const DevServer::Request &r, qint64 uid, qint64 fcid);
    // Stores the picture of file part `field` for `uid` (and work `fcid`); an error reply or nothing.
    std::optional<DevServer::Reply> store(const DevServer::Request &r, const char *field, qint64 uid, qint64 fcid);
    DevServer::Reply remove(const DevServer::Request &r, qint64 me);
    std::optional<DevServer::Reply> picture(qint64 pid);
    // Stores a copy of `source` as a picture of `uid` (and work `fcid`).
    bool addPicture(qint64 uid, qint64 fcid, const QString &source, const QString &type, qint64 size);

    ApiContext &c_;
    QString folder_;
};

}  // namespace sv::dev
