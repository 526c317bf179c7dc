/*
 * Lets users run their own rooms and families: settings, covers, whitelists, applications and
 * membership. A changing handler takes the database lock, checks what was sent and who owns the
 * room or family, writes, and returns its reply with the id of the room to tell about. The
 * signalling server hears of that room after the lock is released. Where both locks are needed,
 * announcing_ is taken before the database lock. Rooms and families of the rooms file are copied
 * into the tables when first needed, and the stored rows answer from then on.
 */
#include "RoomAdminArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "RoomArea.h"
#include "SignalLink.h"

#include <QDateTime>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace sv::dev {

using namespace api;

namespace {

// roomRecord and signalRecord read these columns by position: row[1] is the owner, row[2] the
// family, row[7] and row[8] the password switch and the password, row[13] the cover. A new column
// belongs at the end, or those indexes shift.
const char *const kRoomColumns = "rid, owner, fid, name, type, allowmic, allowvideo, needpwd, password, welcome, "
                                 "talk_freq, freegift_freq, level_restrict, cover";

// Gives an empty object when the file can't be opened or holds no "result" object. The file is
// read again on each call, so a changed fixture shows at once.
QJsonObject fixtureResult(const QString &fixturesDir, const char *file) {
    QFile f(fixturesDir + QStringLiteral("/api/content/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("result").toObject();
}

// An empty string passes, because the pattern takes zero or more digits. That is how a sent but
// empty "qqgroup" clears the stored one.
bool isDigits(const QString &s, int maxLength) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return s.size() <= maxLength && digits.match(s).hasMatch();
}

// A room password: what the forms' password fields take, digits and ".".
bool isRoomPassword(const QString &s) {
    // Inside the brackets the dot is a plain dot. An empty password passes here; whether one is
    // required depends on "needpwd", which applySettings checks.
    static const QRegularExpression allowed(QStringLiteral("^[0-9.]*$"));
    return s.size() <= 15 && allowed.match(s).hasMatch();
}

// A restriction value: a whole number from 0 on (the lists' values).
bool isRestriction(const QString &s) {
    // An empty or non-numeric text leaves `ok` false and is refused. Both ends count as valid: "0"
    // and "100000" pass, "-1" and "100001" don't.
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    return ok && n >= 0 && n <= 100000;
}

// At least one character is needed: Chinese characters from 4e00 to 9fa5, Latin letters, digits or
// an underscore. A space fails. The length is checked by addFamily.
bool isFamilyName(const QString &s) {
    static const QRegularExpression legal(QStringLiteral("^[\\x{4e00}-\\x{9fa5}A-Za-z0-9_]+$"));
    return legal.match(s).hasMatch();
}

}  // namespace

// Uploaded covers get a folder of their own under the data directory; from the fixtures folder
// this class just reads.
RoomAdminArea::RoomAdminArea(ApiContext &context, const RoomArea &rooms, const QString &fixturesDir)
    : c_(context), rooms_(rooms), fixturesDir_(fixturesDir), folder_(context.dataDir + QStringLiteral("/roomcovers")) {}

// A room with fid 0 is somebody's personal room, and a family's room carries the family's id.
// Dissolving sets `dissolved` and `closed` and keeps the rows, so new ids, counted from MAX, don't
// reuse old ones and a dissolved family isn't adopted again from the rooms file. `needpwd` is
// separate from `password` so that a password can be switched off without being lost. The paired
// primary keys keep a user at one row per list.
const char *RoomAdminArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS own_rooms("
           " rid INTEGER PRIMARY KEY, owner INTEGER NOT NULL, fid INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL,"
           " type TEXT NOT NULL DEFAULT 'user', allowmic INTEGER NOT NULL DEFAULT 1, allowvideo INTEGER NOT NULL DEFAULT 0,"
           " needpwd INTEGER NOT NULL DEFAULT 0, password TEXT NOT NULL DEFAULT '', welcome TEXT NOT NULL DEFAULT '',"
           " talk_freq TEXT NOT NULL DEFAULT '0', freegift_freq TEXT NOT NULL DEFAULT '0',"
           " level_restrict TEXT NOT NULL DEFAULT '0', cover TEXT NOT NULL DEFAULT '', closed INTEGER NOT NULL DEFAULT 0);"
           "CREATE INDEX IF NOT EXISTS own_rooms_owner ON own_rooms(owner, fid);"
           "CREATE TABLE IF NOT EXISTS families("
           " fid INTEGER PRIMARY KEY, owner INTEGER NOT NULL, rid INTEGER NOT NULL, family_name TEXT NOT NULL,"
           " qqgroup TEXT NOT NULL DEFAULT '', dissolved INTEGER NOT NULL DEFAULT 0);"
           "CREATE INDEX IF NOT EXISTS families_owner ON families(owner, dissolved);"
           "CREATE TABLE IF NOT EXISTS room_whitelist("
           " rid INTEGER NOT NULL, uid INTEGER NOT NULL, added INTEGER NOT NULL, PRIMARY KEY(rid, uid));"
           "CREATE TABLE IF NOT EXISTS family_members("
           " fid INTEGER NOT NULL, uid INTEGER NOT NULL, joined INTEGER NOT NULL, PRIMARY KEY(fid, uid));"
           "CREATE TABLE IF NOT EXISTS family_applies("
           " fid INTEGER NOT NULL, uid INTEGER NOT NULL, applied INTEGER NOT NULL, PRIMARY KEY(fid, uid));";
}

// The handlers wrapped in `announced` hold the database lock inside their own function. It is gone
// when they return, before `announced` starts telling.
void RoomAdminArea::install(const Register &on) {
    on("content.live.getrid", [this](const DevServer::Request &r, qint64 me) -> std::optional<DevServer::Reply> {
        qint64 rid = 0;
        DevServer::Reply reply;
        {
            // The inner block ends the lock before `announce`, which takes it again itself after
            // announcing_. The record is built while the lock is held, so it shows the room as
            // ownRid left it.
            auto lock = c_.db.lock();
            rid = ownRid(me, true);
            if (!rid)
                return databaseError();
            reply = okReply(roomRecord(r, rid, me));
        }
        // A room made at this ask can be joined at once.
        announce(rid);
        return reply;
    });
    on("content.live.myroom", [this](const DevServer::Request &r, qint64 me) -> std::optional<DevServer::Reply> {
        auto lock = c_.db.lock();
        const qint64 rid = ownRid(me, false);
        // Without a stored room the rooms file's answer stands (or the offer to create one).
        if (!rid)
            return rooms_.ownRoom(me);
        return okReply(QJsonObject{{"room", roomRecord(r, rid, me)}});
    });
    on("content.live.edit", [this](const DevServer::Request &r, qint64 me) { return announced(edit(r, me), &RoomAdminArea::announce); });
    on("content.live.roomcover", [this](const DevServer::Request &r, qint64) { return cover(r); });
    on("content.family.get_family", [this](const DevServer::Request &r, qint64 me) -> std::optional<DevServer::Reply> {
        auto lock = c_.db.lock();
        qint64 fid = requestId(r, "fid");
        // Must come before the lookup below. Without a "fid" it searches the rooms file for a
        // family the caller owns, and the SELECT then finds the row just stored.
        adoptFileFamily(fid, me);
        if (!fid)
            fid = c_.db.value("SELECT fid FROM families WHERE owner = ? AND dissolved = 0", {me}).toLongLong();
        const QJsonObject family = fid ? familyRecord(r, fid, me) : QJsonObject();
        if (family.isEmpty())
            return apiError(103, QStringLiteral("家族不存在"));
        return okReply(family);
    });
    on("content.live.whitelist", [this](const DevServer::Request &r, qint64) { return std::optional(whiteList(r)); });
    on("content.live.addtowhitelist", [this](const DevServer::Request &r, qint64 me) { return std::optional(changeWhiteList(r, me, true)); });
    on("content.live.delfromwhitelist", [this](const DevServer::Request &r, qint64 me) { return std::optional(changeWhiteList(r, me, false)); });
    on("content.live.checkinwhitelist", [this](const DevServer::Request &r, qint64) -> std::optional<DevServer::Reply> {
        auto lock = c_.db.lock();
        // A row that isn't there comes back as a null value, which is how absence is told
        // throughout this code.
        const bool listed = !c_.db.value("SELECT uid FROM room_whitelist WHERE rid = ? AND uid = ?",
                                         {requestId(r, "rid"), requestId(r, "uid")}).isNull();
        return okReply(listed ? QStringLiteral("1") : QStringLiteral("0"));
    });
    on("content.family.add_family", [this](const DevServer::Request &r, qint64 me) { return announced(addFamily(r, me), &RoomAdminArea::announce); });
    on("content.family.edit_family", [this](const DevServer::Request &r, qint64 me) { return announced(editFamily(r, me), &RoomAdminArea::announce); });
    // Paired with `dissolve` because `announce` would stay silent: signalRecord finds no open room
    // once delFamily has closed it.
    on("content.family.del_family", [this](const DevServer::Request &r, qint64 me) { return announced(delFamily(r, me), &RoomAdminArea::dissolve); });
    on("content.family.add_apply", [this](const DevServer::Request &r, qint64 me) { return std::optional(addApply(r, me)); });
    on("content.family.relation_family", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(okReply(QJsonObject{{"relation", relation(requestId(r, "fid"), me)}}));
    });
    on("content.family.quit_family", [this](const DevServer::Request &r, qint64 me) { return std::optional(quitFamily(r, me)); });
    on("content.family.apply_list", [this](const DevServer::Request &r, qint64 me) { return std::optional(familyList(r, me, false)); });
    on("content.family.list_member", [this](const DevServer::Request &r, qint64 me) { return std::optional(familyList(r, me, true)); });
    // The family's room is told again when its members change: the signalling server keeps places for them.
    on("content.family.add_member", [this](const DevServer::Request &r, qint64 me) { return announced(decide(r, me, Decision::Accept), &RoomAdminArea::announce); });
    on("content.family.del_apply", [this](const DevServer::Request &r, qint64 me) { return announced(decide(r, me, Decision::Refuse), &RoomAdminArea::announce); });
    on("content.family.del_member", [this](const DevServer::Request &r, qint64 me) { return announced(decide(r, me, Decision::Expel), &RoomAdminArea::announce); });
}

