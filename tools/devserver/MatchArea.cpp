#include "MatchArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "SignalLink.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>

namespace sv::dev {

using namespace api;

MatchArea::MatchArea(ApiContext &context, QString seedFile) : c_(context), seedFile_(std::move(seedFile)) {}

const char *MatchArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS match_turns("
           " id INTEGER PRIMARY KEY AUTOINCREMENT, rid INTEGER NOT NULL, uid INTEGER NOT NULL,"
           " name TEXT NOT NULL DEFAULT '', gender TEXT NOT NULL DEFAULT '0', level TEXT NOT NULL DEFAULT '1',"
           " songname TEXT NOT NULL DEFAULT '', score INTEGER NOT NULL, giftcount INTEGER NOT NULL DEFAULT 0,"
           " giftvalue INTEGER NOT NULL DEFAULT 0);"
           "CREATE INDEX IF NOT EXISTS match_turns_room ON match_turns(rid, uid);"
           // The signalling server's ids of the turns stored (or refused for good), so a turn it
           // tells again before it heard they are stored is stored once; an id goes once the
           // signalling server heard it is stored, or said none wait.
           "CREATE TABLE IF NOT EXISTS match_turn_ids(turn TEXT PRIMARY KEY);"
           "CREATE TABLE IF NOT EXISTS match_seeded(done INTEGER PRIMARY KEY);";
}

void MatchArea::install(const Register &on) {
    on("content.live.songscore", [this](const DevServer::Request &r, qint64 me) { return std::optional(songScore(r, me)); });
    on("content.live.roomrank", [this](const DevServer::Request &r, qint64 me) { return std::optional(roomRank(r, me)); });
}

void MatchArea::seedOnce() {
    if (!c_.db.value("SELECT done FROM match_seeded").isNull())
        return;
    QFile f(seedFile_);
    const QJsonArray turns = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object().value("turns").toArray() : QJsonArray();
    c_.db.transaction([&] {
        for (const QJsonValue &v : turns) {
            const QJsonObject t = v.toObject();
            if (!c_.db.run("INSERT INTO match_turns(rid, uid, name, gender, level, songname, score, giftcount, giftvalue)"
                           " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {t.value("rid").toString().toLongLong(), t.value("uid").toString().toLongLong(), t.value("name").toString(),
                            t.value("gender").toString(), t.value("level").toString(), t.value("songname").toString(),
                            t.value("score").toString().toLongLong(), t.value("giftcount").toString().toLongLong(),
                            t.value("giftvalue").toString().toLongLong()}))
                return false;
        }
        return c_.db.run("INSERT INTO match_seeded(done) VALUES(1)");
    });
}

bool MatchArea::withinRule(const QJsonObject &turn) {
    bool numbers = true;
    auto number = [&](const char *key) {
        bool ok = false;
        const qint64 n = turn.value(QLatin1String(key)).toString().toLongLong(&ok);
        numbers = numbers && ok;
        return n;
    };
    const qint64 score = number("score"), sung = number("sung"), gifts = number("giftcount"), value = number("giftvalue");
    if (!numbers || score < 0 || score > kMaxScore || sung < 0 || gifts < 0 || value < 0)
        return false;
    // No more of a song is sung than the library's song lasts.
    const QVariant length = c_.db.value("SELECT duration_ms FROM library_songs WHERE bzid = ?",
                                        {turn.value("bzid").toString().toLongLong()});
    return length.isNull() || length.toLongLong() <= 0 || sung <= length.toLongLong();
}

void MatchArea::takeFinishedTurns() {
    // Every answer counts the turns finished before its ask: one that comes while another takes
    // waits for the next take, which all waiting asks share.
    std::unique_lock lock(takeMutex_);
    const qint64 mine = takesStarted_ + 1;
    while (takesFinished_ < mine) {
        if (taking_) {
            takeDone_.wait(lock);
            continue;
        }
        taking_ = true;
        const qint64 take = ++takesStarted_;
        lock.unlock();
        takeWaitingTurns();
        lock.lock();
        takesFinished_ = take;
        taking_ = false;
        takeDone_.notify_all();
    }
}

void MatchArea::takeWaitingTurns() {
    for (int piece = 0; piece < kMaxPieces; ++piece) {
        bool more = false;
        // Asked before the database is locked: the link may wait for its answer.
        const std::optional<QJsonArray> turns = c_.signalLink.finishedTurns(&more);
        if (!turns)
            return;
        if (turns->isEmpty()) {
            // None wait there: no id held here can be told again (takes come one at a time).
            auto lock = c_.db.lock();
            c_.db.run("DELETE FROM match_turn_ids");
            return;
        }
        if (!storeTurns(*turns) || !more)
            return;
    }
}

