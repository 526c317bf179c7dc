/*
 * Answers the app's room requests by laying real rooms over fixture replies. The constructor loads
 * the rooms file and the list fixtures, install binds the api keys to handlers, and a list handler
 * gathers Entry records, orders and pages them, then dresses each in the fixture's pattern with
 * roomFrom. allRooms merges the file with the own_rooms table, and roomsWithAudience puts the
 * signalling server's head counts over the file's figures. The page orders in orders_ are state
 * that requests share, under ordersMutex_. afterAnswer works on a reply that is already made and
 * adds the user's room to it.
 */
#include "RoomArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "SignalLink.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

#include <cstdio>

#ifndef SV_DEVSERVER_ROOMS
#define SV_DEVSERVER_ROOMS ""
#endif

namespace sv::dev {

using namespace api;

namespace {

// A missing, unreadable or malformed file gives an empty object, and so does one over 4 MiB, so
// callers test for emptiness and need no other error path. The size is asked before opening, which
// keeps an oversized file out of memory.
QJsonObject readJson(const QString &path) {
    QFile f(path);
    if (f.size() > 4 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Both tables end in roomReply, which goes by the shape of the fixture's result, so being in one
// table or the other does not decide how a key is answered.
const char *const kListKeys[] = {"content.live.hotroom", "content.live.tuijian_room", "content.live.xxx",
                                 "content.live.searchroom", "content.live.followroom"};
const char *const kSingleKeys[] = {"content.live.getrid"};

}  // namespace

// Without a rooms file nothing is loaded: rooms_ and fixtures_ stay empty, and roomReply, ownRoom
// and followPlay then return nullopt instead of a reply.
RoomArea::RoomArea(ApiContext &context, const QString &fixturesDir, const QString &roomsFile)
    : c_(context), fixturesDir_(fixturesDir) {
    if (roomsFile.isEmpty())
        return;
    const QJsonObject file = readJson(roomsFile);
    // A rid must be a JSON string: toString() gives an empty text for a number, so a room with
    // "rid": 12 is dropped just like one without an id. Banned rooms are dropped here too, so no
    // later lookup in the file finds them.
    for (const QJsonValue &v : file.value("rooms").toArray())
        if (v.isObject() && !v.toObject().value("banned").toBool() && !v.toObject().value("rid").toString().isEmpty())
            rooms_.append(v);
    users_ = file.value("users").toObject();
    // entries_ keeps the order of rooms_, which is the order the lists fall back to.
    for (const QJsonValue &v : rooms_)
        entries_.push_back(entryOf(v.toObject()));
    // The fixture replies whose rooms the file's fill in, read once.
    for (const char *key : kListKeys)
        fixtures_.insert(QLatin1String(key), readJson(fixturesDir_ + QStringLiteral("/api/") + QString::fromLatin1(key).replace(u'.', u'/') + QStringLiteral(".json")));
    for (const char *key : kSingleKeys)
        fixtures_.insert(QLatin1String(key), readJson(fixturesDir_ + QStringLiteral("/api/") + QString::fromLatin1(key).replace(u'.', u'/') + QStringLiteral(".json")));
    if (rooms_.isEmpty())
        std::fprintf(stderr, "devserver: no rooms in %s: the room lists come from the fixtures\n", qPrintable(roomsFile));
}

// A file named by the environment replaces the built-in path even when it does not exist: the
// result is then empty, with no second try at the built-in one.
QString RoomArea::defaultRoomsFile() {
    // Another file (a benchmark's thousands of rooms) when the environment names one.
    QString file = qEnvironmentVariable("SV_DEVSERVER_ROOMS");
    if (file.isEmpty())
        file = QString::fromUtf8(SV_DEVSERVER_ROOMS);
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

// Starts from a copy of the fixture's record, so fields the app expects but the room lacks keep
// the fixture's values. What belongs to one room or one owner has to be overwritten or removed
// below, or the fixture's first owner would show through on every room.
QJsonObject RoomArea::roomFrom(const QJsonObject &pattern, const QJsonObject &room) const {
    QJsonObject o = pattern;
    const QString rid = room.value("rid").toString();
    o["rid"] = rid;
    o["roomname"] = room.value("name").toString();
    for (const char *key : {"type", "maxuser", "allowmic", "allowvideo", "welcome", "talk_freq", "freegift_freq",
                            "level_restrict"})
        if (room.contains(QLatin1String(key)))
            o[QLatin1String(key)] = room.value(QLatin1String(key));
    // Only the presence of a password goes out. Rooms from allRooms carry "*" in its place, which
    // is enough for this test.
    o["needpwd"] = room.value("password").toString().isEmpty() ? "0" : "1";
    // The audience is read as text: "12" gives "12", while "-3", a word or a JSON number gives
    // "0". Whoever changes the audience of a record must therefore store it as a string.
    o["usercount"] = QString::number(std::max<qint64>(0, room.value("audience").toString().toLongLong()));
    // A reply's privileges say whether video is on as well: they follow the room's own setting.
    if (o.contains("privilege") && room.contains("allowvideo")) {
        // Nested JSON objects come out as copies, so the inner one has to be put back into the
        // outer one, and that into the reply, for the change to count.
        QJsonObject privilege = o.value("privilege").toObject();
        QJsonObject video = privilege.value("videoenable").toObject();
        video["allow"] = room.value("allowvideo");
        privilege["videoenable"] = video;
        o["privilege"] = privilege;
    }
    const QJsonObject owner = room.value("owner").toObject();
    QJsonObject patternOwner = pattern.value("owner").toObject();
    patternOwner["uid"] = owner.value("uid").toString();
    patternOwner["nickname"] = owner.value("name").toString();
    // The owner's level is his account's, as his zone shows it, the same on every room of his:
    // the user table's, else the file's user list, else what the room itself says; never the
    // pattern's, which is another owner's.
    const QString ownerUid = owner.value("uid").toString();
    const QJsonObject stored = c_.userObject(ownerUid.toLongLong());
    const QJsonObject fileUser = users_.value(ownerUid).toObject();
    for (const char *key : {"level", "levelname"}) {
        const QLatin1String k(key);
        // The source is chosen by whether the table knows the user, not field by field: a known
        // user without a level gets none, even when the file's user list has one.
        const QJsonValue v = !stored.isEmpty() ? stored.value(k) : fileUser.contains(k) ? fileUser.value(k) : owner.value(k);
        if (v.isUndefined())
            patternOwner.remove(k);
        else
            patternOwner[k] = v.isString() ? v : QJsonValue(v.toVariant().toString());
    }
    // The owner's gender is the user table's, as his profile and the followed-live list send it
    // (a profile change moves it); the file's user list answers for someone the table lacks.
    const QJsonValue gender = stored.isEmpty() ? users_.value(ownerUid).toObject().value("gender") : stored.value("gender");
    if (gender.isUndefined())
        patternOwner.remove("gender");
    else
        patternOwner["gender"] = gender;
    // So is his verification: the pattern's is the fixture's first owner's, never another's.
    const QString auth = (stored.isEmpty() ? users_.value(ownerUid).toObject() : stored).value("auth").toString();
    if (auth.isEmpty())
        patternOwner.remove("auth");
    else
        patternOwner["auth"] = auth;
    // A room of the file shows its own cover and its owner his own face (pictures the server
    // draws, named by their place under "/static/"); the fixture's stand for the others.
    const QString fixtureStatic = QStringLiteral("http://127.0.0.1:%1/static/").arg(DevServer::kFixturePort);
    // "/static/" is 8 characters long, so chopping them leaves the bare origin, to which a
    // cover_path such as "/api/content/live/roomcover?rid=60001&v=..." is joined. A plain cover
    // name is put under "/static/" instead. With neither, the pattern's picture stays.
    const QString cover = room.contains("cover_path") ? fixtureStatic.chopped(8) + room.value("cover_path").toString()
                          : room.value("cover").toString().isEmpty() ? QString()
                                                                     : fixtureStatic + room.value("cover").toString();
    // Only the picture sizes the pattern already has are filled, so each reply keeps its own set
    // of fields.
    if (!cover.isEmpty())
        for (const char *key : {"img_path_s", "img_path_m", "img_path_o"})
            if (o.contains(QLatin1String(key)))
                o[QLatin1String(key)] = cover;
    if (const QString face = room.value("owner_face").toString(); !face.isEmpty() && patternOwner.contains("face"))
        patternOwner["face"] = fixtureStatic + face;
    o["owner"] = patternOwner;
    if (o.contains("creator"))
        o["creator"] = owner.value("uid").toString();
    return o;
}

// The fixture's addresses name the default port; the reply names the server that answers.
QJsonObject RoomArea::withOrigin(QJsonObject o, const DevServer::Request &r) {
    // Has to run after roomFrom, which writes cover and face addresses with the fixture port.
    for (const char *key : {"img_path_s", "img_path_m", "img_path_o"})
        if (o.contains(QLatin1String(key)))
            o[QLatin1String(key)] = fromOrigin(r, o.value(QLatin1String(key)).toString());
    QJsonObject owner = o.value("owner").toObject();
    // Without this test the assignment would add an owner and a face to records that have none.
    if (owner.contains("face")) {
        owner["face"] = fromOrigin(r, owner.value("face").toString());
        o["owner"] = owner;
    }
    return o;
}

// Works out once what searching, sorting and matching owners need, so those steps do not dig
// through the JSON for each room.
RoomArea::Entry RoomArea::entryOf(const QJsonObject &room) {
    Entry e;
    e.room = room;
    e.rid = room.value("rid").toString();
    const QJsonObject owner = room.value("owner").toObject();
    e.ownerUid = owner.value("uid").toString();
    // The line break keeps a match from running from the room's name into the owner's: "reda" does
    // not find room "Red" of "Anna". The text is lowercase, so search words must be lowercased as
    // well.
    e.text = (room.value("name").toString() + u'\n' + owner.value("name").toString()).toLower();
    e.audience = room.value("audience").toString().toLongLong();
    return e;
}

// Empty when the signalling server gave no counts, which callers must tell apart from counts that
// lack a room. Each successful ask also passes the counts to sync_, when one is set, before they
// are returned.
std::optional<QHash<QString, qint64>> RoomArea::liveAudience() const {
    auto counts = c_.signalLink.memberCounts();
    if (counts && sync_)
        sync_(*counts);
    return counts;
}

// Stored rooms win over the file's. With rooms 5, 3 and 9 in the file, and 3 stored, 9 closed and
// 60001 stored in the table, the result is 5, the stored 3, then 60001. The audience is still the
// file's here, or "0" for a room the file does not have.
std::vector<RoomArea::Entry> RoomArea::allRooms() const {
    QHash<QString, QJsonObject> stored;
    QSet<QString> closed;
    QStringList order;
    {
        auto lock = c_.db.lock();
        // The cells are read by position below, so a new column belongs at the end, or every index
        // after it must move along.
        const auto rows = c_.db.query("SELECT rid, owner, name, type, allowmic, allowvideo, needpwd, welcome, talk_freq,"
                                      " freegift_freq, level_restrict, closed, cover FROM own_rooms ORDER BY rid");
        for (const auto &row : rows) {
            const QString rid = cellText(row[0]);
            if (row[11].toInt()) {
                // The id is remembered, not just skipped, because the rooms file may hold the same
                // room and would otherwise bring it back.
                closed.insert(rid);
                continue;
            }
            const QString owner = cellText(row[1]);
            const QJsonObject user = c_.userObject(row[1].toLongLong());
            const QJsonObject fileOwner = users_.value(owner).toObject();
            const QJsonObject file = fileRoom(rid);
            QJsonObject room{{"rid", rid},
                             {"name", cellText(row[2])},
                             {"type", cellText(row[3])},
                             {"allowmic", cellText(row[4])},
                             {"allowvideo", cellText(row[5])},
                             // Only whether there is one: a list never carries the password.
                             {"password", row[6].toInt() ? QStringLiteral("*") : QString()},
                             {"welcome", cellText(row[7])},
                             {"talk_freq", cellText(row[8])},
                             {"freegift_freq", cellText(row[9])},
                             {"level_restrict", cellText(row[10])},
                             {"audience", file.value("audience").toString(QStringLiteral("0"))},
                             {"owner", QJsonObject{{"uid", owner},
                                                   {"name", user.isEmpty() ? fileOwner.value("name").toString()
                                                                           : user.value("nickname").toString()},
                                                   {"level", user.isEmpty() ? fileOwner.value("level").toString()
                                                                            : user.value("level").toVariant().toString()}}}};
            if (file.contains("maxuser"))
                room["maxuser"] = file.value("maxuser");
            // A cover the owner sent is served by the room administration; without one the
            // room keeps the file's, or the fixture's.
            if (const QString cover = cellText(row[12]); !cover.isEmpty())
                room["cover_path"] = QStringLiteral("/api/content/live/roomcover?rid=%1&v=%2").arg(rid, cover);
            else if (file.contains("cover"))
                room["cover"] = file.value("cover");
            stored.insert(rid, room);
            order << rid;
        }
    }
    // The database lock is released by now; the merge works on the copies taken above.
    std::vector<Entry> all;
    all.reserve(entries_.size() + size_t(stored.size()));
    // A stored room takes the place its file record had, so editing a room does not move it in
    // lists that keep the file's order.
    for (const Entry &e : entries_) {
        if (closed.contains(e.rid))
            continue;
        const auto it = stored.constFind(e.rid);
        all.push_back(it == stored.cend() ? e : entryOf(*it));
    }
    for (const QString &rid : order)
        if (fileRoom(rid).isEmpty())
            all.push_back(entryOf(stored.value(rid)));
    return all;
}

// The id must match in full, while names match in part: "600" does not find room 60001 by its id
// but does find a room called "Bar 600". Empty words match each room, which is how the lists
// without a search get through.
bool RoomArea::matches(const Entry &room, const QString &loweredWords) {
    return loweredWords.isEmpty() || room.rid == loweredWords || room.text.contains(loweredWords);
}

// With live counts, a room the signalling server does not mention has 0 people, whatever the file
// says. Without them the file's figures stand, and `live` tells the caller which of the two he
// got.
std::vector<RoomArea::Entry> RoomArea::roomsWithAudience(bool *live) const {
    std::vector<Entry> all = allRooms();
    const auto counts = liveAudience();
    if (counts)
        for (Entry &e : all) {
            e.audience = counts->value(e.rid, 0);
            // Both copies must change together: sorting uses the number in the entry, and roomFrom
            // reads the text in the record.
            e.room["audience"] = QString::number(e.audience);
        }
    if (live)
        *live = counts.has_value();
    return all;
}

// The ids are kept as text, the form Entry::ownerUid and the signalling server's user lists are
// compared in.
QSet<QString> RoomArea::followedBy(qint64 caller) const {
    QSet<QString> followed;
    auto lock = c_.db.lock();
    for (const auto &row : c_.db.query("SELECT target FROM follows WHERE uid = ?", {caller}))
        followed.insert(cellText(row[0]));
    return followed;
}

// Gives the whole list, not a page. Entries are moved out of `all`, which must not be read after
// its loop. A search with blank keywords lists all rooms, since the words are trimmed to nothing.
std::vector<RoomArea::Entry> RoomArea::listed(const DevServer::Request &r, const QString &key, qint64 caller) const {
    std::vector<Entry> all = roomsWithAudience();
    std::vector<Entry> found;
    if (key == QLatin1String("content.live.followroom")) {
        // The rooms of the users the caller follows.
        const QSet<QString> followed = followedBy(caller);
        for (Entry &e : all)
            if (followed.contains(e.ownerUid))
                found.push_back(std::move(e));
        return found;
    }
    // The search keeps the rooms whose id is the words or whose name or owner's name holds them.
    const QString words =
        key == QLatin1String("content.live.searchroom") ? requestParam(r, "keywords").trimmed().toLower() : QString();
    for (Entry &e : all)
        if (matches(e, words))
            found.push_back(std::move(e));
    // The fullest rooms first; equal ones keep the file's order.
    if (key == QLatin1String("content.live.hotroom"))
        std::stable_sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) { return a.audience > b.audience; });
    return found;
}

// Keeps pages steady while the audience changes. Say page 1 of two rooms showed A and B from the
// order A B C D, and D then becomes the fullest. A fresh sort, D A B C, would give B and C as page
// 2, repeating B and missing D; the remembered order gives C and D. The pointers returned lead
// into `found`, which must outlive them and stay unchanged.
std::vector<const RoomArea::Entry *> RoomArea::pageOrder(const DevServer::Request &r, const QString &key, qint64 caller,
                                                         const std::vector<Entry> &found) const {
    // One order for each list a device pages through: the caller, his device, the list and its
    // search words, kept under a digest of them, so what a caller sends costs the server no more
    // than its digest however long it is.
    const QString list = QString::fromLatin1(
        QCryptographicHash::hash(QStringLiteral("%1 %2 %3 %4")
                                     .arg(caller)
                                     .arg(r.queryValue(QStringLiteral("duid")), key, requestParam(r, "keywords").trimmed().toLower())
                                     .toUtf8(),
                                 QCryptographicHash::Sha256)
            .toBase64());
    QHash<QString, const Entry *> byRid;
    for (const Entry &e : found)
        byRid.insert(e.rid, &e);
    // Held until the return, because `order` refers into orders_, and an insert or a clear by
    // another call would invalidate it.
    std::lock_guard lock(ordersMutex_);
    if (!orders_.contains(list) && orders_.size() >= 1024)
        orders_.clear();   // a bound on what callers that come and go leave behind
    QStringList &order = orders_[list];
    // Page 1 starts a new order. The test for emptiness serves a later page whose order is not
    // remembered, for instance after the clear above: it is then built from the current list.
    if (pageNumber(r) <= 1 || order.isEmpty()) {
        order.clear();
        for (const Entry &e : found)
            order << e.rid;
    } else {
        // Rooms that appeared since page 1 go to the end, so nothing already shown shifts.
        const QSet<QString> known(order.begin(), order.end());
        for (const Entry &e : found)
            if (!known.contains(e.rid))
                order << e.rid;
    }
    std::vector<const Entry *> out;
    out.reserve(size_t(order.size()));
    // A room that has left the list keeps its place as a null pointer. Removing it would pull
    // later rooms forward, and the next page would skip one.
    for (const QString &rid : order)
        out.push_back(byRid.value(rid, nullptr));
    return out;
}

// The fixture's result decides the form: "rooms" gives a page of the list, "room" a single nested
// room, and "rid" means the result itself is the room. The two single forms take the file's first
// room, whoever asks. A fixture of another shape, or an empty one, gives nullopt.
std::optional<DevServer::Reply> RoomArea::roomReply(const DevServer::Request &r, const QString &key, qint64 caller) const {
    if (rooms_.isEmpty())
        return std::nullopt;
    QJsonObject reply = fixtures_.value(key);
    QJsonObject result = reply.value("result").toObject();
    if (result.isEmpty())
        return std::nullopt;
    if (result.contains("rooms")) {
        // Pages of "count" rooms.
        const QJsonObject pattern = result.value("rooms").toArray().at(0).toObject();
        const std::vector<Entry> found = listed(r, key, caller);
        const std::vector<const Entry *> order = pageOrder(r, key, caller, found);
        const int count = pageSize(r), page = pageNumber(r);
        QJsonArray rooms;
        // Page 3 with a count of 20 starts at index 40 and ends before 60. The product is taken in
        // 64 bits so that a huge page number cannot overflow an int; it just finds no rooms.
        const qint64 first = qint64(page - 1) * count;
        for (qint64 i = first; i < qint64(order.size()) && i < first + count; ++i)
            if (const Entry *e = order[size_t(i)])
                rooms.append(withOrigin(roomFrom(pattern, e->room), r));
        // The total includes places whose room is gone, so it agrees with the indexes used above.
        // Such places are not refilled, and a page may hold fewer rooms than asked for.
        const QJsonObject paging = pageObject(qint64(order.size()), count, page, "rooms", rooms);
        for (auto it = paging.begin(); it != paging.end(); ++it)
            result[it.key()] = it.value();
        // Set after the paging fields are copied in, so it has the last word: the rooms on this
        // page, not the page size.
        result["count"] = QString::number(rooms.size());
    } else if (result.contains("room")) {
        result["room"] = roomFrom(result.value("room").toObject(), rooms_.at(0).toObject());
    } else if (result.contains("rid")) {
        result = roomFrom(result, rooms_.at(0).toObject());
    } else {
        return std::nullopt;
    }
    reply["result"] = result;
    DevServer::Reply out;
    out.body = compactJson(reply);
    return out;
}

// Lists followed people rather than rooms, each with the room he is in. `found` points into `all`,
// so `all` must stay untouched until the reply is built.
std::optional<DevServer::Reply> RoomArea::followPlay(const DevServer::Request &r, qint64 caller) const {
    if (rooms_.isEmpty())
        return std::nullopt;
    const QJsonObject fixture = readJson(fixturesDir_ + QStringLiteral("/api/content/live/followplay.json"));
    const QJsonObject userPattern = fixture.value("result").toObject().value("sv_users").toArray().at(0).toObject();
    const QJsonObject roomPattern = userPattern.value("room").toObject();
    bool live = false;
    const std::vector<Entry> all = roomsWithAudience(&live);
    QSet<QString> followed = followedBy(caller);
    // Who is live where: with the signalling server, the followed people in its occupied rooms
    // (each once, in the rooms' order); without it, the followed owners in their own rooms.
    std::vector<std::pair<QString, const Entry *>> found;
    for (const Entry &e : all) {
        // Each person is taken out of `followed` when found, so an empty set means nobody is left
        // to look for, and the remaining rooms need no question to the signalling server.
        if (followed.isEmpty())
            break;
        if (!live) {
            if (followed.remove(e.ownerUid))
                found.emplace_back(e.ownerUid, &e);
            continue;
        }
        // Each occupied room costs one request to the signalling server; empty rooms are passed
        // over without asking.
        if (e.audience <= 0)
            continue;
        const QJsonObject answer = c_.signalLink.ask(QStringLiteral("getusers"), {{QStringLiteral("room"), e.rid}});
        for (const QJsonValue &u : answer.value("result").toObject().value("users").toArray()) {
            const QString uid = u.toObject().value("uid").toString();
            if (followed.remove(uid))
                found.emplace_back(uid, &e);
        }
    }
    const int count = pageSize(r), page = pageNumber(r);
    const qint64 first = qint64(page - 1) * count;
    QJsonArray users;
    for (qint64 i = first; i < qint64(found.size()) && i < first + count; ++i) {
        const auto &[uid, room] = found[size_t(i)];
        QJsonObject o = userPattern;
        const QJsonObject stored = c_.userObject(uid.toLongLong());
        const QJsonObject fileUser = users_.value(uid).toObject();
        o["uid"] = uid;
        o["nickname"] = stored.isEmpty() ? fileUser.value("name").toString() : stored.value("nickname").toString();
        for (const char *key : {"gender", "level", "levelname", "face", "auth"}) {
            // As in roomFrom, the table answers alone for a user it knows, and a field he lacks is
            // removed so that the pattern's person does not show through.
            const QJsonValue v = stored.isEmpty() ? fileUser.value(QLatin1String(key)) : stored.value(QLatin1String(key));
            if (v.isUndefined())
                o.remove(QLatin1String(key));
            else
                o[QLatin1String(key)] = v.isString() ? v : QJsonValue(v.toVariant().toString());
        }
        o["face"] = fromOrigin(r, o.value("face").toString());
        o["rid"] = room->rid;
        o["isonline"] = "1";
        o["room"] = withOrigin(roomFrom(roomPattern, room->room), r);
        users.append(o);
    }
    return okReply(pageObject(qint64(found.size()), count, page, "sv_users", users));
}

// Looks at the rooms file alone, not at own_rooms. An owner of several rooms gets the first in the
// file's order, and an empty object means he has none there.
QJsonObject RoomArea::fileRoomOwnedBy(qint64 uid) const {
    for (const QJsonValue &room : rooms_)
        if (room.toObject().value("owner").toObject().value("uid").toString() == QString::number(uid))
            return room.toObject();
    return {};
}

// An empty object tells callers the id is not in the file. The search runs through all entries,
// and allRooms does it for each stored room, so its cost grows with both numbers.
QJsonObject RoomArea::fileRoom(const QString &rid) const {
    for (const Entry &e : entries_)
        if (e.rid == rid)
            return e.room;
    return {};
}

// Two kinds of "nothing" differ here: without any file rooms there is no reply at all, while a
// caller who owns none of them gets a successful reply with an empty result.
std::optional<DevServer::Reply> RoomArea::ownRoom(qint64 caller) const {
    if (rooms_.isEmpty())
        return std::nullopt;
    for (const QJsonValue &room : rooms_) {
        if (room.toObject().value("owner").toObject().value("uid").toString() != QString::number(caller))
            continue;
        const QString file = fixturesDir_ + QStringLiteral("/api/content/live/myroom.json");
        const QJsonObject pattern = readJson(file).value("result").toObject().value("room").toObject();
        return okReply(QJsonObject{{"room", roomFrom(pattern, room.toObject())}});
    }
    // No room of his own: the app offers to create one.
    return okReply(QJsonObject());
}

void RoomArea::install(const Register &on) {
    on("content.live.myroom", [this](const DevServer::Request &, qint64 caller) { return ownRoom(caller); });
    on("content.live.followplay", [this](const DevServer::Request &r, qint64 caller) { return followPlay(r, caller); });
    // The lambdas keep the bare `key` pointer, which stays valid because the tables point at
    // string literals. They also keep `this`, so the area must live as long as the handlers
    // registered here.
    for (const char *key : kListKeys)
        on(key, [this, key](const DevServer::Request &r, qint64 me) { return roomReply(r, QLatin1String(key), me); });
    for (const char *key : kSingleKeys)
        on(key, [this, key](const DevServer::Request &r, qint64 me) { return roomReply(r, QLatin1String(key), me); });
}

// Changes the reply in place and leaves it as it was for other paths, for a status other than 200,
// for a user without a room and for a body without a result.
void RoomArea::afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) {
    if (r.path != QLatin1String("/api/content/user/info") || reply.status != 200)
        return;
    // Whose account it is: the one asked for, or else the caller. Anyone's zone shows its
    // owner's room.
    const qint64 asked = requestId(r, "uid");
    const qint64 owner = asked ? asked : caller;
    // His stored room (made or changed by him) before the rooms file's, as the lobby lists it:
    // with its cover, which his zone's room tile shows.
    QString storedRid;
    {
        // The block ends the lock before allRooms is called, which takes it itself. Family rooms
        // have a fid other than 0 and are left out, so a family's room does not pass for its
        // owner's own.
        auto lock = c_.db.lock();
        const auto rows = c_.db.query("SELECT rid FROM own_rooms WHERE owner = ? AND fid = 0 AND closed = 0", {owner});
        if (!rows.isEmpty())
            storedRid = cellText(rows.front()[0]);
    }
    QJsonObject listed;
    if (!storedRid.isEmpty()) {
        // The record is taken from allRooms so that the tile has the merged name, cover and owner.
        // Live counts are not asked for here, so the user count comes from the rooms file, or is
        // 0.
        for (const Entry &e : allRooms())
            if (e.rid == storedRid)
                listed = e.room;
    } else {
        listed = fileRoomOwnedBy(owner);
    }
    if (listed.isEmpty())
        return;
    const QJsonObject room = withOrigin(roomFrom(readJson(fixturesDir_ + QStringLiteral("/api/content/live/myroom.json"))
                                                     .value("result").toObject().value("room").toObject(), listed),
                                        r);
    // The finished body is parsed and written anew; fields other than the room are carried over.
    QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    QJsonObject result = body.value("result").toObject();
    if (result.isEmpty())
        return;
    result["room"] = room;
    body["result"] = result;
    reply.body = compactJson(body);
}

}  // namespace sv::dev