// The caller holds the database lock. Gives the id of the caller's open personal room, or 0 if he
// has none and `create` is false, or if storing one failed. The family room he may own is left out
// by "fid = 0".
qint64 RoomAdminArea::ownRid(qint64 caller, bool create) {
    const QVariant rid = c_.db.value("SELECT rid FROM own_rooms WHERE owner = ? AND fid = 0 AND closed = 0", {caller});
    if (!rid.isNull() || !create)
        return rid.toLongLong();
    // His room of the rooms file becomes his stored room, with its id and settings.
    const QJsonObject file = rooms_.fileRoomOwnedBy(caller);
    const QString password = file.value("password").toString();
    // A room of the rooms file keeps its id; without one this is 0 and an id is made below.
    qint64 newRid = file.value("rid").toString().toLongLong();
    // MAX over an empty table is null and reads as 0, so kFirstRid is the floor for new ids. Once
    // the highest stored id is at or above it, the next is that id plus one. Closed rooms count
    // too.
    if (!newRid)
        newRid = std::max(kFirstRid, c_.db.value("SELECT MAX(rid) FROM own_rooms").toLongLong() + 1);
    // The file's name wins, then the nickname with "的房间" behind it. Without a nickname, user 7
    // gets "房间7".
    const QString nickname = c_.userObject(caller).value("nickname").toString();
    const QString name = !file.isEmpty() ? file.value("name").toString()
                                         : (nickname.isEmpty() ? QStringLiteral("房间%1").arg(caller) : nickname + QStringLiteral("的房间"));
    // Columns left out take the schema's defaults, so the new row has fid 0 and is open. A missing
    // "allowmic" becomes 1 and a missing "allowvideo" 0; the password switch is on exactly when
    // the file gives a password.
    if (!c_.db.run("INSERT INTO own_rooms(rid, owner, name, type, allowmic, allowvideo, needpwd, password, welcome)"
                   " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {newRid, caller, name, file.value("type").toString(QStringLiteral("user")),
                    file.value("allowmic").toString(QStringLiteral("1")).toInt(), file.value("allowvideo").toString().toInt(),
                    password.isEmpty() ? 0 : 1, password, file.value("welcome").toString()}))
        return 0;
    return newRid;
}

