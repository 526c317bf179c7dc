#pragma once
// The live rooms the lobby lists come from the rooms file the room signalling server reads
// (tools/sigserver/fixtures/rooms.json), so every room a list shows can be joined there. The
// room lists ("content.live.hotroom", "tuijian_room", "xxx", "searchroom", "followroom") and
// the single-room replies ("content.live.myroom", "getrid") keep their fixture's shape, with
// the fixture's first room as the pattern each room of the file fills in. Closed rooms
// ("banned") are not listed. The lists page by "count" and "page"; the room search matches a
// room's id, or its name or owner's name holding the "keywords".

#include "ApiArea.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sv::dev {

class RoomArea : public ApiArea {
public:
    RoomArea(ApiContext &context, const QString &fixturesDir, const QString &roomsFile);

    const char *schema() const override { return ""; }
    void install(const Register &on) override;

    // The rooms file the build names (the signalling server's own), or empty.
    static QString defaultRoomsFile();

    // The first room of the file `uid` owns, or empty.
    QJsonObject fileRoomOwnedBy(qint64 uid) const;
    // A room of the file's shape as a reply's room record, `pattern` (a fixture's record)
    // filled in.
    QJsonObject roomFrom(const QJsonObject &pattern, const QJsonObject &room) const;
    static QJsonObject withOrigin(QJsonObject room, const QString &origin);
    // The caller's own room (the first the rooms file gives him), or an empty answer.
    std::optional<DevServer::Reply> ownRoom(qint64 caller) const;

private:
    // The fixture reply of `key` with its rooms replaced by the file's; nothing without both.
    std::optional<DevServer::Reply> roomReply(const DevServer::Request &r, const QString &key) const;
    static bool matches(const QJsonObject &room, const QString &words);

    QString fixturesDir_;
    QJsonArray rooms_;
    QJsonObject users_;   // uid -> name, level, gender
};

}  // namespace sv::dev
