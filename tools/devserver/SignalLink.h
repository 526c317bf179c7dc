#pragma once
// The API server's line to the room signalling server: one command line out, its one answer line
// back, on a connection of its own each time ("cmd=NAME&key=value...&livesig=S", values
// percent-encoded). Every command carries the link's signature (the signalling server's
// --apisig), which the apps are never given, so the signalling server takes room changes, names
// and gifts only from the API server. Until configure() the link is off and
// every ask answers nothing at once, so a server without a signalling server still answers.
//
// Thread-safe: configure() may run while requests ask.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <mutex>
#include <optional>

namespace sv::dev {

class SignalLink {
public:
    using Args = QList<QPair<QString, QString>>;

    void configure(const QString &host, int port, const QString &livesig);
    bool isConfigured() const;
    QString host() const;
    int port() const;
    QString livesig() const;

    // The answer to `cmd` with `args` (the signature added); empty when off, unreachable (3 s at
    // most), or the answer is no JSON object.
    QJsonObject ask(const QString &cmd, const Args &args = {}) const;

    // Makes or updates a room there (`record`: rid, name, type, password, owner {uid, name}, ...).
    bool putRoom(const QJsonObject &record) const;
    // Closes a room: the users in it are told their family was dissolved.
    bool dissolveRoom(const QString &rid) const;
    // Tells who a user is: `account` as the API sends it (uid, nickname, level, levelname,
    // gender); the signalling server then names him so in every room.
    bool putUser(const QJsonObject &account) const;
    // Tells the library's songs (bzid -> {name, singer, bztime}), a few lines of them at a time.
    bool putSongs(const QHash<QString, QJsonObject> &songs) const;
    // A gift bought in room `rid`: every user in it hears of it.
    struct RoomGift {
        QString rid, uid, touid, gid, count, text, experience;
    };
    bool announceGift(const RoomGift &gift) const;
    // The match turns it scored since the last ask, each {rid, uid, name, gender, level, bzid,
    // songname, score, giftcount, giftvalue}; they are this server's from then on. Empty when
    // off or unreachable.
    QJsonArray takeFinishedTurns() const;
    // How many users are in each room it knows (rooms without users count 0); nothing when off or
    // unreachable.
    std::optional<QHash<QString, qint64>> memberCounts() const;

private:
    mutable std::mutex mutex_;
    QString host_, livesig_;
    int port_ = 0;
};

}  // namespace sv::dev