bool MatchArea::storeTurns(const QJsonArray &turns) {
    QStringList done;
    {
        auto lock = c_.db.lock();
        seedOnce();
        // A turn told again (the signalling server did not hear it was stored) is stored once, by
        // its id.
        const bool kept = c_.db.transaction([&] {
            for (const QJsonValue &v : turns) {
                const QJsonObject t = v.toObject();
                const QString id = t.value("turn").toString();
                const qint64 rid = t.value("rid").toString().toLongLong(), uid = t.value("uid").toString().toLongLong();
                if (id.isEmpty())
                    continue;
                done << id;
                if (!c_.db.value("SELECT 1 FROM match_turn_ids WHERE turn = ?", {id}).isNull())
                    continue;
                if (!c_.db.run("INSERT INTO match_turn_ids(turn) VALUES(?)", {id}))
                    return false;
                if (rid <= 0 || uid <= 0 || !withinRule(t)) {
                    std::fprintf(stderr, "devserver: a match turn outside the scoring rule is not kept: %s\n",
                                 QJsonDocument(t).toJson(QJsonDocument::Compact).constData());
                    continue;
                }
                // What the signalling server names is kept as long as a nickname and a song's
                // name may be.
                if (!c_.db.run("INSERT INTO match_turns(rid, uid, name, gender, level, songname, score, giftcount, giftvalue)"
                               " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                               {rid, uid, t.value("name").toString().left(kMaxSingerName), t.value("gender").toString().left(kMaxWord),
                                t.value("level").toString().left(kMaxWord), t.value("songname").toString().left(kMaxSongName),
                                t.value("score").toString().toLongLong(), t.value("giftcount").toString().toLongLong(),
                                t.value("giftvalue").toString().toLongLong()}))
                    return false;
            }
            return true;
        });
        if (!kept) {
            // They stay with the signalling server, which tells them again at the next ask.
            std::fprintf(stderr, "devserver: %lld match turns not kept yet: %s\n", static_cast<long long>(turns.size()),
                         qPrintable(c_.db.lastError()));
            return false;
        }
    }
    // Not heard: they are told again and found stored then.
    if (!c_.signalLink.turnsStored(done))
        return false;
    // Heard: they are not told again.
    auto lock = c_.db.lock();
    c_.db.transaction([&] {
        for (const QString &id : done)
            if (!c_.db.run("DELETE FROM match_turn_ids WHERE turn = ?", {id}))
                return false;
        return true;
    });
    return true;
}

QJsonObject MatchArea::singer(qint64 rid, qint64 uid) {
    const auto rows = c_.db.query("SELECT name, gender, level, MAX(score) FROM match_turns WHERE rid = ? AND uid = ?", {rid, uid});
    QJsonObject o{{"uid", QString::number(uid)}, {"rid", QString::number(rid)}};
    const QJsonObject account = c_.userObject(uid);
    o["nickname"] = account.value("nickname").toString();
    o["gender"] = account.value("gender").toVariant().toString();
    o["level"] = account.value("level").toVariant().toString();
    if (rows.isEmpty() || rows.front()[3].isNull()) {
        o["rank"] = QStringLiteral("-1");
        o["rank_str"] = QStringLiteral("未上榜");
        o["highscore"] = QStringLiteral("0");
        return o;
    }
    const auto &row = rows.front();
    // The turn's own record names the singer where the accounts do not know him.
    if (o.value("nickname").toString().isEmpty())
        o["nickname"] = cellText(row[0]);
    if (o.value("gender").toString().isEmpty())
        o["gender"] = cellText(row[1]);
    if (o.value("level").toString().isEmpty())
        o["level"] = cellText(row[2]);
    const qint64 best = row[3].toLongLong();
    const qint64 ahead = c_.db.value("SELECT COUNT(*) FROM (SELECT uid, MAX(score) AS best FROM match_turns WHERE rid = ?"
                                     " GROUP BY uid) WHERE best > ? OR (best = ? AND uid < ?)",
                                     {rid, best, best, uid}).toLongLong();
    o["rank"] = QString::number(ahead + 1);
    o["rank_str"] = QStringLiteral("第%1名").arg(ahead + 1);
    o["highscore"] = QString::number(best);
    return o;
}

DevServer::Reply MatchArea::songScore(const DevServer::Request &r, qint64 caller) {
    takeFinishedTurns();
    auto lock = c_.db.lock();
    seedOnce();
    const qint64 rid = requestId(r, "rid");
    const qint64 uid = requestId(r, "uid") > 0 ? requestId(r, "uid") : caller;
    const auto rows = c_.db.query("SELECT songname, score, giftcount, giftvalue FROM match_turns WHERE rid = ? AND uid = ?"
                                  " ORDER BY id DESC LIMIT 1", {rid, uid});
    // A singer without a turn here has no place and a score of 0.
    QJsonObject o = singer(rid, uid);
    const bool sung = !rows.isEmpty();
    o["songname"] = sung ? cellText(rows.front()[0]) : QString();
    o["score"] = sung ? cellText(rows.front()[1]) : QStringLiteral("0");
    o["giftcount"] = sung ? cellText(rows.front()[2]) : QStringLiteral("0");
    o["giftvalue"] = sung ? cellText(rows.front()[3]) : QStringLiteral("0");
    return okReply(o);
}

DevServer::Reply MatchArea::roomRank(const DevServer::Request &r, qint64 caller) {
    takeFinishedTurns();
    auto lock = c_.db.lock();
    seedOnce();
    const qint64 rid = requestId(r, "rid");
    QJsonArray top;
    for (const auto &row : c_.db.query("SELECT uid, MAX(score) AS best FROM match_turns WHERE rid = ? GROUP BY uid"
                                       " ORDER BY best DESC, uid ASC LIMIT ?", {rid, kTopSingers}))
        top.append(singer(rid, row[0].toLongLong()));
    const qint64 me = requestId(r, "uid") > 0 ? requestId(r, "uid") : caller;
    return okReply(QJsonObject{{"top", top}, {"user", singer(rid, me)}});
}

}  // namespace sv::dev