// The caller holds the database lock. With a nonzero `fid` the `owner` argument is not looked at,
// so liveFamilyOwner can pass 0 for it; with `fid` 0 the owner picks the family.
void RoomAdminArea::adoptFileFamily(qint64 fid, qint64 owner) {
    // A family of the rooms file (by its id, or else the one the caller owns) becomes a stored
    // family the first time it is read for its settings or acted on: its owner edits it like a
    // family made here, and its file members stay members. One already stored, or dissolved,
    // is left as it is.
    if (fid ? !c_.db.value("SELECT fid FROM families WHERE fid = ?", {fid}).isNull()
            : !c_.db.value("SELECT fid FROM families WHERE owner = ? AND dissolved = 0", {owner}).isNull())
        return;
    QJsonObject file;
    for (const QJsonValue &v : rooms_.rooms()) {
        const QJsonObject room = v.toObject();
        // Ids in the rooms file are strings. A room without a family gives 0 here and is passed
        // over by the test below; the first matching room is taken.
        const qint64 roomFid = room.value("fid").toString().toLongLong();
        if (roomFid > 0 && (fid ? roomFid == fid : room.value("family_owner").toString().toLongLong() == owner)) {
            file = room;
            break;
        }
    }
    if (file.isEmpty())
        return;
    const qint64 familyId = file.value("fid").toString().toLongLong();
    // Looking by owner, the check at the top sees just his live families. If family 8 of the file
    // was stored and then dissolved, it is found again here by its id and stays dissolved.
    if (!fid && !c_.db.value("SELECT fid FROM families WHERE fid = ?", {familyId}).isNull())
        return;
    const qint64 familyOwner = file.value("family_owner").toString().toLongLong();
    const qint64 rid = file.value("rid").toString().toLongLong();
    const QString password = file.value("password").toString();
    // The room, its link to the family, the family and its members go in one transaction, so a
    // family isn't left without its room or half of its members.
    const bool done = c_.db.transaction([&] {
        // The room may be stored already, for instance by ownRid as the owner's personal room.
        // Then the INSERT is ignored and its edited settings stay, and the UPDATE alone ties it to
        // the family. From then on ownRid no longer counts it as his personal room.
        bool ok = c_.db.run("INSERT OR IGNORE INTO own_rooms(rid, owner, fid, name, type, allowmic, allowvideo, needpwd, password,"
                            " welcome, talk_freq, freegift_freq, level_restrict) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {rid, familyOwner, familyId, file.value("name").toString(), file.value("type").toString(QStringLiteral("user")),
                             file.value("allowmic").toString(QStringLiteral("1")).toInt(), file.value("allowvideo").toString().toInt(),
                             password.isEmpty() ? 0 : 1, password, file.value("welcome").toString(),
                             file.value("talk_freq").toString(QStringLiteral("0")), file.value("freegift_freq").toString(QStringLiteral("0")),
                             file.value("level_restrict").toString(QStringLiteral("0"))}) &&
                  c_.db.run("UPDATE own_rooms SET fid = ? WHERE rid = ?", {familyId, rid}) &&
                  c_.db.run("INSERT INTO families(fid, owner, rid, family_name, qqgroup) VALUES(?, ?, ?, ?, ?)",
                            {familyId, familyOwner, rid, file.value("family_name").toString(), file.value("qqgroup").toString()});
        // The owner stands in the families row and gets no member row. A joining time of 0 sorts
        // the file's members before those accepted later. After a failed insert `ok` keeps the
        // rest from running.
        for (const QJsonValue &uid : file.value("members").toArray()) {
            const qint64 member = uid.toString().toLongLong();
            if (ok && member > 0 && member != familyOwner)
                ok = c_.db.run("INSERT OR IGNORE INTO family_members(fid, uid, joined) VALUES(?, ?, 0)", {familyId, member});
        }
        return ok;
    });
    // The failure is just logged. Callers look the family up afterwards and answer as for one that
    // isn't stored.
    if (!done)
        std::fprintf(stderr, "devserver: family %lld not stored: %s\n", familyId, qPrintable(c_.db.lastError()));
}

bool RoomAdminArea::isFamilyMember(qint64 fid, qint64 uid) {
    return !c_.db.value("SELECT uid FROM family_members WHERE fid = ? AND uid = ?", {fid, uid}).isNull();
}

// Lays the stored row over the "live/getrid.json" fixture, then sets the fields that depend on the
// viewer and the cover. The caller holds the database lock. A closed or unknown room gives an
// empty object.
QJsonObject RoomAdminArea::roomRecord(const DevServer::Request &r, qint64 rid, qint64 viewer) {
    const QByteArray sql = QByteArray("SELECT ") + kRoomColumns + " FROM own_rooms WHERE rid = ? AND closed = 0";
    const auto rows = c_.db.query(sql.constData(), {rid});
    if (rows.isEmpty())
        return {};
    const auto &row = rows.front();
    const QJsonObject user = c_.userObject(row[1].toLongLong());
    QJsonObject owner{{"uid", cellText(row[1])}, {"name", user.value("nickname").toString()}};
    if (user.contains("level"))
        owner["level"] = user.value("level");
    const QJsonObject room{{"rid", cellText(row[0])},          {"name", cellText(row[3])},
                           {"type", cellText(row[4])},         {"allowmic", cellText(row[5])},
                           {"allowvideo", cellText(row[6])},   {"welcome", cellText(row[9])},
                           {"talk_freq", cellText(row[10])},   {"freegift_freq", cellText(row[11])},
                           {"level_restrict", cellText(row[12])}, {"owner", owner}};
    QJsonObject o = rooms_.roomFrom(fixtureResult(fixturesDir_, "live/getrid.json"), room);
    // The owner reads his own password back, also while it is switched off; so do the members of
    // the room's family. Nobody else reads it.
    const qint64 ownerUid = row[1].toLongLong();
    const qint64 fid = row[2].toLongLong();
    // A viewer id of 0 or below is no insider. For a personal room fid is 0, and the membership
    // query is skipped.
    const bool insider = viewer > 0 && (viewer == ownerUid || (fid && isFamilyMember(fid, viewer)));
    o["needpwd"] = cellText(row[7]);
    o["password"] = insider ? cellText(row[8]) : QString();
    o["creator"] = cellText(row[1]);
    // Comes before the cover's addresses, which are built with the server's origin already in
    // them.
    o = RoomArea::withOrigin(o, r);
    if (!cellText(row[13]).isEmpty()) {
        // `v` carries the stored file name, which changes with a new upload, so a client that
        // caches by address fetches the new picture. One picture serves for the three sizes.
        const QString url = serverOrigin(r) + QStringLiteral("/api/content/live/roomcover?rid=%1&v=%2").arg(rid).arg(cellText(row[13]));
        for (const char *key : {"img_path_s", "img_path_m", "img_path_o"})
            o[QLatin1String(key)] = url;
    }
    return o;
}

// The record of the family's room with the family's own fields added. A dissolved or unknown
// family gives an empty object, which the "get_family" handler turns into error 103.
QJsonObject RoomAdminArea::familyRecord(const DevServer::Request &r, qint64 fid, qint64 viewer) {
    const auto rows = c_.db.query("SELECT rid, owner, family_name, qqgroup FROM families WHERE fid = ? AND dissolved = 0", {fid});
    if (rows.isEmpty())
        return {};
    QJsonObject o = roomRecord(r, rows.front()[0].toLongLong(), viewer);
    o["fid"] = QString::number(fid);
    o["family_name"] = cellText(rows.front()[2]);
    o["family_owner"] = cellText(rows.front()[1]);
    o["qqgroup"] = cellText(rows.front()[3]);
    o["population"] = QStringLiteral("1");
    return o;
}

