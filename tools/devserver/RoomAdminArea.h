#pragma once
// What owners change of their rooms and families, kept over restarts: "content.live.getrid"
// answers the caller's own room (the rooms file's when he has one there, else a new room with a
// new id, made at the first ask), "content.live.edit" stores every setting and the cover (kept
// like album pictures, served by "content.live.roomcover"); "content.live.myroom" answers the
// stored room. Families: "content.family.add_family" makes the family and its room,
// "get_family", "edit_family" and "del_family" read, change and dissolve the caller's own.
// An edit that changes nothing answers 622; only the owner may change a room or family.
// The allow-mic white lists ("content.live.whitelist", "addtowhitelist", "delfromwhitelist",
// "checkinwhitelist") are kept per room, in the order users were added. A family's applications
// ("add_apply", "apply_list") and members ("list_member") are kept; its owner accepts
// ("add_member"), refuses ("del_apply") and expels ("del_member"); "relation_family" tells the
// caller his tie to a family and "quit_family" lets a member leave it.
// Every room made or changed here is put to the room signalling server, so it can be joined
// with its password at once; a dissolved family's room is closed there, which tells its users.

#include "ApiArea.h"

#include <mutex>

#include <QHash>
#include <QJsonObject>

#include <functional>

namespace sv::dev {

class RoomArea;

class RoomAdminArea : public ApiArea {
public:
    static constexpr qint64 kMaxCoverBytes = 8ll * 1024 * 1024;
    static constexpr int kMaxNameLength = 20;
    // New rooms and families count from here, clear of the rooms file's ids.
    static constexpr qint64 kFirstRid = 60001;
    static constexpr qint64 kFirstFid = 7001;

    RoomAdminArea(ApiContext &context, const RoomArea &rooms, const QString &fixturesDir);
    const char *schema() const override;
    void install(const Register &on) override;

    // Puts every open stored room the signalling server does not know (`known`: its rooms; none
    // after a restart of that server), and dissolves there every closed one it may still hold (its
    // own rooms file brings them back at each start). True when it took every one. Ordered with
    // the rooms' edits and dissolutions: none of them is undone by an older record.
    bool announceMissing(const QHash<QString, qint64> &known);

private:
    // The caller's room id, made when he has none (`create`); 0 without one.
    qint64 ownRid(qint64 caller, bool create);
    void adoptFileFamily(qint64 fid, qint64 owner);
    // The stored room (the family) as a reply's record; empty when there is none. Its password
    // only when `viewer` is the owner or one of the family's members.
    QJsonObject roomRecord(const DevServer::Request &r, qint64 rid, qint64 viewer);
    // Whether `uid` is a member of family `fid` (its owner is not counted).
    bool isFamilyMember(qint64 fid, qint64 uid);
    // The owner of family `fid` (taken from the rooms file on first use), or null when there is
    // no such family or it was dissolved; under the database lock.
    QVariant liveFamilyOwner(qint64 fid);
    QJsonObject familyRecord(const DevServer::Request &r, qint64 fid, qint64 viewer);
    // Applies the request's settings to room `rid`: an error reply, or nothing when stored.
    // `changed` tells whether anything differed.
    std::optional<DevServer::Reply> applySettings(const DevServer::Request &r, qint64 rid, bool *changed);
    std::optional<DevServer::Reply> storeCover(const DevServer::Request &r, qint64 rid, bool *changed);
    // In one transaction: `before` (more writes), the settings and the cover of room `rid`.
    std::optional<DevServer::Reply> storeRoom(const DevServer::Request &r, qint64 rid, bool *changed,
                                              const std::function<bool()> &before = {});
    struct OwnedFamily {
        qint64 fid = 0, rid = 0;
        QString qqGroup;
    };
    // The family the request names (else the caller's own), when the caller owns it.
    std::optional<DevServer::Reply> ownedFamily(const DevServer::Request &r, qint64 caller, OwnedFamily *out);
    bool isFamilyDeputy(qint64 fid, qint64 uid) const;
    // A reply and the room it made or changed (0 when none).
    struct Changed {
        Changed(DevServer::Reply r, qint64 id = 0) : reply(std::move(r)), rid(id) {}
        DevServer::Reply reply;
        qint64 rid = 0;
    };
    // The reply, once `tell` told the signalling server of the changed room.
    std::optional<DevServer::Reply> announced(Changed change, void (RoomAdminArea::*tell)(qint64 rid));
    // Room `rid` as the signalling server keeps it; empty when closed or unknown.
    QJsonObject signalRecord(qint64 rid);
    void announce(qint64 rid);
    void dissolve(qint64 rid);
    // Held while a room's record is read and told to the signalling server.
    std::mutex announcing_;
    Changed edit(const DevServer::Request &r, qint64 caller);
    DevServer::Reply whiteList(const DevServer::Request &r);
    // Only the room's owner adds or removes; an added user must exist.
    DevServer::Reply changeWhiteList(const DevServer::Request &r, qint64 caller, bool add);
    Changed addFamily(const DevServer::Request &r, qint64 caller);
    Changed editFamily(const DevServer::Request &r, qint64 caller);
    Changed delFamily(const DevServer::Request &r, qint64 caller);
    std::optional<DevServer::Reply> cover(const DevServer::Request &r);
    // Family applications and members (pages counted from 0; the member list names the owner).
    DevServer::Reply addApply(const DevServer::Request &r, qint64 caller);
    // The caller's tie to family `fid`: "member" (its owner too), "apply" (waiting), "hasfamily"
    // (another family's), else "no" (and for nobody signed in).
    QString relation(qint64 fid, qint64 caller);
    // A member leaves; the owner cannot (he dissolves the family).
    DevServer::Reply quitFamily(const DevServer::Request &r, qint64 caller);
    DevServer::Reply familyList(const DevServer::Request &r, qint64 caller, bool members);
    enum class Decision { Accept, Refuse, Expel };
    // The owner accepts or refuses an application ("touid"), or expels a member.
    // The reply, and the family's room when its members changed.
    Changed decide(const DevServer::Request &r, qint64 caller, Decision decision);

    ApiContext &c_;
    const RoomArea &rooms_;
    QString fixturesDir_;
    QString folder_;
};

}  // namespace sv::dev
