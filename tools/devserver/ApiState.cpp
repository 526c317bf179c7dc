#include "ApiState.h"

#include "AlbumArea.h"
#include "ApiReplies.h"
#include "BindingArea.h"
#include "BlacklistArea.h"
#include "ChorusArea.h"
#include "DevDatabase.h"
#include "FamilyArea.h"
#include "GiftArea.h"
#include "LevelArea.h"
#include "LibraryArea.h"
#include "MatchArea.h"
#include "MessageArea.h"
#include "NoticeArea.h"
#include "PasswordHash.h"
#include "PaymentArea.h"
#include "SignInArea.h"
#include "SignalLink.h"
#include "RoomAdminArea.h"
#include "RoomArea.h"
#include "RoomPeopleArea.h"
#include "SessionEnds.h"
#include "ProfileArea.h"
#include "UploadBank.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <variant>
#include <vector>

namespace sv::dev {
namespace {

using Request = DevServer::Request;
using Reply = DevServer::Reply;
using namespace api;

constexpr int kMaxText = 10000;       // characters of a post or comment
constexpr qint64 kDefaultUid = 42;    // when the login fixture names nobody

const char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(
  uid INTEGER PRIMARY KEY, username TEXT UNIQUE, nickname TEXT NOT NULL DEFAULT '',
  passhash TEXT, email TEXT, gender INTEGER NOT NULL DEFAULT 1, level INTEGER NOT NULL DEFAULT 1,
  levelname TEXT NOT NULL DEFAULT '', face TEXT NOT NULL DEFAULT '', signature TEXT NOT NULL DEFAULT '',
  auth TEXT NOT NULL DEFAULT '', registered INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS devices(duid TEXT PRIMARY KEY, uid INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS songs(bzid TEXT PRIMARY KEY, name TEXT NOT NULL, artist TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS works(
  fcid INTEGER PRIMARY KEY, upload_key TEXT UNIQUE, uid INTEGER NOT NULL, bzid TEXT NOT NULL,
  media TEXT NOT NULL, path TEXT NOT NULL, size INTEGER NOT NULL, ext TEXT NOT NULL, tid INTEGER);
CREATE TABLE IF NOT EXISTS posts(
  tid INTEGER PRIMARY KEY AUTOINCREMENT, uid INTEGER NOT NULL, type TEXT NOT NULL,
  totid INTEGER NOT NULL DEFAULT 0, content TEXT NOT NULL, fcid TEXT, addtime INTEGER NOT NULL,
  listened INTEGER NOT NULL DEFAULT 0, liked_seed INTEGER NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS posts_totid ON posts(totid);
CREATE INDEX IF NOT EXISTS posts_uid ON posts(uid);
CREATE INDEX IF NOT EXISTS posts_fcid ON posts(fcid);
CREATE TABLE IF NOT EXISTS likes(uid INTEGER NOT NULL, tid INTEGER NOT NULL, PRIMARY KEY(uid, tid));
CREATE TABLE IF NOT EXISTS favorites(uid INTEGER NOT NULL, tid INTEGER NOT NULL, added INTEGER NOT NULL,
  PRIMARY KEY(uid, tid));
CREATE TABLE IF NOT EXISTS follows(uid INTEGER NOT NULL, target INTEGER NOT NULL, added INTEGER NOT NULL,
  PRIMARY KEY(uid, target));
)";

// Every post reply reads these columns, in this order (see postObject).
const char kPostColumns[] =
    "SELECT p.tid, p.uid, u.username, u.nickname, p.type, p.totid, p.content, p.addtime,"
    " (SELECT COUNT(*) FROM posts c WHERE c.totid = p.tid AND c.deleted = 0 AND c.type IN ('reply','both')),"
    " (SELECT COUNT(*) FROM posts c WHERE c.totid = p.tid AND c.deleted = 0 AND c.type IN ('forward','both')),"
    " p.liked_seed + (SELECT COUNT(*) FROM likes l WHERE l.tid = p.tid),"
    " p.listened, (SELECT COUNT(*) FROM favorites f WHERE f.tid = p.tid),"
    " u.gender, u.level, u.levelname, u.face, u.auth"
    " FROM posts p LEFT JOIN users u ON u.uid = p.uid";

const char kUserColumns[] =
    "SELECT u.uid, u.username, u.nickname, u.gender, u.level, u.levelname, u.face, u.signature, u.auth,"
    " (SELECT COUNT(*) FROM follows f WHERE f.target = u.uid),"
    " (SELECT COUNT(*) FROM follows f WHERE f.uid = u.uid),"
    " (SELECT COUNT(*) FROM posts p WHERE p.uid = u.uid AND p.deleted = 0 AND p.type = 'first'),"
    " (SELECT COALESCE(SUM(p.listened), 0) FROM posts p WHERE p.uid = u.uid AND p.deleted = 0)"
    " FROM users u";

// The pairs of a post's content text ("name=..&artist=..&fcid=..").
QString contentValue(const QString &content, const QString &name) {
    for (const QString &piece : content.split(u'&')) {
        const int eq = piece.indexOf(u'=');
        if (eq > 0 && piece.left(eq) == name)
            return piece.mid(eq + 1).section(u'=', 0, 0);
    }
    return QString();
}

// Texts become part of a content text made of "&"-joined pairs: keep their own separators out.
QString pairSafe(QString s) {
    return s.replace(u'&', u' ').replace(u'=', u' ');
}

// Characters as a person counts them: a symbol outside the basic plane (an emoji) is one
// character, not its two UTF-16 halves.
qsizetype characterCount(const QString &s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

bool badText(const QString &s) {
    // Cheap first: no text of this many UTF-16 units can be short enough.
    return s.size() > kMaxText && (s.size() > 2 * kMaxText || characterCount(s) > kMaxText);
}

}  // namespace

struct ApiState::Impl {
    QString dataDir;
    DevDatabase db;
    UploadBank *bank = nullptr;
    std::unique_ptr<UploadBank> bankOwner;
    // A handler may answer nothing, leaving the request to the fixtures.
    using Handler = std::function<std::optional<Reply>(Impl &, const Request &, qint64 caller)>;
    QHash<QString, Handler> handlers;
    // The areas that keep their own tables (messages, album, ...), made before the handlers.
    std::unique_ptr<ApiContext> context;
    std::vector<std::unique_ptr<ApiArea>> areas;
    SignInArea *signIn = nullptr;   // one of the areas
    std::shared_ptr<SignalLink> signalLink;
    LibraryArea *library = nullptr;
    RoomAdminArea *roomAdmin = nullptr;   // one of the areas
    // Last of all: its thread ends before the database and the link go.
    std::unique_ptr<SessionEnds> sessionEnds;

    // ---- set-up ----

    bool create(const QString &fixturesDir, QString *error);
    void seed(const QString &fixturesDir);
    void seedValue(const QJsonValue &v);
    void seedUser(const QJsonObject &o);
    void seedPost(const QJsonObject &o);
    void installHandlers();
    bool createAreas(const QString &fixturesDir);
    // Every kept password a slow salted hash (PasswordHash), converting what an older server kept;
    // false when the database refused.
    bool keepPasswordsHashed();
    void installAreas();

    // ---- reading ----

    // The account a device names, or else the default account: whom a request acts for on a
    // server that does not require sign-in (see SignInArea::whoIsAsking).
    qint64 deviceOrDefault(const Request &r) {
        const QString duid = r.queryValue(QStringLiteral("duid"));
        if (!duid.isEmpty()) {
            const QVariant uid = db.value("SELECT uid FROM devices WHERE duid = ?", {duid});
            if (!uid.isNull())
                return uid.toLongLong();
        }
        return db.value("SELECT value FROM meta WHERE key = 'default_uid'").toLongLong();
    }

    // Who `r` acts for, or why it is refused: the one decision every answer goes by.
    SignInArea::Asker asker(const Request &r) {
        return signIn->whoIsAsking(r, [&] { return deviceOrDefault(r); });
    }
    qint64 caller(const Request &r) { return asker(r).uid; }

    // Makes the request's device act as `uid` (on a server that goes by devices): only a device
    // no account holds yet, or one already this account's, or one whose own account's token
    // the request carries. Naming another's device never takes it over.
    void bindDevice(const Request &r, qint64 uid) {
        const QString duid = r.queryValue(QStringLiteral("duid"));
        if (duid.isEmpty())
            return;
        const QVariant held = db.value("SELECT uid FROM devices WHERE duid = ?", {duid});
        if (!held.isNull() && held.toLongLong() != uid && held.toLongLong() != signIn->signedInUser(r))
            return;
        db.run("INSERT OR REPLACE INTO devices(duid, uid) VALUES(?, ?)", {duid, uid});
    }

    QJsonObject postFromRow(const DevDatabase::Row &c) const {
        QJsonObject o{{"tid", cellText(c[0])},        {"uid", cellText(c[1])},           {"username", cellText(c[2])},
                      {"nickname", cellText(c[3])},   {"type", cellText(c[4])},          {"totid", cellText(c[5])},
                      {"content", cellText(c[6])},    {"addtime", cellText(c[7])},       {"replys", cellText(c[8])},
                      {"forwards", cellText(c[9])},   {"liked_count", cellText(c[10])},  {"listened_count", cellText(c[11])},
                      {"favorite_count", cellText(c[12])}, {"gender", cellText(c[13])}, {"level", cellText(c[14])},
                      {"levelname", cellText(c[15])}, {"face", cellText(c[16])}};
        // The author's face in the three sizes the API names: the rows that show the author's
        // picture large (the home tab's works) read the original size.
        o["face_small"] = o["face"];
        o["face_original"] = o["face"];
        addVerification(o, cellText(c[17]));
        return o;
    }

    // The post as the API sends it, with the post it answers under "to_topics" (attachTarget).
    QJsonObject postObject(qint64 tid, bool withTarget = true) {
        const QByteArray sql = QByteArray(kPostColumns) + " WHERE p.tid = ? AND p.deleted = 0";
        const auto rows = db.query(sql.constData(), {tid});
        if (rows.isEmpty())
            return {};
        QJsonObject o = postFromRow(rows.front());
        if (withTarget)
            attachTarget(o, rows.front()[5].toLongLong());
        return o;
    }

    // Puts the post `totid` (when there is one) under "to_topics" of the post `o` that answers
    // it. As the API sends an answer with its work, the outer post carries the work's listens
    // and likes, which the app shows on the work.
    void attachTarget(QJsonObject &o, qint64 totid) {
        if (totid <= 0)
            return;
        const QJsonObject target = postObject(totid, false);
        if (target.isEmpty())
            return;
        o["to_topics"] = target;
        o["liked_count"] = target.value("liked_count");
        o["listened_count"] = target.value("listened_count");
    }

    // The library's songs as the signalling server names them (bzid -> {name, singer, bztime});
    // under the database lock.
    QHash<QString, QJsonObject> signalSongs() {
        QHash<QString, QJsonObject> songs;
        const auto rows = db.query("SELECT s.bzid, s.name, s.artist, l.duration_ms FROM songs s"
                                   " LEFT JOIN library_songs l ON l.bzid = s.bzid");
        for (const auto &c : rows)
            songs.insert(cellText(c[0]), QJsonObject{{"name", cellText(c[1])}, {"singer", cellText(c[2])}, {"bztime", cellText(c[3])}});
        return songs;
    }

    // The account as the signalling server is told of it: its record and when it was made.
    QJsonObject signalAccount(qint64 uid) {
        QJsonObject account = userObject(uid);
        if (!account.isEmpty())
            account["registered"] = cellText(db.value("SELECT registered FROM users WHERE uid = ?", {uid}));
        return account;
    }

    QJsonObject userObject(qint64 uid) {
        const QByteArray sql = QByteArray(kUserColumns) + " WHERE u.uid = ?";
        const auto rows = db.query(sql.constData(), {uid});
        if (rows.isEmpty())
            return {};
        const auto &c = rows.front();
        QJsonObject o{{"uid", cellText(c[0])},          {"username", cellText(c[1])},       {"nickname", cellText(c[2])},
                      {"gender", cellText(c[3])},       {"level", cellText(c[4])},          {"levelname", cellText(c[5])},
                      {"face", cellText(c[6])},         {"signature", cellText(c[7])},      {"fans_count", cellText(c[9])},
                      {"follow_count", cellText(c[10])}, {"topic_count", cellText(c[11])}, {"listened_count", cellText(c[12])},
                      {"single", "0"}};
        addVerification(o, cellText(c[8]));
        return o;
    }

    // A verified user's record carries his verification text ("auth"); anyone else's none, so
    // the app shows the verified marks for him alone, in every list and profile alike.
    static void addVerification(QJsonObject &user, const QString &auth) {
        if (!auth.isEmpty())
            user["auth"] = auth;
    }

    bool postExists(qint64 tid) {
        return tid > 0 && !db.value("SELECT tid FROM posts WHERE tid = ? AND deleted = 0", {tid}).isNull();
    }
    bool userExists(qint64 uid) {
        return uid > 0 && !db.value("SELECT uid FROM users WHERE uid = ?", {uid}).isNull();
    }

    // A page of posts matching `where` (a fixed SQL condition on "p" with `params` bound), as
    // the timelines send it: id cursors ("id_max", "id_min") or page numbers ("page"), "count".
    // A post that answers another carries it under "to_topics" unless `withTargets` is off (the
    // comment and forward lists of one post, whose rows all answer that post).
    Reply topicList(const Request &r, const char *where, QVariantList params, bool pages,
                    const char *arrayName = "topics", const char *order = "p.tid DESC", bool withTargets = true) {
        const int count = pageSize(r);
        QByteArray condition = QByteArray(" WHERE p.deleted = 0 AND (") + where + ")";
        int page = 1;
        if (pages) {
            page = pageNumber(r);
        } else {
            if (const qint64 max = requestId(r, "id_max")) {
                condition += " AND p.tid <= ?";
                params << max;
            }
            if (const qint64 min = requestId(r, "id_min")) {
                condition += " AND p.tid > ?";
                params << min;
            }
        }
        const qint64 total = db.value((QByteArray("SELECT COUNT(*) FROM posts p") + condition).constData(), params)
                                 .toLongLong();
        QVariantList pageParams = params;
        pageParams << count << qint64(page - 1) * count;
        const auto rows = db.query((QByteArray(kPostColumns) + condition + " ORDER BY " + order +
                                    " LIMIT ? OFFSET ?").constData(),
                                   pageParams);
        QJsonArray topics;
        for (const auto &row : rows) {
            QJsonObject o = postFromRow(row);
            if (withTargets)
                attachTarget(o, row[5].toLongLong());
            topics.append(o);
        }
        return okReply(pageObject(total, count, page, arrayName, topics));
    }

    Reply userList(const Request &r, const char *where, QVariantList params) {
        const int count = pageSize(r);
        const int page = pageNumber(r);
        const QByteArray condition = QByteArray(" WHERE ") + where;
        const qint64 total =
            db.value((QByteArray("SELECT COUNT(*) FROM users u") + condition).constData(), params).toLongLong();
        params << count << qint64(page - 1) * count;
        const auto rows = db.query(
            (QByteArray("SELECT u.uid FROM users u") + condition + " ORDER BY u.uid LIMIT ? OFFSET ?").constData(),
            params);
        QJsonArray users;
        for (const auto &row : rows)
            users.append(userObject(row[0].toLongLong()));
        return okReply(pageObject(total, count, page, "users", users));
    }

    // ---- writing ----

    // A new post by `uid`; its tid, or 0 when the database refused it.
    qint64 addPost(qint64 uid, const QString &type, qint64 totid, const QString &content, const QString &fcid) {
        if (!db.run("INSERT INTO posts(uid, type, totid, content, fcid, addtime) VALUES(?, ?, ?, ?, ?, ?)",
                    {uid, type, totid, content, fcid.isEmpty() ? QVariant() : QVariant(fcid),
                     QDateTime::currentSecsSinceEpoch()}))
            return 0;
        return db.lastInsertId();
    }

    Reply writePost(const Request &r, qint64 uid, const QString &type);
    QJsonObject finishUpload(const Request &r, const QString &file, const QString &uploadKey);
    // The file served for a work and the post that carries it; none when no post that is not
    // deleted carries the work.
    struct ServedWork {
        QString path, ext;
        QVariant tid;
    };
    std::optional<ServedWork> servedWork(qint64 fcid);
    QString seededWorkFile;   // the fixtures' one recording, served for every seeded work
    QString popularFixture;   // the fixtures' popular singers
    // "content.hot.people": the popular singers the fixtures name, each as this server has him,
    // with the counts the ranking rows show (works, listens, likes); the fixture's other fields
    // and order stay. Nothing without the fixture.
    std::optional<Reply> popularPeople();
    Reply workFile(const Request &r);
    Reply workInfo(const Request &r);
};

bool ApiState::Impl::create(const QString &fixturesDir, QString *error) {
    seededWorkFile = fixturesDir + QStringLiteral("/api/content/url/song");
    popularFixture = fixturesDir.isEmpty() ? QString() : fixturesDir + QStringLiteral("/api/content/hot/people.json");
    // What the folder holds (accounts, uploads) is its user's alone: the folder is made so, or
    // made so again when an older run left it open to others.
    if (!QDir().mkpath(dataDir) ||
        !QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !QDir().mkpath(dataDir + QStringLiteral("/works"))) {
        *error = QStringLiteral("cannot make the data folder %1 its owner's alone").arg(dataDir);
        return false;
    }
    if (!db.open(dataDir + QStringLiteral("/devserver.sqlite"), error))
        return false;
    if (!db.execScript(kSchema) || !createAreas(fixturesDir)) {
        *error = db.lastError();
        return false;
    }
    auto lock = db.lock();
    // A data folder from before users could be verified gains the column, and the fixtures are
    // read again for who is (reading them again adds nothing else that is there already).
    bool verificationAdded = false;
    if (db.query("SELECT name FROM pragma_table_info('users') WHERE name = 'auth'").isEmpty()) {
        if (!db.execScript("ALTER TABLE users ADD COLUMN auth TEXT NOT NULL DEFAULT ''")) {
            *error = db.lastError();
            return false;
        }
        verificationAdded = true;
    }
    // When each account was made (0: before this was kept, as the seeded accounts are), which the
    // signalling server goes by to tell members from a flood of fresh accounts.
    if (db.query("SELECT name FROM pragma_table_info('users') WHERE name = 'registered'").isEmpty() &&
        !db.execScript("ALTER TABLE users ADD COLUMN registered INTEGER NOT NULL DEFAULT 0")) {
        *error = db.lastError();
        return false;
    }
    if (!keepPasswordsHashed()) {
        *error = QStringLiteral("cannot convert the kept passwords: %1").arg(db.lastError());
        return false;
    }
    if (verificationAdded || db.value("SELECT value FROM meta WHERE key = 'seeded'").isNull()) {
        db.execScript("BEGIN");
        seed(fixturesDir);
        db.run("INSERT OR REPLACE INTO meta(key, value) VALUES('seeded', ?)",
               {QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        if (!db.execScript("COMMIT")) {
            *error = db.lastError();
            db.execScript("ROLLBACK");
            return false;
        }
    }
    return true;
}

bool ApiState::Impl::keepPasswordsHashed() {
    // An older server kept each account's login digest itself (column "passmd5"), with which a
    // copy of the database signed in: each is replaced by its slow salted hash, and what the file
    // and its journal held of the digests is overwritten (secure deletion, then a checkpoint that
    // empties the journal).
    if (!db.query("SELECT name FROM pragma_table_info('users') WHERE name = 'passmd5'").isEmpty() &&
        !db.execScript("ALTER TABLE users RENAME COLUMN passmd5 TO passhash"))
        return false;
    bool ok = false;
    const auto plain = db.query("SELECT uid, passhash FROM users WHERE passhash IS NOT NULL AND passhash NOT LIKE 'pbkdf2-sha256$%'",
                                {}, &ok);
    if (!ok)
        return false;
    if (plain.isEmpty())
        return true;
    const bool converted = db.transaction([&] {
        for (const auto &row : plain) {
            const QString kept = PasswordHash::make(cellText(row[1]));
            if (kept.isEmpty() || !db.run("UPDATE users SET passhash = ? WHERE uid = ?", {kept, row[0]}))
                return false;
        }
        return true;
    });
    if (converted)
        std::fprintf(stderr, "devserver: %lld kept password digests are kept as salted hashes now\n", qlonglong(plain.size()));
    return converted && db.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
}

bool ApiState::Impl::createAreas(const QString &fixturesDir) {
    context = std::make_unique<ApiContext>(ApiContext{
        db, dataDir, [this](qint64 uid) { return userObject(uid); },
        [this](const Request &r, const char *where, QVariantList params) { return userList(r, where, std::move(params)); },
        [this](qint64 tid) { return postObject(tid); },
        [this](const Request &r, const char *where, QVariantList params) {
            return topicList(r, where, std::move(params), true);
        },
        *signalLink});
    auto blacklist = std::make_unique<BlacklistArea>(*context);
    auto messages = std::make_unique<MessageArea>(*context, *blacklist);
    areas.push_back(std::move(blacklist));
    areas.push_back(std::move(messages));
    auto album = std::make_unique<AlbumArea>(*context);
    AlbumArea &albums = *album;
    areas.push_back(std::move(album));
    areas.push_back(std::make_unique<BindingArea>(*context, fixturesDir));
    const QString seed = LibraryArea::defaultSeedDir();
    areas.push_back(std::make_unique<GiftArea>(*context, fixturesDir + QStringLiteral("/api/content/live/giftlist.json"),
                                               seed.isEmpty() ? QString() : seed + QStringLiteral("/static")));
    areas.push_back(std::make_unique<NoticeArea>(*context));
    areas.push_back(std::make_unique<LevelArea>());
    auto signIn = std::make_unique<SignInArea>(*context);
    this->signIn = signIn.get();
    areas.push_back(std::move(signIn));
    areas.push_back(std::make_unique<ChorusArea>(*context));
    auto rooms = std::make_unique<RoomArea>(*context, fixturesDir, RoomArea::defaultRoomsFile());
    // Installed after the rooms: the stored own rooms answer before the rooms file's.
    auto roomAdmin = std::make_unique<RoomAdminArea>(*context, *rooms, fixturesDir);
    this->roomAdmin = roomAdmin.get();
    auto families = std::make_unique<FamilyArea>(*context, *rooms, fixturesDir);
    rooms->setSignalSync([admin = roomAdmin.get()](const QHash<QString, qint64> &known) { admin->announceMissing(known); });
    areas.push_back(std::move(rooms));
    areas.push_back(std::move(roomAdmin));
    areas.push_back(std::move(families));
    auto library = std::make_unique<LibraryArea>(*context, seed.isEmpty() ? QString() : seed + QStringLiteral("/static"));
    this->library = library.get();
    areas.push_back(std::move(library));
    areas.push_back(std::make_unique<ProfileArea>(*context, seed.isEmpty() ? QString() : seed + QStringLiteral("/static")));
    areas.push_back(std::make_unique<PaymentArea>(*context, fixturesDir));
    areas.push_back(std::make_unique<RoomPeopleArea>(*context, RoomArea::defaultRoomsFile(), albums,
                                                     seed.isEmpty() ? QString() : seed + QStringLiteral("/static/singers")));
    areas.push_back(std::make_unique<MatchArea>(*context, fixturesDir + QStringLiteral("/api/content/live/matchscores.json")));
    for (const auto &area : areas)
        if (!db.execScript(area->schema()))
            return false;
    return true;
}

void ApiState::Impl::installAreas() {
    const ApiArea::Register on = [this](const char *key, ApiArea::Handler h) {
        handlers.insert(QStringLiteral("/api/") + QString::fromLatin1(key).replace(u'.', u'/'),
                        [h = std::move(h)](Impl &, const Request &r, qint64 caller) { return h(r, caller); });
    };
    for (const auto &area : areas)
        area->install(on);
}

void ApiState::Impl::seed(const QString &fixturesDir) {
    qint64 defaultUid = kDefaultUid;
    const QString api = fixturesDir + QStringLiteral("/api");
    // The account the login fixture answers is the one every anonymous caller acts as.
    QFile login(api + QStringLiteral("/content/user/login.json"));
    if (login.open(QIODevice::ReadOnly)) {
        const QJsonObject user = QJsonDocument::fromJson(login.readAll()).object().value("result").toObject();
        seedUser(user);
        const qint64 uid = user.value("uid").toVariant().toLongLong();
        if (uid > 0)
            defaultUid = uid;
    }
    if (!userExists(defaultUid))
        db.run("INSERT OR IGNORE INTO users(uid, username, nickname) VALUES(?, 'singer', '歌手')", {defaultUid});
    db.run("INSERT OR REPLACE INTO meta(key, value) VALUES('default_uid', ?)", {QString::number(defaultUid)});
    if (fixturesDir.isEmpty())
        return;
    // Every post, user and accompaniment some fixture reply holds, in a stable order.
    QStringList files;
    QDirIterator it(api, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &path : files) {
        QFile f(path);
        if (f.size() > 4 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        seedValue(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    }
}

void ApiState::Impl::seedValue(const QJsonValue &v) {
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            seedValue(e);
        return;
    }
    if (!v.isObject())
        return;
    const QJsonObject o = v.toObject();
    if (o.contains("tid") && o.contains("type") && o.contains("content") && o.contains("uid")) {
        seedPost(o);
    } else if (o.contains("uid") && (o.contains("username") || o.contains("nickname"))) {
        seedUser(o);
    } else if (o.contains("bzid") && o.contains("name") && (o.contains("singer") || o.contains("artist"))) {
        db.run("INSERT OR IGNORE INTO songs(bzid, name, artist) VALUES(?, ?, ?)",
               {o.value("bzid").toVariant().toString(), o.value("name").toString(),
                o.contains("singer") ? o.value("singer").toString() : o.value("artist").toString()});
    }
    for (auto i = o.begin(); i != o.end(); ++i)
        if (i.value().isObject() || i.value().isArray())
            seedValue(i.value());
}

void ApiState::Impl::seedUser(const QJsonObject &o) {
    const qint64 uid = o.value("uid").toVariant().toLongLong();
    if (uid <= 0)
        return;
    const QString username = o.value("username").toString();
    db.run("INSERT OR IGNORE INTO users(uid, username, nickname, gender, level, levelname, face)"
           " VALUES(?, ?, ?, ?, ?, ?, ?)",
           {uid, username.isEmpty() ? QVariant() : QVariant(username), o.value("nickname").toString(),
            std::max<qlonglong>(1, o.value("gender").toVariant().toLongLong()),
            std::max<qlonglong>(1, o.value("level").toVariant().toLongLong()), o.value("levelname").toString(),
            o.value("face").toString()});
    // Whichever fixture names the user first, a record that says he is verified makes him so.
    if (const QString auth = o.value("auth").toString(); !auth.isEmpty())
        db.run("UPDATE users SET auth = ? WHERE uid = ? AND auth = ''", {auth, uid});
}

void ApiState::Impl::seedPost(const QJsonObject &o) {
    const qint64 tid = o.value("tid").toVariant().toLongLong();
    if (tid <= 0)
        return;
    seedUser(o);
    const QString content = o.value("content").toString();
    const QString fcid = contentValue(content, QStringLiteral("fcid"));
    db.run("INSERT OR IGNORE INTO posts(tid, uid, type, totid, content, fcid, addtime, listened, liked_seed)"
           " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {tid, o.value("uid").toVariant().toLongLong(), o.value("type").toString(),
            o.value("totid").toVariant().toLongLong(), content, fcid.isEmpty() ? QVariant() : QVariant(fcid),
            o.value("addtime").toVariant().toLongLong(), o.value("listened_count").toVariant().toLongLong(),
            o.value("liked_count").toVariant().toLongLong()});
}

Reply ApiState::Impl::writePost(const Request &r, qint64 uid, const QString &type) {
    const QString content = requestParam(r, "content");
    if (content.trimmed().isEmpty() && type == QLatin1String("first"))
        return apiError(104, QStringLiteral("微博内容不能为空"));
    if (badText(content))
        return apiError(513, QStringLiteral("内容太多"));
    qint64 totid = 0;
    if (type != QLatin1String("first")) {
        const QString raw = requestParam(r, "totid");
        if (raw.isEmpty())
            return apiError(40, QStringLiteral("微博ID为空"));
        totid = requestId(r, "totid");
        if (!postExists(totid))
            return apiError(105, QStringLiteral("对不起,原始微博已删除,不能评论或转发"));
        if ((type == QLatin1String("reply") || type == QLatin1String("both")) && content.trimmed().isEmpty())
            return apiError(104, QStringLiteral("微博内容不能为空"));
    }
    auto lock = db.lock();
    const qint64 tid = addPost(uid, type, totid, content, QString());
    if (!tid)
        return apiError(200, QStringLiteral("数据库操作错误"));
    return okReply(QStringLiteral("ok"), {{"tid", QString::number(tid)}});
}

QJsonObject ApiState::Impl::finishUpload(const Request &r, const QString &file, const QString &uploadKey) {
    auto lock = db.lock();
    // A retried last block answers the post the upload already made.
    const QVariant done = db.value("SELECT tid FROM works WHERE upload_key = ?", {uploadKey});
    if (!done.isNull())
        return postObject(done.toLongLong());
    const QString content = requestParam(r, "content");
    // The account that asks, never the "uid" the form names.
    const qint64 uid = caller(r);
    if (!userExists(uid))
        return {};
    const QString bzid = requestParam(r, "bzid");
    const bool video = requestParam(r, "media") == QLatin1String("v");
    const QString ext = video ? QStringLiteral("mp4") : QStringLiteral("m4a");
    qint64 fcid = db.value("SELECT MAX(fcid) FROM works").toLongLong();
    fcid = std::max(fcid, db.value("SELECT MAX(CAST(fcid AS INTEGER)) FROM posts").toLongLong());
    fcid = std::max<qint64>(fcid, 9000) + 1;
    const QString target = dataDir + QStringLiteral("/works/%1.%2").arg(fcid).arg(ext);
    QFile::remove(target);
    if (!keepCopy(file, target))
        return {};
    const auto song = db.query("SELECT name, artist FROM songs WHERE bzid = ?", {bzid});
    const QString name = song.isEmpty() ? QStringLiteral("伴奏%1").arg(bzid) : cellText(song.front()[0]);
    const QString artist = song.isEmpty() ? QString() : cellText(song.front()[1]);
    QString postContent = QStringLiteral("name=%1&artist=%2&bzid=%3&fcid=%4")
                              .arg(pairSafe(name), pairSafe(artist), pairSafe(bzid))
                              .arg(fcid);
    if (video)
        postContent += QStringLiteral("&media=v");
    postContent += QStringLiteral("&real=") + pairSafe(content.left(kMaxText));
    db.execScript("BEGIN");
    const qint64 tid = addPost(uid, QStringLiteral("first"), 0, postContent, QString::number(fcid));
    const bool stored = tid && db.run("INSERT INTO works(fcid, upload_key, uid, bzid, media, path, size, ext, tid)"
                                      " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                      {fcid, uploadKey, uid, bzid, video ? QStringLiteral("v") : QString(""),
                                       target, QFileInfo(target).size(), ext, tid});
    if (!stored || !db.execScript("COMMIT")) {
        db.execScript("ROLLBACK");
        QFile::remove(target);
        return {};
    }
    return postObject(tid);
}

std::optional<ApiState::Impl::ServedWork> ApiState::Impl::servedWork(qint64 fcid) {
    const auto rows = db.query("SELECT w.path, w.ext, w.tid, p.deleted FROM works w LEFT JOIN posts p ON p.tid = w.tid"
                               " WHERE w.fcid = ?",
                               {fcid});
    if (!rows.isEmpty()) {
        if (rows.front()[3].isNull() || rows.front()[3].toInt() != 0)
            return std::nullopt;
        return ServedWork{cellText(rows.front()[0]), cellText(rows.front()[1]), rows.front()[2]};
    }
    // The seeded works were never uploaded here: their posts name them, and the fixtures' one
    // recording stands in for each.
    const QVariant tid = db.value("SELECT MIN(tid) FROM posts WHERE CAST(fcid AS INTEGER) = ? AND deleted = 0", {fcid});
    if (fcid <= 0 || tid.isNull() || !QFileInfo(seededWorkFile).isFile())
        return std::nullopt;
    return ServedWork{QFileInfo(seededWorkFile).canonicalFilePath(), QFileInfo(seededWorkFile).canonicalFilePath().section(u'.', -1), tid};
}

// "content.url.song": the recording file of a work; a deleted work is gone. A play counts one
// listen of the work's post: a player asks from the start with a Range request (to learn whether
// it can seek), while the app's downloads ask without one (or resume further on), and a fetch to
// keep the file is no listen.
DevServer::Reply ApiState::Impl::workFile(const Request &r) {
    const auto work = servedWork(requestId(r, "fcid"));
    if (!work) {
        Reply gone = apiError(41, QStringLiteral("该作品已不存在"));
        gone.status = 404;
        return gone;
    }
    // Sent from the file as the client reads it: a work may be as large as an upload allows.
    auto f = std::make_shared<QFile>(work->path);
    if (!f->open(QIODevice::ReadOnly))
        return apiError(118, QStringLiteral("上传歌曲不合法"));
    Reply sent = DevServer::fileReply(std::move(f), work->ext == QLatin1String("mp4") ? "video/mp4"
                                                   : work->ext == QLatin1String("mp3") ? "audio/mpeg"
                                                                                       : "audio/mp4");
    // Only a play that is sent counts: one the server is too busy to send now is none.
    const QString range = r.header(QStringLiteral("Range")).trimmed();
    if (sent.file && r.method == QLatin1String("GET") && range.startsWith(QLatin1String("bytes=0-")))
        db.run("UPDATE posts SET listened = listened + 1 WHERE tid = ?", {work->tid});
    return sent;
}

std::optional<DevServer::Reply> ApiState::Impl::popularPeople() {
    QFile f(popularFixture);
    if (popularFixture.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonObject result = QJsonDocument::fromJson(f.readAll()).object().value("result").toObject();
    QJsonArray users;
    auto lock = db.lock();
    for (const QJsonValue &v : result.value("users").toArray()) {
        QJsonObject user = v.toObject();
        const qint64 uid = user.value("uid").toVariant().toLongLong();
        const QJsonObject known = uid > 0 ? userObject(uid) : QJsonObject();
        for (auto i = known.begin(); i != known.end(); ++i)
            user[i.key()] = i.value();
        if (!known.isEmpty())
            user["liked_count"] = cellText(db.value("SELECT COUNT(*) FROM likes l JOIN posts p ON p.tid = l.tid"
                                                    " WHERE p.uid = ? AND p.deleted = 0", {uid}));
        users.append(user);
    }
    result["users"] = users;
    return okReply(result);
}

// "content.url.fanchang": size, type and address of the file "content.url.song" serves for a work.
DevServer::Reply ApiState::Impl::workInfo(const Request &r) {
    const qint64 fcid = requestId(r, "fcid");
    const auto work = servedWork(fcid);
    if (!work)
        return apiError(41, QStringLiteral("该作品已不存在"));
    Reply reply;
    reply.body = compactJson({{"size", QString::number(QFileInfo(work->path).size())},
                              {"type", work->ext},
                              {"fullpath", serverOrigin(r) + QStringLiteral("/api/content/url/song?type=bzurl&fcid=%1").arg(fcid)}});
    return reply;
}

void ApiState::Impl::installHandlers() {
    auto on = [this](const char *key, Handler h) {
        QString path = QStringLiteral("/api/") + QString::fromLatin1(key).replace(u'.', u'/');
        handlers.insert(path, std::move(h));
    };

    // Posts.
    on("content.weibo.new", [](Impl &s, const Request &r, qint64 me) { return s.writePost(r, me, "first"); });
    on("content.weibo.new_comment", [](Impl &s, const Request &r, qint64 me) { return s.writePost(r, me, "reply"); });
    on("content.weibo.new_forward", [](Impl &s, const Request &r, qint64 me) { return s.writePost(r, me, "forward"); });
    on("content.weibo.new_comment_forward",
       [](Impl &s, const Request &r, qint64 me) { return s.writePost(r, me, "both"); });
    on("content.weibo.show", [](Impl &s, const Request &r, qint64) {
        if (requestParam(r, "id").isEmpty())
            return apiError(40, QStringLiteral("微博ID为空"));
        const QJsonObject post = s.postObject(requestId(r, "id"));
        return post.isEmpty() ? apiError(41, QStringLiteral("该帖已不存在")) : okReply(post);
    });
    on("content.weibo.del", [](Impl &s, const Request &r, qint64 me) {
        const qint64 tid = requestId(r, "id");
        if (requestParam(r, "id").isEmpty())
            return apiError(40, QStringLiteral("微博ID为空"));
        auto lock = s.db.lock();
        const QVariant owner = s.db.value("SELECT uid FROM posts WHERE tid = ? AND deleted = 0", {tid});
        if (owner.isNull())
            return apiError(41, QStringLiteral("该帖已不存在"));
        // The author deletes a post; the owner of the answered post may also delete a comment on it.
        const QVariant answeredOwner = s.db.value(
            "SELECT o.uid FROM posts p JOIN posts o ON o.tid = p.totid WHERE p.tid = ? AND p.type IN ('reply','both')", {tid});
        if (owner.toLongLong() != me && (answeredOwner.isNull() || answeredOwner.toLongLong() != me))
            return apiError(42, QStringLiteral("没有权限删除该帖"));
        if (!s.db.run("UPDATE posts SET deleted = 1 WHERE tid = ?", {tid}))
            return apiError(106, QStringLiteral("微博删除失败"));
        return okReply(QStringLiteral("ok"));
    });
    on("content.weibo.favorite", [](Impl &s, const Request &r, qint64 me) {
        const qint64 tid = requestId(r, "id");
        if (!s.postExists(tid))
            return apiError(41, QStringLiteral("该帖已不存在"));
        s.db.run("INSERT OR IGNORE INTO favorites(uid, tid, added) VALUES(?, ?, ?)",
                 {me, tid, QDateTime::currentSecsSinceEpoch()});
        return okReply(QStringLiteral("ok"));
    });
    on("content.weibo.unfavorite", [](Impl &s, const Request &r, qint64 me) {
        const qint64 tid = requestId(r, "id");
        if (!tid)
            return apiError(40, QStringLiteral("微博ID为空"));
        if (!s.db.run("DELETE FROM favorites WHERE uid = ? AND tid = ?", {me, tid}))
            return apiError(39, QStringLiteral("取消收藏失败"));
        return okReply(QStringLiteral("ok"));
    });
    on("content.weibo.like", [](Impl &s, const Request &r, qint64 me) {
        // A like names the work ("fcid"); it goes to the work's own post.
        const QString fcid = requestParam(r, "fcid").trimmed();
        if (fcid.isEmpty())
            return apiError(115, QStringLiteral("参数错误"));
        auto lock = s.db.lock();
        const QVariant tid = s.db.value(
            "SELECT tid FROM posts WHERE fcid = ? AND deleted = 0 ORDER BY (type = 'first') DESC, tid LIMIT 1", {fcid});
        if (tid.isNull())
            return apiError(41, QStringLiteral("该帖已不存在"));
        s.db.run("INSERT OR IGNORE INTO likes(uid, tid) VALUES(?, ?)", {me, tid});
        return okReply(QJsonObject{{"count", s.postObject(tid.toLongLong(), false).value("liked_count")}});
    });

    // Timelines.
    on("content.weibo.recent_topics", [](Impl &s, const Request &r, qint64) {
        return s.topicList(r, "p.type IN ('first','forward','both')", {}, false);
    });
    on("content.user.recent_topics", [](Impl &s, const Request &r, qint64 me) {
        // A user's posts, as the zone lists them: what the user wrote and forwarded, not the
        // comments on other posts.
        const qint64 uid = requestParam(r, "uid").isEmpty() ? me : requestId(r, "uid");
        return s.topicList(r, "p.uid = ? AND p.type IN ('first','forward','both')", {uid}, false);
    });
    auto friends = [](Impl &s, const Request &r, qint64 me) {
        if (requestParam(r, "filter") == QLatin1String("first"))
            return s.topicList(r, "p.type = 'first' AND (p.uid = ? OR p.uid IN (SELECT target FROM follows WHERE uid = ?))",
                               {me, me}, false);
        return s.topicList(r,
                           "p.type IN ('first','forward','both') AND"
                           " (p.uid = ? OR p.uid IN (SELECT target FROM follows WHERE uid = ?))",
                           {me, me}, false);
    };
    // The chorus hall: the newest works anyone may join, newest first.
    on("content.weibo.hechang_topics", [](Impl &s, const Request &r, qint64) {
        return s.topicList(r, "p.type = 'first' AND p.fcid IS NOT NULL", {}, false);
    });
    on("content.user.myfriend_topics", friends);
    on("content.user.myfriend_topics_filter", friends);
    on("content.user.myfavorite_topics", [](Impl &s, const Request &r, qint64 me) {
        const qint64 uid = requestParam(r, "uid").isEmpty() ? me : requestId(r, "uid");
        return s.topicList(r, "p.tid IN (SELECT tid FROM favorites WHERE uid = ?)", {uid}, true);
    });
    on("content.user.myfavorite_topics_short", [](Impl &s, const Request &, qint64 me) {
        QJsonArray ids;
        for (const auto &row : s.db.query("SELECT f.tid FROM favorites f JOIN posts p ON p.tid = f.tid"
                                          " WHERE f.uid = ? AND p.deleted = 0 ORDER BY f.added DESC, f.tid DESC",
                                          {me}))
            ids.append(cellText(row[0]));
        return okReply(QJsonObject{{"total", QString::number(ids.size())}, {"topics", ids}});
    });
    on("content.weibo.topic_comments", [](Impl &s, const Request &r, qint64) {
        if (requestParam(r, "id").isEmpty())
            return apiError(40, QStringLiteral("微博ID为空"));
        return s.topicList(r, "p.totid = ? AND p.type IN ('reply','both')", {requestId(r, "id")}, false, "comments", "p.tid DESC", false);
    });
    on("content.weibo.topic_forwards", [](Impl &s, const Request &r, qint64) {
        if (requestParam(r, "id").isEmpty())
            return apiError(40, QStringLiteral("微博ID为空"));
        return s.topicList(r, "p.totid = ? AND p.type IN ('forward','both')", {requestId(r, "id")}, false, "forwards", "p.tid DESC", false);
    });
    on("content.user.commentme_topics", [](Impl &s, const Request &r, qint64 me) {
        return s.topicList(r,
                           "p.type IN ('reply','both') AND p.uid <> ? AND"
                           " p.totid IN (SELECT tid FROM posts WHERE uid = ?)",
                           {me, me}, false);
    });
    on("content.user.mycomment", [](Impl &s, const Request &r, qint64 me) {
        return s.topicList(r, "p.type IN ('reply','both') AND p.uid = ?", {me}, false);
    });
    auto atMe = [](Impl &s, const Request &r, qint64 me) {
        const QString mention = QStringLiteral("@") + cellText(s.db.value("SELECT nickname FROM users WHERE uid = ?", {me}));
        if (requestParam(r, "filter") == QLatin1String("first"))
            return s.topicList(r, "p.type = 'first' AND instr(p.content, ?) > 0", {mention}, false);
        return s.topicList(r, "instr(p.content, ?) > 0", {mention}, false);
    };
    on("content.user.atme_topics", atMe);
    on("content.user.atme_topics_filter", atMe);
    auto hot = [](Impl &s, const Request &r, qint64) {
        const QString bzid = requestParam(r, "bzid");
        if (!bzid.isEmpty())
            return s.topicList(r, "p.type = 'first' AND p.fcid IS NOT NULL AND instr(p.content, ?) > 0",
                               {QStringLiteral("bzid=") + bzid + u'&'}, true, "topics", "p.listened DESC, p.tid DESC");
        return s.topicList(r, "p.type = 'first' AND p.fcid IS NOT NULL", {}, true, "topics",
                           "p.listened DESC, p.tid DESC");
    };
    on("content.hot.today_topics", hot);
    on("content.hot.history_topics", hot);
    on("content.hot.people", [](Impl &s, const Request &, qint64) { return s.popularPeople(); });

    // Works.
    on("content.url.song", [](Impl &s, const Request &r, qint64) { return s.workFile(r); });
    on("content.url.fanchang", [](Impl &s, const Request &r, qint64) { return s.workInfo(r); });
    on("content.upload.upload_request2", [](Impl &s, const Request &r, qint64) { return s.bank->answerMap(r); });
    on("content.upload.upload2", [](Impl &s, const Request &r, qint64) {
        return r.method != QLatin1String("POST") ? apiError(115, QStringLiteral("参数错误")) : s.bank->answerBlock(r);
    });

    // Accounts and relations.
    on("content.common.register", [](Impl &s, const Request &r, qint64) {
        const QString username = requestParam(r, "username").trimmed();
        const QString password = requestParam(r, "password");
        QString nickname = requestParam(r, "nickname").trimmed();
        if (username.isEmpty() || password.isEmpty())
            return apiError(115, QStringLiteral("参数错误"));
        if (username.size() > 64 || badText(password))
            return apiError(-1, QStringLiteral("只能用汉字,英文,数字和下划线"));
        if (nickname.isEmpty())
            nickname = username;
        if (nickname.size() > 32)
            return apiError(-13, QStringLiteral("昵称过长"));
        auto lock = s.db.lock();
        if (!s.db.value("SELECT uid FROM users WHERE username = ?", {username}).isNull())
            return apiError(-3, QStringLiteral("用户名已经存在"));
        if (!s.db.value("SELECT uid FROM users WHERE nickname = ?", {nickname}).isNull())
            return apiError(-9, QStringLiteral("昵称已经存在"));
        // Accounts are not made in bulk: a few a device, a hundred over all, in ten minutes. Only
        // a registration that would make one counts, so refused ones make nobody wait.
        if (std::optional<Reply> refused = s.signIn->registrationRefusal(r))
            return *refused;
        // Never kept as the digest logins send (MD5 of the name followed by the password's MD5),
        // which a copy of the database would sign in with: a slow salted hash of it.
        const QString kept = PasswordHash::make(md5Hex(username + md5Hex(password)));
        if (kept.isEmpty() ||
            !s.db.run("INSERT INTO users(username, nickname, passhash, email, registered) VALUES(?, ?, ?, ?, ?)",
                      {username, nickname, kept, requestParam(r, "email"), QDateTime::currentSecsSinceEpoch()}))
            return apiError(0, QStringLiteral("注册的时候出错了！"));
        const qint64 uid = s.db.lastInsertId();
        s.bindDevice(r, uid);
        return okReply(QString::number(uid));
    });
    // Name checks of registration and profile editing: a name already taken is refused.
    on("content.user.checkusername", [](Impl &s, const Request &r, qint64) {
        const QString name = requestParam(r, "username").trimmed();
        if (name.isEmpty() || badText(name))
            return apiError(115, QStringLiteral("参数错误"));
        if (!s.db.value("SELECT uid FROM users WHERE username = ?", {name}).isNull())
            return apiError(-3, QStringLiteral("用户名已经存在"));
        return okReply(QStringLiteral("ok"));
    });
    on("content.user.checknickname", [](Impl &s, const Request &r, qint64 me) {
        const QString name = requestParam(r, "nickname").trimmed();
        if (name.isEmpty() || badText(name))
            return apiError(115, QStringLiteral("参数错误"));
        if (name.size() > 32)
            return apiError(-13, QStringLiteral("昵称过长"));
        if (!s.db.value("SELECT uid FROM users WHERE nickname = ? AND uid <> ?", {name, me}).isNull())
            return apiError(-9, QStringLiteral("昵称已经存在"));
        return okReply(QStringLiteral("ok"));
    });
    on("content.user.login", [](Impl &s, const Request &r, qint64) {
        auto checked = s.signIn->checkPassword(r, requestParam(r, "__API__[username]"), requestParam(r, "__API__[password]"));
        if (auto *refused = std::get_if<Reply>(&checked))
            return *refused;
        auto lock = s.db.lock();
        const qint64 uid = std::get<qint64>(checked);
        s.bindDevice(r, uid);
        return okReply(s.userObject(uid));
    });
    on("content.user.logout", [](Impl &s, const Request &r, qint64 me) {
        // The token it is called with ends here, and with it the room tickets made for it.
        const std::optional<SignInArea::Session> ended = s.signIn->endToken(requestParam(r, "sig"));
        // Only the device's own account lets it go.
        const QString duid = r.queryValue(QStringLiteral("duid"));
        if (!duid.isEmpty() && me)
            s.db.run("DELETE FROM devices WHERE duid = ? AND uid = ?", {duid, me});
        // The room tickets of this sign-in end with it, told to the signalling server until it
        // took them (see SessionEnds).
        if (ended)
            s.sessionEnds->end(ended->uid, ended->expires, ended->id);
        return okReply(QStringLiteral("ok"));
    });
    auto info = [](Impl &s, const Request &r, qint64 me) {
        const qint64 uid = requestParam(r, "uid").isEmpty() ? me : requestId(r, "uid");
        const QJsonObject user = s.userObject(uid);
        return user.isEmpty() ? apiError(505, QStringLiteral("该用户不存在")) : okReply(user);
    };
    on("content.user.info", info);
    on("content.user.simple_user_info", info);
    on("content.user.follownew", [](Impl &s, const Request &r, qint64 me) {
        const qint64 target = requestId(r, "uid");
        if (requestParam(r, "uid").isEmpty())
            return apiError(100, QStringLiteral("用户ID为空"));
        if (!s.userExists(target) || target == me)
            return apiError(101, QStringLiteral("用户ID错误"));
        // A follow that is already there is said so: the app corrects its button from this code.
        auto lock = s.db.lock();
        if (!s.db.value("SELECT 1 FROM follows WHERE uid = ? AND target = ?", {me, target}).isNull())
            return apiError(121, QStringLiteral("已关注此用户"));
        if (!s.db.run("INSERT INTO follows(uid, target, added) VALUES(?, ?, ?)",
                      {me, target, QDateTime::currentSecsSinceEpoch()}))
            return apiError(1001, QStringLiteral("添加关注失败"));
        return okReply(QStringLiteral("follownew is ok"));
    });
    on("content.user.followdel", [](Impl &s, const Request &r, qint64 me) {
        if (requestParam(r, "uid").isEmpty())
            return apiError(100, QStringLiteral("用户ID为空"));
        const qint64 target = requestId(r, "uid");
        auto lock = s.db.lock();
        if (s.db.value("SELECT 1 FROM follows WHERE uid = ? AND target = ?", {me, target}).isNull())
            return apiError(122, QStringLiteral("尚未关注此用户"));
        if (!s.db.run("DELETE FROM follows WHERE uid = ? AND target = ?", {me, target}))
            return apiError(1002, QStringLiteral("取消关注失败"));
        return okReply(QStringLiteral("followdel is ok"));
    });
    on("content.user.relationship", [](Impl &s, const Request &r, qint64 me) {
        const qint64 source = requestParam(r, "source_id").isEmpty() ? me : requestId(r, "source_id");
        const qint64 target = requestId(r, "target_id");
        if (!target)
            return apiError(109, QStringLiteral("target_id 为空"));
        auto follows = [&](qint64 a, qint64 b) {
            return !s.db.value("SELECT 1 FROM follows WHERE uid = ? AND target = ?", {a, b}).isNull();
        };
        const QJsonObject src{{"id", QString::number(source)},
                              {"following", follows(source, target) ? "1" : "0"},
                              {"followed_by", follows(target, source) ? "1" : "0"}};
        const QJsonObject dst{{"id", QString::number(target)},
                              {"following", follows(target, source) ? "1" : "0"},
                              {"followed_by", follows(source, target) ? "1" : "0"}};
        return okReply(QJsonObject{{"source", src}, {"target", dst}});
    });
    on("content.user.fans", [](Impl &s, const Request &r, qint64 me) {
        const qint64 uid = requestParam(r, "uid").isEmpty() ? me : requestId(r, "uid");
        return s.userList(r, "u.uid IN (SELECT uid FROM follows WHERE target = ?)", {uid});
    });
    on("content.user.follow", [](Impl &s, const Request &r, qint64 me) {
        const qint64 uid = requestParam(r, "uid").isEmpty() ? me : requestId(r, "uid");
        return s.userList(r, "u.uid IN (SELECT target FROM follows WHERE uid = ?)", {uid});
    });
    on("content.user.user_friends", [](Impl &s, const Request &r, qint64 me) {
        return s.userList(r,
                          "u.uid IN (SELECT a.target FROM follows a JOIN follows b"
                          " ON b.uid = a.target AND b.target = a.uid WHERE a.uid = ?)",
                          {me});
    });
    on("content.user.search", [](Impl &s, const Request &r, qint64) {
        const QString nick = requestParam(r, "nickname");
        if (nick.trimmed().isEmpty() || badText(nick))
            return apiError(115, QStringLiteral("参数错误"));
        return s.userList(r, "instr(u.nickname, ?) > 0", {nick});
    });
    on("content.user.recent_like", [](Impl &s, const Request &r, qint64 me) {
        const qint64 uid = requestParam(r, "uid").isEmpty() ? me : requestId(r, "uid");
        return s.userList(r,
                          "u.uid IN (SELECT l.uid FROM likes l JOIN posts p ON p.tid = l.tid WHERE p.uid = ?)",
                          {uid});
    });
}

ApiState::ApiState() : d(std::make_unique<Impl>()) {}

ApiState::~ApiState() = default;

std::unique_ptr<ApiState> ApiState::open(const QString &dataDir, const QString &fixturesDir, QString *error,
                                         std::shared_ptr<SignalLink> signalLink) {
    QString ignored;
    QString *err = error ? error : &ignored;
    std::unique_ptr<ApiState> state(new ApiState());
    Impl *d = state->d.get();
    d->signalLink = signalLink ? std::move(signalLink) : std::make_shared<SignalLink>();
    d->dataDir = QDir(dataDir).absolutePath();
    if (!d->create(fixturesDir, err))
        return nullptr;
    d->sessionEnds = std::make_unique<SessionEnds>(d->db, *d->signalLink);
    d->bankOwner = std::make_unique<UploadBank>(d->dataDir + QStringLiteral("/uploads"));
    d->bank = d->bankOwner.get();
    d->bank->setPostMaker([d](const Request &r, const QString &file, const QString &key) {
        return d->finishUpload(r, file, key);
    });
    // An upload is the asking account's, whatever "uid" its form names.
    d->bank->setOwnerOf([d](const Request &r) { return QString::number(d->caller(r)); });
    d->installHandlers();
    d->installAreas();
    // The songs the build made, until a library of one's own replaces them.
    if (const QString seed = LibraryArea::defaultSeedDir(); !seed.isEmpty())
        d->library->importFolder(seed + QStringLiteral("/library"), [](const QString &line) {
            std::fprintf(stderr, "devserver: %s\n", qPrintable(line));
        });
    return state;
}

int ApiState::importLibrary(const QString &dir, const std::function<void(const QString &)> &warn) {
    return d->library->importFolder(dir, warn);
}

QString ApiState::dataDir() const {
    return d->dataDir;
}

QString ApiState::databasePath() const {
    return d->dataDir + QStringLiteral("/devserver.sqlite");
}

void ApiState::introduceCaller(const DevServer::Request &request) {
    if (!d->signalLink->isConfigured())
        return;
    const qint64 caller = d->caller(request);
    QJsonObject account;
    QHash<QString, QJsonObject> songs;
    {
        auto lock = d->db.lock();
        account = d->signalAccount(caller);
        songs = d->signalSongs();
    }
    // Without the lock: the signalling server may be slow to answer.
    if (!account.isEmpty())
        d->signalLink->putUser(account);
    d->signalLink->putSongs(songs);
}

bool ApiState::bringSignallingUpToDate() {
    QHash<QString, QJsonObject> songs;
    QList<QJsonObject> accounts;
    {
        auto lock = d->db.lock();
        songs = d->signalSongs();
        const auto rows = d->db.query("SELECT uid FROM tokens WHERE expires > ? UNION SELECT uid FROM devices",
                                      {QDateTime::currentSecsSinceEpoch()});
        for (const auto &row : rows)
            if (const QJsonObject account = d->signalAccount(row[0].toLongLong()); !account.isEmpty())
                accounts.append(account);
    }
    // Without the lock: the signalling server may be slow to answer.
    bool ok = d->signalLink->putSongs(songs);
    for (const QJsonObject &account : accounts)
        ok = d->signalLink->putUser(account) && ok;
    return d->roomAdmin->announceMissing({}) && ok;
}

QString ApiState::accountFace(qint64 uid) const {
    if (uid <= 0)
        return QString();
    auto lock = d->db.lock();
    return cellText(d->db.value("SELECT face FROM users WHERE uid = ?", {uid}));
}

QString ApiState::accountAuth(qint64 uid) const {
    if (uid <= 0)
        return QString();
    auto lock = d->db.lock();
    return cellText(d->db.value("SELECT auth FROM users WHERE uid = ?", {uid}));
}

bool ApiState::isNewAccount(qint64 uid) const {
    if (uid <= 0)
        return false;
    auto lock = d->db.lock();
    const QVariant made = d->db.value("SELECT registered FROM users WHERE uid = ?", {uid});
    return !made.isNull() && made.toLongLong() > QDateTime::currentSecsSinceEpoch() - kNewAccountSeconds;
}

SignInArea &ApiState::signIn() {
    return *d->signIn;
}

qint64 ApiState::signedInAccount(const DevServer::Request &request) const {
    return d->signIn->signedInUser(request);
}

std::optional<DevServer::Reply> ApiState::answer(const DevServer::Request &request) {
    const auto it = d->handlers.constFind(request.path);
    if (it == d->handlers.constEnd()) {
        for (const auto &area : d->areas)
            if (std::optional<Reply> reply = area->answerPath(request, 0))
                return reply;
        return std::nullopt;
    }
    // A call the caller may not make is refused before any part answers it.
    const SignInArea::Asker asker = d->asker(request);
    if (asker.refusal)
        return asker.refusal;
    std::optional<Reply> reply = (*it)(*d, request, asker.uid);
    if (reply)
        for (const auto &area : d->areas)
            area->afterAnswer(request, asker.uid, *reply);
    return reply;
}

}  // namespace sv::dev