// Checks all sent values before the first write, so a bad one is refused with the row untouched.
// `*changed` is set to true on a real change and is not reset here, so the caller starts it at
// false.
std::optional<DevServer::Reply> RoomAdminArea::applySettings(const DevServer::Request &r, qint64 rid, bool *changed) {
    struct Setting {
        const char *param;
        const char *column;
        std::function<bool(const QString &)> valid;
    };
    // A null string means the parameter wasn't sent and the name stays. One sent empty, or as
    // blanks, is refused.
    const QString name = requestParam(r, "roomname");
    if (!name.isNull() && name.trimmed().isEmpty())
        return apiError(115, QStringLiteral("房间名字不能为空"));
    if (name.size() > kMaxNameLength)
        return apiError(115, QStringLiteral("房间名字不能大于20个文字"));
    // Pairs a request parameter with its column and its check. "roomname" accepts everything here
    // because its rules were applied above.
    const std::vector<Setting> settings = {
        {"roomname", "name", [](const QString &) { return true; }},
        {"type", "type", [](const QString &v) { return v == QLatin1String("show") || v == QLatin1String("user"); }},
        {"allowmic", "allowmic", [](const QString &v) { return v == "0" || v == "1" || v == "2"; }},
        {"allowvideo", "allowvideo", [](const QString &v) { return v == "0" || v == "1"; }},
        {"needpwd", "needpwd", [](const QString &v) { return v == "0" || v == "1"; }},
        {"password", "password", isRoomPassword},
        {"welcome", "welcome", [](const QString &v) { return v.size() <= 500; }},
        {"talk_freq", "talk_freq", isRestriction},
        {"freegift_freq", "freegift_freq", isRestriction},
        {"level_restrict", "level_restrict", isRestriction},
    };
    // Collected first and written later: a bad "level_restrict" at the end of the table must not
    // leave an earlier column changed.
    QList<std::pair<const char *, QString>> writes;
    for (const Setting &s : settings) {
        const QString v = requestParam(r, s.param);
        if (v.isNull())
            continue;
        if (!s.valid(v))
            return badParameters();
        writes.append({s.column, v});
    }
    // Switching the password on needs one to switch on. "needpwd=1" sent without "password" passes
    // if the room still stores "123", and is refused with 115 if it stores none.
    if (requestParam(r, "needpwd") == QLatin1String("1")) {
        const QString stored = c_.db.value("SELECT password FROM own_rooms WHERE rid = ?", {rid}).toString();
        if (requestParam(r, "password").isEmpty() && stored.isEmpty())
            return apiError(115, QStringLiteral("请输入房间密码"));
    }
    for (const auto &[column, value] : writes) {
        // Column names come from the fixed table above, never from the request.
        const QByteArray select = QByteArray("SELECT ") + column + " FROM own_rooms WHERE rid = ?";
        // Compared as text, so a stored number 1 equals a sent "1". Unchanged values are not
        // written and don't set `*changed`, which is what lets `edit` answer 622 when a form is
        // sent back as it was.
        if (cellText(c_.db.value(select.constData(), {rid})) == value)
            continue;
        const QByteArray update = QByteArray("UPDATE own_rooms SET ") + column + " = ? WHERE rid = ?";
        if (!c_.db.run(update.constData(), {value, rid}))
            return databaseError();
        *changed = true;
    }
    return std::nullopt;
}

// A request without a picture is no error: the cover stays as it is. Otherwise the new file is
// copied before the row names it, and the old file goes after the row has moved on. If the UPDATE
// fails, the new copy is removed again.
std::optional<DevServer::Reply> RoomAdminArea::storeCover(const DevServer::Request &r, qint64 rid, bool *changed) {
    const DevServer::FilePart *part = r.file(QStringLiteral("img_path"));
    if (!part)
        return std::nullopt;
    if (auto refused = refusedPicture(part, kMaxCoverBytes, folder_, false))
        return refused;
    // The stored name is the room's id and a version: nothing of the request names the file.
    const qint64 version = c_.db.value("SELECT COUNT(*) FROM own_rooms").toLongLong() + QDateTime::currentMSecsSinceEpoch();
    // With 3 stored rooms and the clock at 1000, room 12 gets "12-1003.jpg". A name that differs
    // from the old one keeps both files apart during the swap and renews the address in
    // roomRecord.
    const QString name = QStringLiteral("%1-%2.jpg").arg(rid).arg(version);
    const QString old = c_.db.value("SELECT cover FROM own_rooms WHERE rid = ?", {rid}).toString();
    if (!keepCopy(part->savedPath, folder_ + u'/' + name))
        return databaseError();
    if (!c_.db.run("UPDATE own_rooms SET cover = ? WHERE rid = ?", {name, rid})) {
        QFile::remove(folder_ + u'/' + name);
        return databaseError();
    }
    if (!old.isEmpty())
        QFile::remove(folder_ + u'/' + old);
    *changed = true;
    return std::nullopt;
}

// `tell` is `announce` or `dissolve`, picked where the handler is installed. A change whose rid is
// 0 tells nobody, and its reply is passed on all the same.
std::optional<DevServer::Reply> RoomAdminArea::announced(Changed change, void (RoomAdminArea::*tell)(qint64 rid)) {
    // Told after the database is let go: the signalling server may take its time to answer.
    if (change.rid)
        (this->*tell)(change.rid);
    return std::move(change.reply);
}

// The room as the signalling server is told it. Unlike roomRecord it depends on no viewer and
// carries the password whenever that is switched on. The caller holds the database lock; a closed
// or unknown room gives an empty object.
QJsonObject RoomAdminArea::signalRecord(qint64 rid) {
    const QByteArray sql = QByteArray("SELECT ") + kRoomColumns + " FROM own_rooms WHERE rid = ? AND closed = 0";
    const auto rows = c_.db.query(sql.constData(), {rid});
    if (rows.isEmpty())
        return {};
    const auto &row = rows.front();
    const QString owner = cellText(row[1]);
    QString ownerName = c_.userObject(row[1].toLongLong()).value("nickname").toString();
    // Somebody known just from the rooms file has no nickname in the database, so the file's name
    // stands in.
    if (ownerName.isEmpty())
        ownerName = rooms_.fileUser(owner).value("name").toString();
    const QJsonObject file = rooms_.fileRoom(QString::number(rid));
    QJsonObject record{{"rid", cellText(row[0])},
                       {"name", cellText(row[3])},
                       {"type", cellText(row[4])},
                       {"allowmic", cellText(row[5])},
                       {"allowvideo", cellText(row[6])},
                       // A password switched off lets everybody in, though the owner keeps it.
                       {"password", row[7].toInt() ? cellText(row[8]) : QString()},
                       {"welcome", cellText(row[9])},
                       {"talk_freq", cellText(row[10])},
                       {"freegift_freq", cellText(row[11])},
                       {"level_restrict", cellText(row[12])},
                       {"owner", QJsonObject{{"uid", owner}, {"name", ownerName}}}};
    // The table has no column for this, so it comes from the rooms file and is left out where the
    // file doesn't give it.
    if (file.contains("maxuser"))
        record["maxuser"] = file.value("maxuser");
    // Personal rooms have fid 0 and are told without the family fields.
    if (row[2].toLongLong()) {
        record["fid"] = cellText(row[2]);
        record["family_owner"] = owner;
        // Its family's members, whom the signalling server keeps places for.
        QJsonArray members;
        for (const auto &member : c_.db.query("SELECT uid FROM family_members WHERE fid = ? ORDER BY uid", {row[2]}))
            members.append(cellText(member[0]));
        record["members"] = members;
    }
    return record;
}

