/*
 * Keeps coin balances and gift records in the database and answers the gift calls from them, with
 * a catalogue read from a file once at construction. Only recharging and buying write, and both
 * hold the database lock from reading a balance to storing the new one. Each purchase adds a
 * record, and the lists of gifts, senders and sums are computed from those records on request.
 * Records hold no price, so coins spent are worked out from the loaded catalogue.
 */
#include "GiftArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "SignalLink.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace sv::dev {

using namespace api;

// An oversized, missing or malformed file leaves the catalogue empty: no gift can then be bought,
// and received gifts show just their record's fields.
GiftArea::GiftArea(ApiContext &context, const QString &catalogueFile, QString picturesDir)
    : c_(context), pictures_(std::move(picturesDir)) {
    QFile f(catalogueFile);
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return;
    const QJsonArray gifts =
        QJsonDocument::fromJson(f.readAll()).object().value("result").toObject().value("gifts").toArray();
    for (const QJsonValue &g : gifts) {
        const QJsonObject o = g.toObject();
        // The variant step accepts a gid written as a number or as a string, so 12 and "12" give
        // the same key; a later duplicate replaces the earlier entry.
        const QString gid = o.value("gid").toVariant().toString();
        if (!gid.isEmpty())
            catalogue_.insert(gid, o);
    }
}

const char *GiftArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS balances(uid INTEGER PRIMARY KEY, balance INTEGER NOT NULL);"
           "CREATE TABLE IF NOT EXISTS gift_records(id INTEGER PRIMARY KEY AUTOINCREMENT, gid TEXT NOT NULL,"
           " uid INTEGER NOT NULL, touid INTEGER NOT NULL, giftcount INTEGER NOT NULL, mesg TEXT NOT NULL,"
           " rid TEXT NOT NULL, recvtime INTEGER NOT NULL);"
           "CREATE INDEX IF NOT EXISTS gift_records_touid ON gift_records(touid);";
}

// An account without a row has the start balance; the row is first written by a recharge or a
// purchase, so reading never creates one.
qint64 GiftArea::balance(qint64 uid) const {
    const QVariant v = c_.db.value("SELECT balance FROM balances WHERE uid = ?", {uid});
    return v.isNull() ? kStartBalance : v.toLongLong();
}

void GiftArea::install(const Register &on) {
    on("content.live.getbalance", [this](const DevServer::Request &, qint64 me) {
        return std::optional(okReply(QJsonObject{{"balance", QString::number(balance(me))}, {"uid", QString::number(me)}}));
    });
    on("content.gift.recharge", [this](const DevServer::Request &r, qint64 me) {
        bool good = false;
        const qint64 amount = requestParam(r, "amount").trimmed().toLongLong(&good);
        if (!good || amount <= 0 || amount > kMaxRecharge)
            return std::optional(badParameters());
        // Held until the new balance is stored: without it two recharges of 50 could both read 100
        // and both write 150, losing one.
        auto lock = c_.db.lock();
        const qint64 now = balance(me) + amount;
        if (!c_.db.run("INSERT OR REPLACE INTO balances(uid, balance) VALUES(?, ?)", {me, now}))
            return std::optional(databaseError());
        // Nothing was paid: the reply says the coins are a development credit.
        return std::optional(okReply(QJsonObject{{"gid", QString::number(me)}, {"balance", QString::number(now)}},
                                     {{"credit", "development"}, {"note", QStringLiteral("开发用充值，未付款")}}));
    });
    on("content.live.giftimg", [this](const DevServer::Request &r, qint64) { return picture(r); });
    on("content.live.buygift", [this](const DevServer::Request &r, qint64 me) { return std::optional(buy(r, me)); });
    on("content.live.recentgift", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(received(r, me));
    });
    on("content.live.getgiftbyuser", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(contributors(r, me));
    });
    on("content.live.getmygiftgroup", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(receivedByGift(r, me));
    });
}

