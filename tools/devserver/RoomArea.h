#pragma once
// The live rooms the lobby lists come from the rooms file the room signalling server reads
// (tools/sigserver/fixtures/rooms.json), so every room a list shows can be joined there. The
// room lists ("content.live.hotroom", "tuijian_room", "xxx", "searchroom", "followroom") and
// the single-room replies ("content.live.myroom", "getrid") keep their fixture's shape, with
// the fixture's first room as the pattern each room of the file fills in; a room's "cover" and
// "owner_face" (pictures below "/static/") are its own cover and its owner's face. Closed rooms
// ("banned") are not listed. The lists page by "count" and "page", each device through the order
// its first page had (see pageOrder): the hot rooms by their "audience" (most first), the
// followed rooms are those whose owner the caller follows, the room search matches a room's id,
// or its name or owner's name holding the "keywords".
// "content.user.info" of any account (the caller's or the one asked for) carries that owner's room
// ("room"), which the lobby and his zone open.
// The rooms owners made or changed here (kept by the room administration area) are listed with
// the file's, in their stored form. With a signalling server linked, a room's audience is the
// number of users in it there, not the file's figure.
// "content.live.followplay" lists the people the caller follows who are live: with a signalling
// server, each followed user who is in one of its rooms now, with that room; without one, the
// followed owners with their rooms. Each carries his room ("room") and its audience ("usercount")
// as the room lists do.

#include "ApiArea.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace sv::dev {

class RoomArea : public ApiArea {
public:
    RoomArea(ApiContext &context, const QString &fixturesDir, const QString &roomsFile);

    const char *schema() const override { return ""; }
    void install(const Register &on) override;
    void afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) override;

    // The rooms file $SV_DEVSERVER_ROOMS names, else the one the build names (the signalling
    // server's own), or empty.
    static QString defaultRoomsFile();

    // The first room of the file `uid` owns, or empty.
    QJsonObject fileRoomOwnedBy(qint64 uid) const;
    // The file's room `rid`, or empty.
    QJsonObject fileRoom(const QString &rid) const;
    // Called with the signalling server's rooms each time they were counted, so the rooms it
    // lacks can be put there.
    void setSignalSync(std::function<void(const QHash<QString, qint64> &)> sync) { sync_ = std::move(sync); }
    // The users in each room by the signalling server; nothing without one (the file's figures
    // stand then).
    std::optional<QHash<QString, qint64>> liveAudience() const;
    // A room of the file's shape as a reply's room record, `pattern` (a fixture's record)
    // filled in.
    QJsonObject roomFrom(const QJsonObject &pattern, const QJsonObject &room) const;
    // The fixture's picture addresses (covers, the owner's face) as the answering server's.
    static QJsonObject withOrigin(QJsonObject room, const DevServer::Request &r);
    // The caller's own room (the first the rooms file gives him), or an empty answer.
    std::optional<DevServer::Reply> ownRoom(qint64 caller) const;
    // The open rooms of the file, in its order.
    const QJsonArray &rooms() const { return rooms_; }
    // A user of the file's list (name, level, gender), empty when it names none.
    QJsonObject fileUser(const QString &uid) const { return users_.value(uid).toObject(); }

private:
    // The fixture reply of `key` with its rooms replaced by the file's; nothing without both.
    std::optional<DevServer::Reply> roomReply(const DevServer::Request &r, const QString &key, qint64 caller) const;
    // A room of the file with what the lists sort and search by, read once.
    struct Entry {
        QJsonObject room;
        QString rid, ownerUid;
        QString text;   // name and owner's name, lowered
        qint64 audience = 0;
    };
    static bool matches(const Entry &room, const QString &loweredWords);
    static Entry entryOf(const QJsonObject &room);
    // The file's open rooms with the stored rooms in place of theirs and after them; the stored
    // closed rooms left out.
    std::vector<Entry> allRooms() const;
    // The rooms `key` lists for `caller`, in the list's order.
    std::vector<Entry> listed(const DevServer::Request &r, const QString &key, qint64 caller) const;
    // The rooms of `found` (a list as it stands now) in the order the caller's device took
    // with its first page of this list, so a room moving up or down the hot order between two
    // pages is neither skipped nor shown twice. A first page takes the order afresh; a later
    // page keeps it, with the rooms listed since then after the rest and a room gone since then
    // (null) left out where it stood.
    std::vector<const Entry *> pageOrder(const DevServer::Request &r, const QString &key, qint64 caller,
                                         const std::vector<Entry> &found) const;
    // allRooms() with the signalling server's audiences when it answers (`live` says whether it did).
    std::vector<Entry> roomsWithAudience(bool *live = nullptr) const;
    // The uids the caller follows.
    QSet<QString> followedBy(qint64 caller) const;
    // The "content.live.followplay" reply: the followed people who are live, each with his room.
    std::optional<DevServer::Reply> followPlay(const DevServer::Request &r, qint64 caller) const;

    ApiContext &c_;
    QString fixturesDir_;
    QHash<QString, QJsonObject> fixtures_;   // key -> its fixture reply
    std::vector<Entry> entries_;
    QJsonArray rooms_;
    QJsonObject users_;   // uid -> name, level, gender
    std::function<void(const QHash<QString, qint64> &)> sync_;
    mutable std::mutex ordersMutex_;
    mutable QHash<QString, QStringList> orders_;   // pageOrder()'s orders by list
};

}  // namespace sv::dev