void RoomAdminArea::announce(qint64 rid) {
    // Read and told under one hold, so what the signalling server is told last is what was stored
    // last, whoever else tells it of the room meanwhile.
    std::lock_guard telling(announcing_);
    QJsonObject record;
    {
        // Held for the read alone, so other requests can use the database while the signalling
        // server answers. Code that needs both locks must keep this order, announcing_ first;
        // taken the other way round, two threads could wait for each other.
        auto lock = c_.db.lock();
        record = signalRecord(rid);
    }
    // An empty record means the room was closed after the change being told. There is nothing to
    // put then, and delFamily's own `dissolve` tells of the closing.
    if (!record.isEmpty())
        c_.signalLink.putRoom(record);
}

// Needs no record, since the room's id is enough. Waiting for announcing_ lets an `announce` that
// read the room while it was open finish first, so the dissolving is told after it.
void RoomAdminArea::dissolve(qint64 rid) {
    std::lock_guard telling(announcing_);
    c_.signalLink.dissolveRoom(QString::number(rid));
}

// Brings the signalling server in line with the tables. `known` has the ids of the rooms it holds
// as keys; the values are not used here. The result is true if no call failed, also when there was
// nothing to tell.
bool RoomAdminArea::announceMissing(const QHash<QString, qint64> &known) {
    // Held while the records are read and told: a room edited or dissolved meanwhile is told
    // after these, so an older record never undoes a newer change there.
    std::lock_guard telling(announcing_);
    QList<QJsonObject> missing;
    QList<qint64> closed;
    {
        auto lock = c_.db.lock();
        for (const auto &row : c_.db.query("SELECT rid, closed FROM own_rooms ORDER BY rid")) {
            const QString rid = cellText(row[0]);
            // A dissolved family's room the signalling server holds (from its own rooms file,
            // after a restart) is dissolved there again; an open one it lacks is put.
            if (row[1].toInt()) {
                // With rooms 5 and 6 closed and `known` holding 5, just 5 is dissolved. An empty
                // `known` rules nothing out, and then both are.
                if (known.isEmpty() || known.contains(rid))
                    closed.append(row[0].toLongLong());
            } else if (!known.contains(rid)) {
                missing.append(signalRecord(row[0].toLongLong()));
            }
        }
    }
    bool ok = true;
    // The call stands left of `&& ok`, so after one failure the remaining rooms are still told.
    // The other way round, the first false would skip them.
    for (const qint64 rid : closed)
        ok = c_.signalLink.dissolveRoom(QString::number(rid)) && ok;
    for (const QJsonObject &record : missing)
        ok = c_.signalLink.putRoom(record) && ok;
    return ok;
}

// An unknown room, a room without a cover and a cover whose file can't be sent get the same 404.
std::optional<DevServer::Reply> RoomAdminArea::cover(const DevServer::Request &r) {
    const QString name = cellText(c_.db.value("SELECT cover FROM own_rooms WHERE rid = ?", {requestId(r, "rid")}));
    if (!name.isEmpty())
        if (auto sent = DevServer::fileReplyAt(folder_ + u'/' + name, "image/jpeg"))
            return sent;
    DevServer::Reply missing = apiError(404, QStringLiteral("not found"));
    // The 404 above is the code in the body; this sets the HTTP status as well.
    missing.status = 404;
    return missing;
}

// Runs `before`, the settings and the cover in one transaction. `before` comes first because
// addFamily inserts there the row that applySettings then updates. An empty result means
// everything was stored.
std::optional<DevServer::Reply> RoomAdminArea::storeRoom(const DevServer::Request &r, qint64 rid, bool *changed,
                                                         const std::function<bool()> &before) {
    std::optional<DevServer::Reply> refused;
    const bool done = c_.db.transaction([&] {
        if (before && !before())
            return false;
        refused = applySettings(r, rid, changed);
        if (!refused)
            refused = storeCover(r, rid, changed);
        // A refusal has to end the transaction as failed, or the writes of `before` would stay. A
        // new family sent with a bad "type" is inserted first, then refused, and nothing of it is
        // kept.
        return !refused;
    });
    // Looked at before `done`, which is false after a refusal too. What is left below is a failure
    // of the database.
    if (refused)
        return refused;
    if (!done)
        return databaseError();
    return std::nullopt;
}

bool RoomAdminArea::isFamilyDeputy(qint64 fid, qint64 uid) const {
    // The deputies are those the rooms file names for the family's room.
    for (const QJsonValue &v : rooms_.rooms()) {
        const QJsonObject room = v.toObject();
        if (room.value("fid").toString().toLongLong() != fid)
            continue;
        // Goes through a variant so that an id counts whether the file writes it as a number or as
        // a string.
        for (const QJsonValue &a : room.value("admins").toArray())
            if (a.toVariant().toLongLong() == uid)
                return true;
    }
    return false;
}

// Finds the family the request is about, the one named by "fid" or else the caller's own, and
// checks that he owns it. The caller holds the database lock. `*out` is filled on success alone;
// the errors are 103 for no such family and 506 for somebody else's.
std::optional<DevServer::Reply> RoomAdminArea::ownedFamily(const DevServer::Request &r, qint64 caller, OwnedFamily *out) {
    qint64 fid = requestId(r, "fid");
    // Before both lookups, so a family that so far stood just in the rooms file is found by them.
    adoptFileFamily(fid, caller);
    if (!fid)
        fid = c_.db.value("SELECT fid FROM families WHERE owner = ? AND dissolved = 0", {caller}).toLongLong();
    const auto rows = c_.db.query("SELECT owner, rid, qqgroup FROM families WHERE fid = ? AND dissolved = 0", {fid});
    if (rows.isEmpty())
        return apiError(103, QStringLiteral("家族不存在"));
    if (rows.front()[0].toLongLong() != caller)
        return apiError(506, QStringLiteral("没有权利进行此操作"));
    *out = OwnedFamily{fid, rows.front()[1].toLongLong(), cellText(rows.front()[2])};
    return std::nullopt;
}

// Edits personal rooms. A family's room has a nonzero fid, isn't matched by the SELECT below and
// is edited through editFamily.
RoomAdminArea::Changed RoomAdminArea::edit(const DevServer::Request &r, qint64 caller) {
    const qint64 rid = requestId(r, "rid");
    if (!rid)
        return apiError(102, QStringLiteral("ID为空"));
    auto lock = c_.db.lock();
    ownRid(caller, true);   // a room of the rooms file becomes editable at its owner's first edit
    const QVariant owner = c_.db.value("SELECT owner FROM own_rooms WHERE rid = ? AND fid = 0 AND closed = 0", {rid});
    if (owner.isNull())
        return apiError(103, QStringLiteral("ID错误"));
    if (owner.toLongLong() != caller)
        return apiError(506, QStringLiteral("没有权利进行此操作"));
    bool changed = false;
    if (auto refused = storeRoom(r, rid, &changed))
        return *refused;
    // Nothing was written, so the caller gets 622 and the signalling server isn't told.
    if (!changed)
        return apiError(622, QStringLiteral("房间信息没有修改"));
    // Read back after the writes, so the reply shows the values as they are stored.
    return {okReply(roomRecord(r, rid, caller)), rid};
}