// Checks the request from recipient to message, then charges and records it under one lock, and
// only then tells the room. The order decides which error a request with several mistakes gets.
DevServer::Reply GiftArea::buy(const DevServer::Request &r, qint64 me) {
    if (requestParam(r, "touid").trimmed().isEmpty())
        return apiError(511, QStringLiteral("私聊或者送礼物的时候必须指定对象"));
    const qint64 to = requestId(r, "touid");
    if (to == me || c_.userObject(to).isEmpty())
        return apiError(505, QStringLiteral("该用户不存在"));
    const QString gid = requestParam(r, "gid").trimmed();
    const auto gift = catalogue_.constFind(gid);
    if (gift == catalogue_.constEnd())
        return apiError(617, QStringLiteral("礼物已不存在, 请刷新"));
    const QString countText = requestParam(r, "giftcount").trimmed();
    bool good = true;
    // An absent count means one gift; text that is no number clears good and is refused below.
    const int count = countText.isEmpty() ? 1 : countText.toInt(&good);
    if (!good || count < 1 || count > kMaxGiftCount)
        return apiError(527, QStringLiteral("礼物数不正确"));
    const QString mesg = requestParam(r, "mesg");
    if (mesg.size() > 280)
        return apiError(513, QStringLiteral("内容太多"));
    // The price is 64 bits wide before the multiplication: at a price of 300000, 9999 gifts cost
    // 2999700000, more than an int holds.
    const qint64 cost = gift->value("price").toVariant().toLongLong() * count;
    const QString rid = requestParam(r, "rid").trimmed().left(64);
    qint64 left = 0;
    {
        // The lock spans the balance check and the write, so two purchases at once cannot spend
        // the same coins. Its block ends before the signalling calls, which run without it.
        auto lock = c_.db.lock();
        left = balance(me) - cost;
        if (left < 0)
            return apiError(621, QStringLiteral("悦币余额不足"));
        // Balance and record are stored together or not at all: with 100 coins and a cost of 30, a
        // failed insert must not leave 70 and no gift.
        const bool done = c_.db.transaction([&] {
            return c_.db.run("INSERT OR REPLACE INTO balances(uid, balance) VALUES(?, ?)", {me, left}) &&
                   c_.db.run("INSERT INTO gift_records(gid, uid, touid, giftcount, mesg, rid, recvtime)"
                             " VALUES(?, ?, ?, ?, ?, ?, ?)",
                             {gid, me, to, count, mesg, rid, QDateTime::currentSecsSinceEpoch()});
        });
        if (!done)
            return databaseError();
    }
    // A gift bought in a room is seen there: the room hears of it by the names this server holds.
    // The purchase stands whether or not the signalling server is reached.
    if (!rid.isEmpty() && c_.signalLink.isConfigured()) {
        // Both users go out ahead of the announcement, which itself names them by id alone.
        c_.signalLink.putUser(c_.userObject(me));
        c_.signalLink.putUser(c_.userObject(to));
        c_.signalLink.announceGift({rid, QString::number(me), QString::number(to), gid, QString::number(count),
                                    mesg, QString::number(cost)});
    }
    QJsonObject o = *gift;
    o["giftcount"] = QString::number(count);
    o["touid"] = QString::number(to);
    o["uid"] = QString::number(me);
    o["balance"] = QString::number(left);
    return okReply(o);
}

std::optional<DevServer::Reply> GiftArea::picture(const DevServer::Request &r) const {
    if (pictures_.isEmpty())
        return std::nullopt;
    // One picture a gift serves every size; a gift without one shows a wrapped box.
    static const QRegularExpression id(QStringLiteral("^[0-9]{1,9}$"));
    // The gid becomes part of a file name, so only one to nine digits are let through: "7" gives
    // gifts/7.png, while "a/b" or an empty gid gives gifts/default.png.
    const QString gid = requestParam(r, "gid").trimmed();
    QString path = pictures_ + QStringLiteral("/gifts/%1.png").arg(id.match(gid).hasMatch() ? gid : QStringLiteral("default"));
    if (!QFile::exists(path))
        path = pictures_ + QStringLiteral("/gifts/default.png");
    return DevServer::fileReplyAt(path, "image/png");
}

