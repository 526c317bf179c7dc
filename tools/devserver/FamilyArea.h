#pragma once
// The families the families tab and the family search list: the rooms file's family rooms (a
// room with a "fid", its "family_name", "family_owner", "qqgroup" and "members"), so the
// signalling server knows every family room, and the families owners made here (kept by the
// room administration area). "content.family.my_family" answers the caller's family (as owner
// or member), whether he may make one ("allow": none yet and level 25 or more) and a page of
// the hot families, the fullest rooms first; "search_family" matches a family's id, its room's
// id or a name holding the "keywords". Lists page by "count" and "page". A family's members
// (of either kind) are the room administration area's, which keeps who joined. With a signalling
// server linked, the fullest are those with the most users in their rooms there.

#include "ApiArea.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sv::dev {

class RoomArea;

class FamilyArea : public ApiArea {
public:
    static constexpr int kCreateLevel = 25;

    FamilyArea(ApiContext &context, const RoomArea &rooms, const QString &fixturesDir);

    const char *schema() const override { return ""; }
    void install(const Register &on) override;

private:
    // Every family in the file's shape (a room with the family's fields), the fullest first.
    QJsonArray families() const;
    // A family as the replies send it.
    QJsonObject familyRecord(const DevServer::Request &r, const QJsonObject &family) const;
    static bool isMember(const QJsonObject &family, qint64 uid);
    QJsonObject page(const DevServer::Request &r, const QJsonArray &families) const;

    DevServer::Reply myFamily(const DevServer::Request &r, qint64 caller) const;
    DevServer::Reply searchFamily(const DevServer::Request &r) const;

    ApiContext &c_;
    const RoomArea &rooms_;
    QJsonObject pattern_;   // a fixture's family record, the shape every family fills in
};

}  // namespace sv::dev