DevServer::Reply RoomAdminArea::whiteList(const DevServer::Request &r) {
    const qint64 rid = requestId(r, "rid");
    auto lock = c_.db.lock();
    // Counts the rows of the list. Users whose account can't be found are left out of the page
    // below, so a page may hold fewer than `count` while the total still includes them.
    const qint64 total = c_.db.value("SELECT COUNT(*) FROM room_whitelist WHERE rid = ?", {rid}).toLongLong();
    const int count = pageSize(r), page = pageNumber(r);
    // These pages count from 1: page 3 with 20 a page starts at offset 40. The uid as second sort
    // key keeps the order fixed among entries added at the same moment. The offset is computed in
    // 64 bits so that a high page number doesn't overflow.
    const auto rows = c_.db.query("SELECT uid FROM room_whitelist WHERE rid = ? ORDER BY added, uid LIMIT ? OFFSET ?",
                                  {rid, count, qint64(page - 1) * count});
    QJsonArray users;
    for (const auto &row : rows) {
        QJsonObject user = c_.userObject(row[0].toLongLong());
        if (user.isEmpty())
            continue;
        user["rid"] = QString::number(rid);
        users.append(user);
    }
    return okReply(pageObject(total, count, page, "users", users));
}

DevServer::Reply RoomAdminArea::changeWhiteList(const DevServer::Request &r, qint64 caller, bool add) {
    const qint64 rid = requestId(r, "rid"), uid = requestId(r, "uid");
    if (!rid || !uid)
        return apiError(102, QStringLiteral("ID为空"));
    auto lock = c_.db.lock();
    ownRid(caller, true);   // the owner's room exists from his first change on, as with an edit
    // Without the "fid = 0" that `edit` asks for, so a family's owner can change the list of the
    // family's room as well.
    const QVariant owner = c_.db.value("SELECT owner FROM own_rooms WHERE rid = ? AND closed = 0", {rid});
    if (owner.isNull())
        return apiError(103, QStringLiteral("ID错误"));
    if (owner.toLongLong() != caller)
        return apiError(506, QStringLiteral("没有权利进行此操作"));
    // Just for adding. An entry whose account is gone can still be removed.
    if (add && c_.userObject(uid).isEmpty())
        return apiError(103, QStringLiteral("ID错误"));
    // Somebody already on the list is said to be, so every screen showing the list can follow.
    if (add && !c_.db.value("SELECT uid FROM room_whitelist WHERE rid = ? AND uid = ?", {rid, uid}).isNull())
        return apiError(605, QStringLiteral("该用户已在列表中"));
    // Removing somebody who isn't on the list deletes no row, which SQL doesn't count as an error,
    // so the answer is "yes" as well.
    const bool done = add ? c_.db.run("INSERT OR IGNORE INTO room_whitelist(rid, uid, added) VALUES(?, ?, ?)",
                                      {rid, uid, QDateTime::currentMSecsSinceEpoch()})
                          : c_.db.run("DELETE FROM room_whitelist WHERE rid = ? AND uid = ?", {rid, uid});
    if (!done)
        return databaseError();
    return okReply(QStringLiteral("yes"));
}

// Checks the texts before taking the lock, then makes the family and its room together. The caller
// becomes the owner without a row in family_members.
RoomAdminArea::Changed RoomAdminArea::addFamily(const DevServer::Request &r, qint64 caller) {
    const QString familyName = requestParam(r, "family_name");
    const QString roomName = requestParam(r, "roomname");
    const QString qq = requestParam(r, "qqgroup");
    if (familyName.isEmpty())
        return apiError(115, QStringLiteral("家族名称不能为空"));
    if (!isFamilyName(familyName) || familyName.size() > kMaxNameLength)
        return apiError(115, QStringLiteral("家族名只能使用汉字，英文字母，数字和下划线"));
    if (roomName.trimmed().isEmpty())
        return apiError(115, QStringLiteral("房间名称不能为空"));
    if (!qq.isNull() && !isDigits(qq, 10))
        return badParameters();
    auto lock = c_.db.lock();
    // A dissolved family doesn't count, so its former owner can found a new one and its name is
    // free again. The tables have no constraint for either rule; it holds because check and insert
    // happen under one hold of the lock.
    if (!c_.db.value("SELECT fid FROM families WHERE owner = ? AND dissolved = 0", {caller}).isNull())
        return apiError(631, QStringLiteral("您已经创建了家族"));
    if (!c_.db.value("SELECT fid FROM families WHERE family_name = ? AND dissolved = 0", {familyName}).isNull())
        return apiError(632, QStringLiteral("家族名称已被使用"));
    // Dissolved families and closed rooms count in MAX, so the rows kept for them don't clash with
    // the new ids.
    const qint64 fid = std::max(kFirstFid, c_.db.value("SELECT MAX(fid) FROM families").toLongLong() + 1);
    const qint64 rid = std::max(kFirstRid, c_.db.value("SELECT MAX(rid) FROM own_rooms").toLongLong() + 1);
    bool changed = false;
    // The inserts give the room the schema's defaults; storeRoom then writes the other settings
    // and the cover that were sent onto that row. `changed` is needed for the call but not looked
    // at, since the new family is itself the change.
    const auto refused = storeRoom(r, rid, &changed, [&] {
        return c_.db.run("INSERT INTO own_rooms(rid, owner, fid, name) VALUES(?, ?, ?, ?)", {rid, caller, fid, roomName}) &&
               c_.db.run("INSERT INTO families(fid, owner, rid, family_name, qqgroup) VALUES(?, ?, ?, ?, ?)",
                         {fid, caller, rid, familyName, qq.isNull() ? QString() : qq});
    });
    if (refused)
        return *refused;
    return {okReply(familyRecord(r, fid, caller)), rid};
}

// Changes the group number and the room's settings in one transaction. Both report through the
// same `changed`, so either one is enough to avoid the 622 below.
RoomAdminArea::Changed RoomAdminArea::editFamily(const DevServer::Request &r, qint64 caller) {
    auto lock = c_.db.lock();
    OwnedFamily family;
    if (auto refused = ownedFamily(r, caller, &family))
        return *refused;
    const qint64 fid = family.fid;
    // Null means not sent and keeps the stored number; sent empty, it passes isDigits and clears
    // it.
    const QString qq = requestParam(r, "qqgroup");
    if (!qq.isNull() && !isDigits(qq, 10))
        return badParameters();
    bool changed = false;
    const auto refused = storeRoom(r, family.rid, &changed, [&] {
        // The family's name is given at its creation and never changes.
        if (qq.isNull() || qq == family.qqGroup)
            return true;
        changed = true;
        return c_.db.run("UPDATE families SET qqgroup = ? WHERE fid = ?", {qq, fid});
    });
    if (refused)
        return *refused;
    if (!changed)
        return apiError(622, QStringLiteral("家族信息没有修改"));
    return {okReply(familyRecord(r, fid, caller)), family.rid};
}

