/*
 * Answers the family tab and the family search from one merged list. Both handlers call
 * families(), which joins the family rooms of the rooms file with the families in the database,
 * gives them one JSON shape and sorts them by audience. page() then cuts out the part asked for,
 * and familyRecord() turns each entry shown into its reply form, based on the fixture record read
 * at construction. Nothing is cached between requests, so each answer reflects the store and the
 * live audience of that moment.
 */
#include "FamilyArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "RoomArea.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace sv::dev {

using namespace api;

namespace {

// The count is kept as text in the records; a missing or non-numeric one counts as 0, which sorts
// that family last.
qint64 audience(const QJsonValue &family) { return family.toObject().value("audience").toString().toLongLong(); }

}  // namespace

FamilyArea::FamilyArea(ApiContext &context, const RoomArea &rooms, const QString &fixturesDir) : c_(context), rooms_(rooms) {
    QFile f(fixturesDir + QStringLiteral("/api/content/family/search_family.json"));
    // A missing file, one of 4 MB or more, or one of another shape leaves pattern_ an empty object
    // instead of failing.
    if (f.size() < 4 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
        pattern_ = QJsonDocument::fromJson(f.readAll()).object().value("result").toObject().value("family").toArray().at(0).toObject();
}

QJsonArray FamilyArea::families() const {
    QList<QJsonValue> all;
    // The families made here, with their rooms.
    {
        // Held until the end of this block, so the stored ids, the families and their members are
        // read under one lock; it is released before the live audience is asked for.
        auto lock = c_.db.lock();
        // A family of the rooms file its owner has taken over is listed from the store (or, once
        // dissolved, not at all).
        QSet<QString> stored;
        for (const auto &row : c_.db.query("SELECT fid FROM families"))
            stored.insert(cellText(row[0]));
        for (const QJsonValue &room : rooms_.rooms()) {
            const QString fid = room.toObject().value("fid").toString();
            if (!fid.isEmpty() && !stored.contains(fid))
                all.append(room);
        }
        // Ordered by fid so that stored families with equal audiences keep a fixed order through
        // the stable sort below.
        const auto rows = c_.db.query(
            "SELECT f.fid, f.owner, f.rid, f.family_name, f.qqgroup, r.name, r.type, r.allowmic, r.allowvideo, r.needpwd"
            " FROM families f JOIN own_rooms r ON r.rid = f.rid WHERE f.dissolved = 0 AND r.closed = 0 ORDER BY f.fid");
        for (const auto &row : rows) {
            const QString owner = cellText(row[1]);
            const QJsonObject user = c_.userObject(row[1].toLongLong());
            // The owner comes first and the joined members follow, so an owner with two rows in
            // family_members gives three entries, which familyRecord() reports as the population.
            QJsonArray members{owner};
            for (const auto &member : c_.db.query("SELECT uid FROM family_members WHERE fid = ? ORDER BY joined, uid", {row[0]}))
                members.append(cellText(member[0]));
            all.append(QJsonObject{
                {"rid", cellText(row[2])},
                {"name", cellText(row[5])},
                {"type", cellText(row[6])},
                {"allowmic", cellText(row[7])},
                {"allowvideo", cellText(row[8])},
                // Only whether there is one: the record never carries the password itself.
                {"password", row[9].toInt() ? QStringLiteral("*") : QString()},
                {"fid", cellText(row[0])},
                {"family_name", cellText(row[3])},
                {"family_owner", owner},
                {"qqgroup", cellText(row[4])},
                {"members", members},
                {"owner", QJsonObject{{"uid", owner},
                                      {"name", user.value("nickname").toString()},
                                      {"level", user.value("level").toVariant().toString()},
                                      {"levelname", user.value("levelname").toString()}}}});
        }
    }
    // How full a family's room is now, when the signalling server can tell.
    if (const auto live = rooms_.liveAudience())
        for (QJsonValue &family : all) {
            QJsonObject o = family.toObject();
            // Once live counts are there they replace any audience from the rooms file, and a room
            // they don't name gets 0, so old and live figures are never mixed in one sort.
            o["audience"] = QString::number(live->value(o.value("rid").toString(), 0));
            family = o;
        }
    // Stable, so ties keep the order of the list: the file's families before the stored ones.
    // Pages cut from separate requests therefore agree as long as the data does.
    std::stable_sort(all.begin(), all.end(), [](const QJsonValue &a, const QJsonValue &b) { return audience(a) > audience(b); });
    QJsonArray out;
    for (const QJsonValue &family : all)
        out.append(family);
    return out;
}

QJsonObject FamilyArea::familyRecord(const DevServer::Request &r, const QJsonObject &family) const {
    QJsonObject o = RoomArea::withOrigin(rooms_.roomFrom(pattern_, family), r);
    // Copied after the room fields are filled in, so the family's own values win over the
    // pattern's; a field the family lacks becomes an empty string.
    for (const char *key : {"fid", "family_name", "family_owner", "qqgroup"})
        o[QLatin1String(key)] = family.value(QLatin1String(key)).toString();
    // Never below 1, so a family whose record has no members list still counts one person.
    o["population"] = QString::number(std::max<qsizetype>(1, family.value("members").toArray().size()));
    return o;
}

// Ids are compared as decimal text, the form the records hold them in. The owner is checked
// separately because a members list need not name him.
bool FamilyArea::isMember(const QJsonObject &family, qint64 uid) {
    const QString id = QString::number(uid);
    if (family.value("family_owner").toString() == id)
        return true;
    for (const QJsonValue &member : family.value("members").toArray())
        if (member.toString() == id)
            return true;
    return false;
}

QJsonObject FamilyArea::page(const DevServer::Request &r, const QJsonArray &families) const {
    const int count = pageSize(r), page = pageNumber(r);
    QJsonArray shown;
    // Widened before the multiplication so that a large page number cannot overflow int. With 45
    // families and 20 a page, page 3 starts at 40 and shows five; page 4 starts past the end and
    // is empty.
    const qint64 first = qint64(page - 1) * count;
    for (qint64 i = first; i < families.size() && i < first + count; ++i)
        shown.append(familyRecord(r, families.at(i).toObject()));
    QJsonObject o = pageObject(families.size(), count, page, "family", shown);
    // Set after pageObject() so that "count" tells how many records this page holds, not the size
    // asked for: "5" on the short last page above.
    o["count"] = QString::number(shown.size());
    return o;
}

DevServer::Reply FamilyArea::myFamily(const DevServer::Request &r, qint64 caller) const {
    const QJsonArray all = families();
    QJsonObject mine{{"title", QStringLiteral("我的家族")}, {"msg", QString()}};
    // The list is sorted by audience, so a caller who belongs to several families is shown the
    // fullest of them.
    for (const QJsonValue &family : all)
        if (isMember(family.toObject(), caller)) {
            mine["family"] = familyRecord(r, family.toObject());
            break;
        }
    const qint64 level = c_.userObject(caller).value("level").toVariant().toLongLong();
    // Both conditions must hold: level 25 without a family gives "1", while level 24, or level 30
    // with a family, gives "0".
    mine["allow"] = !mine.contains("family") && level >= kCreateLevel ? QStringLiteral("1") : QStringLiteral("0");
    const QJsonObject hot{{"title", QStringLiteral("热门家族")}, {"families", page(r, all)}};
    return okReply(QJsonObject{{"my_family", mine}, {"hot_family", hot}});
}

DevServer::Reply FamilyArea::searchFamily(const DevServer::Request &r) const {
    const QString words = requestParam(r, "keywords").trimmed();
    QJsonArray found;
    for (const QJsonValue &v : families()) {
        const QJsonObject family = v.toObject();
        // Ids must match whole while names match in part and in any case; empty keywords match
        // every family. Filtering comes before paging, so the totals count the matches only.
        if (words.isEmpty() || family.value("fid").toString() == words || family.value("rid").toString() == words ||
            family.value("family_name").toString().contains(words, Qt::CaseInsensitive) ||
            family.value("name").toString().contains(words, Qt::CaseInsensitive))
            found.append(family);
    }
    return okReply(page(r, found));
}

void FamilyArea::install(const Register &on) {
    // The handlers capture this, so the area must outlive whatever they are registered with.
    on("content.family.my_family", [this](const DevServer::Request &r, qint64 me) { return std::optional(myFamily(r, me)); });
    on("content.family.search_family", [this](const DevServer::Request &r, qint64) { return std::optional(searchFamily(r)); });
}

}  // namespace sv::dev
