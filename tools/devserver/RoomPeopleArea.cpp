/*
 * Turns the users of the rooms file into database accounts at install, and registers no calls of
 * its own. An entry with a usable uid and a free user name is inserted or topped up, then its
 * album is seeded. Face and photos are both worked out from the uid by remainder, so nothing about
 * the choice has to be stored.
 */
#include "RoomPeopleArea.h"

#include "AlbumArea.h"
#include "DevDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

namespace sv::dev {

QString RoomPeopleArea::faceOf(qint64 uid) {
    constexpr qint64 kDrawnFaces = 12;
    // The remainder plus one stays within 1 to 12: uid 25 gets 2.jpg, uid 12 gets 1.jpg. Uids
    // below zero count as 0, as a negative remainder would give a number outside that range.
    return QStringLiteral("http://127.0.0.1:8642/static/faces/%1.jpg").arg((uid > 0 ? uid : 0) % kDrawnFaces + 1);
}

void RoomPeopleArea::install(const Register &) {
    QFile file(roomsFile_);
    if (roomsFile_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // Malformed JSON or a missing "users" gives an empty object, so the loop makes nobody.
    const QJsonObject people = QJsonDocument::fromJson(file.readAll()).object().value("users").toObject();
    auto lock = c_.db.lock();
    for (auto it = people.begin(); it != people.end(); ++it) {
        bool numeric = false;
        const qint64 uid = it.key().toLongLong(&numeric);
        if (!numeric || uid <= 0)
            continue;
        const QJsonObject p = it.value().toObject();
        const QString username = QStringLiteral("user%1").arg(uid);
        // A name somebody else already signs in with is left alone.
        if (!c_.db.value("SELECT uid FROM users WHERE username = ? AND uid <> ?", {username, uid}).isNull())
            continue;
        // A missing or non-numeric gender or level parses as 0 and is raised to 1.
        if (!c_.db.run("INSERT INTO users(uid, username, nickname, gender, level, levelname, face) VALUES(?, ?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT(uid) DO UPDATE SET username = COALESCE(users.username, excluded.username),"
                       " face = COALESCE(NULLIF(users.face, ''), excluded.face)",
                       {uid, username, p.value("name").toString(), std::max<qlonglong>(1, p.value("gender").toString().toLongLong()),
                        std::max<qlonglong>(1, p.value("level").toString().toLongLong()), p.value("levelname").toString(),
                        faceOf(uid)}))
            std::fprintf(stderr, "devserver: room person %lld not made: %s\n", uid, qPrintable(c_.db.lastError()));
        else
            album_.seedAlbum(uid, photosFor(uid));
    }
}

QStringList RoomPeopleArea::photosFor(qint64 uid) const {
    if (photosDir_.isEmpty())
        return {};
    QStringList all = QDir(photosDir_).entryList({QStringLiteral("photo*.jpg")}, QDir::Files, QDir::Name);
    QStringList picked;
    // With five photos, uid 7 takes indexes 2, 4 and 1 in name order. An empty folder never enters
    // the loop, so the remainder by zero is not reached.
    for (int k = 0; k < std::min<qsizetype>(3, all.size()); ++k)
        picked << photosDir_ + u'/' + all[int((uid + k * 2) % all.size())];
    return picked;
}

}  // namespace sv::dev