// Marks the family and its room and deletes nothing. The member and application rows stay, but the
// lookups for a live family no longer find their fid.
RoomAdminArea::Changed RoomAdminArea::delFamily(const DevServer::Request &r, qint64 caller) {
    auto lock = c_.db.lock();
    OwnedFamily family;
    if (auto refused = ownedFamily(r, caller, &family))
        return *refused;
    const bool done = c_.db.transaction([&] {
        // Both marks go together: the family's lookups go by `dissolved`, while signalRecord and
        // announceMissing go by the room's `closed`.
        return c_.db.run("UPDATE families SET dissolved = 1 WHERE fid = ?", {family.fid}) &&
               c_.db.run("UPDATE own_rooms SET closed = 1 WHERE rid = ?", {family.rid});
    });
    if (!done)
        return databaseError();
    return {okReply(QStringLiteral("ok")), family.rid};
}

// Null means there is no such live family. The caller holds the database lock. The test for 0
// matters: adoptFileFamily would otherwise search by owner 0, and that matches a family of the
// file that names no owner.
QVariant RoomAdminArea::liveFamilyOwner(qint64 fid) {
    if (fid)
        adoptFileFamily(fid, 0);
    return c_.db.value("SELECT owner FROM families WHERE fid = ? AND dissolved = 0", {fid});
}

DevServer::Reply RoomAdminArea::addApply(const DevServer::Request &r, qint64 caller) {
    const qint64 fid = requestId(r, "fid");
    auto lock = c_.db.lock();
    const QVariant owner = liveFamilyOwner(fid);
    if (owner.isNull())
        return apiError(103, QStringLiteral("家族不存在"));
    if (owner.toLongLong() == caller || isFamilyMember(fid, caller))
        return apiError(633, QStringLiteral("您已经是家族成员"));
    // A second application meets the primary key and is ignored. The first one keeps its time, and
    // with it its place in the owner's list, and the answer is "yes" again.
    if (!c_.db.run("INSERT OR IGNORE INTO family_applies(fid, uid, applied) VALUES(?, ?, ?)",
                   {fid, caller, QDateTime::currentMSecsSinceEpoch()}))
        return databaseError();
    return okReply(QStringLiteral("yes"));
}

// The first match decides: "member", then "apply", then "hasfamily", else "no". Somebody who
// belongs to one family and has applied to this one therefore reads "apply". Takes the database
// lock itself.
QString RoomAdminArea::relation(qint64 fid, qint64 caller) {
    auto lock = c_.db.lock();
    const QVariant owner = liveFamilyOwner(fid);
    if (caller <= 0 || owner.isNull())
        return QStringLiteral("no");
    if (owner.toLongLong() == caller || isFamilyMember(fid, caller))
        return QStringLiteral("member");
    if (!c_.db.value("SELECT uid FROM family_applies WHERE fid = ? AND uid = ?", {fid, caller}).isNull())
        return QStringLiteral("apply");
    // Another family, stored or still only in the rooms file.
    if (!c_.db.value("SELECT f.fid FROM families f LEFT JOIN family_members m ON m.fid = f.fid AND m.uid = ?"
                     " WHERE f.dissolved = 0 AND f.fid <> ? AND (f.owner = ? OR m.uid IS NOT NULL) LIMIT 1",
                     {caller, fid, caller}).isNull())
        return QStringLiteral("hasfamily");
    // A file family that has a row in the table, live or dissolved, is skipped, since the query
    // above has spoken for it. The member test compares strings, the form in which the file's uids
    // are read elsewhere too.
    for (const QJsonValue &v : rooms_.rooms()) {
        const QJsonObject room = v.toObject();
        const qint64 other = room.value("fid").toString().toLongLong();
        if (other <= 0 || other == fid || !c_.db.value("SELECT fid FROM families WHERE fid = ?", {other}).isNull())
            continue;
        if (room.value("family_owner").toString().toLongLong() == caller ||
            room.value("members").toArray().contains(QJsonValue(QString::number(caller))))
            return QStringLiteral("hasfamily");
    }
    return QStringLiteral("no");
}

DevServer::Reply RoomAdminArea::quitFamily(const DevServer::Request &r, qint64 caller) {
    const qint64 fid = requestId(r, "fid");
    auto lock = c_.db.lock();
    // Stores a family of the rooms file with its members first, so that a member named by the file
    // has a row to delete when he quits.
    const QVariant owner = liveFamilyOwner(fid);
    if (owner.isNull())
        return apiError(103, QStringLiteral("家族不存在"));
    // The owner's way out is dissolving the family.
    if (owner.toLongLong() == caller || !isFamilyMember(fid, caller))
        return apiError(635, QStringLiteral("您不是该家族的成员"));
    if (!c_.db.run("DELETE FROM family_members WHERE fid = ? AND uid = ?", {fid, caller}))
        return databaseError();
    return okReply(QStringLiteral("ok"));
}