// Pages by record id: id_max is included, id_min is not, and an id_max of 0 sets no upper bound.
// With ids 1 to 50, id_max 30, id_min 0 and a count of 20, the rows are 30 down to 11. The total
// ignores both cursors.
DevServer::Reply GiftArea::received(const DevServer::Request &r, qint64 me) {
    const qint64 uid = requestParam(r, "uid").trimmed().isEmpty() ? me : requestId(r, "uid");
    const int count = pageSize(r);
    const qint64 total = c_.db.value("SELECT COUNT(*) FROM gift_records WHERE touid = ?", {uid}).toLongLong();
    const auto rows = c_.db.query(
        "SELECT g.id, g.gid, g.uid, g.touid, g.giftcount, g.mesg, g.recvtime, u.nickname, u.face, u.gender"
        " FROM gift_records g LEFT JOIN users u ON u.uid = g.uid"
        " WHERE g.touid = ?1 AND (?2 = 0 OR g.id <= ?2) AND g.id > ?3 ORDER BY g.id DESC LIMIT ?4",
        {uid, requestId(r, "id_max"), requestId(r, "id_min"), count});
    QJsonArray gifts;
    for (const auto &c : rows) {
        QJsonObject o = catalogue_.value(cellText(c[1]));
        // These names must stand in the order of the selected columns, since cells are matched by
        // index. They overwrite the catalogue's fields, so the record wins where both have one.
        const QStringList names = {"id", "gid", "uid", "touid", "giftcount", "mesg", "recvtime", "nickname", "face", "gender"};
        for (int i = 0; i < names.size(); ++i)
            o[names[i]] = cellText(c[i]);
        gifts.append(o);
    }
    return okReply(pageObject(total, count, 1, "gifts", gifts));
}

// Ranks senders by coins, ties going to whoever gave last. A changed catalogue price also changes
// the value of old gifts, and a gift no longer listed counts 0.
DevServer::Reply GiftArea::contributors(const DevServer::Request &r, qint64 me) {
    const qint64 uid = requestParam(r, "uid").trimmed().isEmpty() ? me : requestId(r, "uid");
    const int count = pageSize(r);
    const int page = pageNumber(r);
    const qint64 total = c_.db.value("SELECT COUNT(DISTINCT uid) FROM gift_records WHERE touid = ?", {uid}).toLongLong();
    // The coins each sender spent: the records' counts at the catalogue's prices.
    QStringList prices;
    QVariantList params;   // bound in the order they stand: the prices, then the user and the page
    for (auto it = catalogue_.constBegin(); it != catalogue_.constEnd(); ++it) {
        prices << QStringLiteral("WHEN ? THEN ?");
        params << it.key() << it->value("price").toVariant().toLongLong();
    }
    // Two gifts priced 5 and 10 make a CASE with two WHEN branches, so three of the first and one
    // of the second sum to 25. An empty catalogue needs the plain 0, as a CASE without a WHEN is
    // not valid SQL.
    const QString value = prices.isEmpty() ? QStringLiteral("0")
                                           : QStringLiteral("CASE g.gid %1 ELSE 0 END * g.giftcount").arg(prices.join(u' '));
    params << uid << count << qint64(page - 1) * count;
    const QByteArray sql = QStringLiteral("SELECT g.uid, SUM(%1) AS spent, MAX(g.id), u.nickname, u.face, u.gender"
                                          " FROM gift_records g LEFT JOIN users u ON u.uid = g.uid WHERE g.touid = ?"
                                          " GROUP BY g.uid ORDER BY spent DESC, MAX(g.id) DESC LIMIT ? OFFSET ?")
                               .arg(value)
                               .toUtf8();
    QJsonArray people;
    for (const auto &c : c_.db.query(sql.constData(), params)) {
        people.append(QJsonObject{{"uid", cellText(c[0])},
                                  {"giftvalue", cellText(c[1])},
                                  {"id", cellText(c[2])},
                                  {"nickname", cellText(c[3])},
                                  {"face", cellText(c[4])},
                                  {"gender", cellText(c[5])}});
    }
    return okReply(pageObject(total, count, page, "gifts", people));
}

DevServer::Reply GiftArea::receivedByGift(const DevServer::Request &r, qint64 me) {
    const qint64 uid = requestParam(r, "uid").trimmed().isEmpty() ? me : requestId(r, "uid");
    const auto rows = c_.db.query(
        "SELECT gid, SUM(giftcount) FROM gift_records WHERE touid = ? GROUP BY gid ORDER BY MAX(id) DESC", {uid});
    QJsonArray gifts;
    for (const auto &c : rows) {
        QJsonObject o = catalogue_.value(cellText(c[0]));
        // Set again because a gift absent from the catalogue starts as an empty object.
        o["gid"] = cellText(c[0]);
        o["giftcount"] = cellText(c[1]);
        gifts.append(o);
    }
    // One page holds every kind of gift: the catalogue is short.
    return okReply(pageObject(gifts.size(), std::max<int>(1, int(gifts.size())), 1, "gifts", gifts));
}

}  // namespace sv::dev