// Lists a family's members or its applications. It reads the rooms file directly where no live
// family is stored and adopts nothing, so looking at a list changes no table.
DevServer::Reply RoomAdminArea::familyList(const DevServer::Request &r, qint64 caller, bool members) {
    qint64 fid = requestId(r, "fid");
    auto lock = c_.db.lock();
    const auto family = c_.db.query("SELECT owner, rid FROM families WHERE fid = ? AND dissolved = 0", {fid});
    // The rooms file's families (by id, or by their room's) list the members the file names.
    QJsonObject fileFamily;
    // Applications exist in the table alone, so the file is searched just for members.
    if (family.isEmpty() && members) {
        const QString rid = requestParam(r, "rid").trimmed();
        for (const QJsonValue &v : rooms_.rooms()) {
            const QJsonObject room = v.toObject();
            const QString roomFid = room.value("fid").toString();
            // A given "fid" decides by itself; the room's id counts when no "fid" was sent. There
            // is no break, so a later match replaces an earlier one.
            if (!roomFid.isEmpty() && ((fid && roomFid.toLongLong() == fid) || (!fid && !rid.isEmpty() && room.value("rid").toString() == rid)))
                fileFamily = room;
        }
        // The queries below go by this id, also when the family was found by its room. It is 0 if
        // nothing was found.
        fid = fileFamily.value("fid").toString().toLongLong();
    }
    // These lists count their pages from 0.
    const int count = pageSize(r);
    // A missing or non-numeric page reads as 0 and a negative one is raised to 0.
    const int page = std::clamp(requestParam(r, "page").toInt(), 0, 1000000);
    if (family.isEmpty() && fileFamily.isEmpty()) {
        if (!members)
            return apiError(103, QStringLiteral("家族不存在"));
        // Nobody is in a family that is not there.
        QJsonObject result{{"page", QString::number(page)}, {"total", "0"}, {"count", "0"}};
        // The list sits one level down, as "users" inside "users", in the same shape as the full
        // answer at the end.
        result["users"] = QJsonObject{{"total", "0"}, {"count", "0"}, {"users", QJsonArray()}};
        return okReply(result);
    }
    const qint64 owner = family.isEmpty() ? fileFamily.value("family_owner").toString().toLongLong() : family.front()[0].toLongLong();
    const QString ownerRoom = family.isEmpty() ? fileFamily.value("rid").toString() : cellText(family.front()[1]);
    // Applications are the owner's business; members are listed to anybody.
    if (!members && owner != caller)
        return apiError(506, QStringLiteral("没有权利进行此操作"));
    // Both names come from these fixed words, so building the SQL from them takes in nothing of
    // the request.
    const char *table = members ? "family_members" : "family_applies";
    const char *order = members ? "joined" : "applied";
    // The owner is the list's own record, not one of its rows.
    QList<qint64> uids;
    // For a stored family fileFamily is empty and this adds nothing. Otherwise the file's members
    // come first, in the file's order, and table rows not yet among them follow. With owner 5,
    // members 5 and 6 in the file and 6 and 9 in the table, the list is 6, 9.
    for (const QJsonValue &uid : fileFamily.value("members").toArray())
        if (uid.toString().toLongLong() != owner)
            uids << uid.toString().toLongLong();
    const QByteArray allSql = QByteArray("SELECT uid FROM ") + table + " WHERE fid = ? ORDER BY " + order + ", uid";
    for (const auto &row : c_.db.query(allSql.constData(), {fid}))
        if (!uids.contains(row[0].toLongLong()))
            uids << row[0].toLongLong();
    const qint64 total = uids.size();
    QJsonArray users;
    // Page 1 with 20 a page out of 25 takes the indexes 20 to 24. The 64-bit product keeps the
    // highest page from overflowing, and a page past the end gives an empty list.
    for (qint64 i = qint64(page) * count; i < total && i < qint64(page + 1) * count; ++i) {
        QJsonObject user = c_.userObject(uids.at(int(i)));
        if (user.isEmpty()) {
            // A member the rooms file knows by name only.
            const QJsonObject known = rooms_.fileUser(QString::number(uids.at(int(i))));
            user = QJsonObject{{"uid", QString::number(uids.at(int(i)))}, {"nickname", known.value("name").toString()},
                               {"level", known.value("level").toString()}, {"levelname", known.value("levelname").toString()}};
        }
        users.append(user);
    }
    // Rounds up: 41 users at 20 a page give (41 + 19) / 20 = 3 pages. An empty list still has one
    // page, so the index of the last page doesn't fall below 0.
    const int pageCount = int(std::max<qint64>(1, (total + count - 1) / count));
    // The neighbours stay within the list: on the last of 3 pages, index 2, "page_next" is 2
    // again, and on page 0 "page_previous" is 0. "count" is the number of users on this page,
    // "total" that of the whole list.
    const QJsonObject paging{{"page", QString::number(page)},
                             {"page_next", QString::number(std::min(page + 1, pageCount - 1))},
                             {"page_previous", QString::number(std::max(page - 1, 0))},
                             {"page_count", QString::number(pageCount)},
                             {"limit", QString::number(count)},
                             {"offset", QString::number(qint64(page) * count)},
                             {"total", QString::number(total)},
                             {"count", QString::number(users.size())}};
    // The paging stands twice, beside the list and again inside its "users" object.
    QJsonObject inner = paging;
    inner["users"] = users;
    QJsonObject result = paging;
    result["users"] = inner;
    if (members) {
        QJsonObject ownerRecord = c_.userObject(owner);
        // An owner without an account gets a short record with the rooms file's name.
        if (ownerRecord.isEmpty())
            ownerRecord = QJsonObject{{"uid", QString::number(owner)},
                                      {"nickname", rooms_.fileUser(QString::number(owner)).value("name").toString()}};
        ownerRecord["rid"] = ownerRoom;
        result["owner"] = ownerRecord;
    }
    return okReply(result);
}

// Accepts or refuses an application, or expels a member. The family's owner may do all three, a
// deputy may just expel.
RoomAdminArea::Changed RoomAdminArea::decide(const DevServer::Request &r, qint64 caller, Decision decision) {
    const qint64 uid = requestId(r, "touid");
    if (!uid)
        return apiError(102, QStringLiteral("ID为空"));
    auto lock = c_.db.lock();
    OwnedFamily family;
    // ownedFamily also refuses a deputy, so its refusal is held back until the exception is
    // checked, and goes out unchanged if that doesn't apply. A deputy has to send the "fid";
    // without it no owner is found below. A family of the rooms file has been adopted by then.
    if (auto refused = ownedFamily(r, caller, &family)) {
        // A deputy admin of the family may expel its ordinary members: not the owner, nor
        // another deputy.
        const qint64 asked = requestId(r, "fid");
        const QVariant owner = c_.db.value("SELECT owner FROM families WHERE fid = ? AND dissolved = 0", {asked});
        if (decision != Decision::Expel || owner.isNull() || !isFamilyDeputy(asked, caller) || isFamilyDeputy(asked, uid) ||
            owner.toLongLong() == uid)
            return *refused;
        // Just the id is filled in on this path; the room's id is read from the table at the end.
        family.fid = asked;
    }
    const qint64 fid = family.fid;
    bool done = false;
    switch (decision) {
    case Decision::Accept:
        if (c_.db.value("SELECT uid FROM family_applies WHERE fid = ? AND uid = ?", {fid, uid}).isNull())
            return apiError(634, QStringLiteral("申请不存在"));
        // One transaction, so an applicant can't lose his application without becoming a member.
        done = c_.db.transaction([&] {
            return c_.db.run("DELETE FROM family_applies WHERE fid = ? AND uid = ?", {fid, uid}) &&
                   c_.db.run("INSERT OR IGNORE INTO family_members(fid, uid, joined) VALUES(?, ?, ?)",
                             {fid, uid, QDateTime::currentMSecsSinceEpoch()});
        });
        break;
    case Decision::Refuse:
        if (c_.db.value("SELECT uid FROM family_applies WHERE fid = ? AND uid = ?", {fid, uid}).isNull())
            return apiError(634, QStringLiteral("申请不存在"));
        done = c_.db.run("DELETE FROM family_applies WHERE fid = ? AND uid = ?", {fid, uid});
        break;
    case Decision::Expel:
        // The owner has no row in family_members, so trying to expel him ends here with 635.
        if (!isFamilyMember(fid, uid))
            return apiError(635, QStringLiteral("该用户不是家族成员"));
        done = c_.db.run("DELETE FROM family_members WHERE fid = ? AND uid = ?", {fid, uid});
        break;
    }
    if (!done)
        return databaseError();
    // A refusal leaves the members as they were, so no room id goes back and the signalling server
    // isn't told.
    if (decision == Decision::Refuse)
        return okReply(QStringLiteral("yes"));
    // Read by fid and not taken from `family`, whose rid isn't set when a deputy asks.
    return {okReply(QStringLiteral("yes")), c_.db.value("SELECT rid FROM families WHERE fid = ?", {fid}).toLongLong()};
}

}  // namespace sv::dev

