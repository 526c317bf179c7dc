#include "MessageArea.h"

#include "ApiReplies.h"
#include "BlacklistArea.h"
#include "DevDatabase.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

namespace sv::dev {

using namespace api;

namespace {

constexpr int kMaxMessageText = 2000;    // characters of one message
constexpr int kMaxDeleteIds = 1000;      // message ids of one delete

// Every message reply reads these columns, in this order (see messageFromRow).
const char kMessageColumns[] =
    "SELECT m.id, m.sender, m.receiver, m.crtime, m.type, m.message, m.isread, m.fromdel, m.todel,"
    " fu.nickname, tu.nickname, fu.face, tu.face"
    " FROM messages m LEFT JOIN users fu ON fu.uid = m.sender LEFT JOIN users tu ON tu.uid = m.receiver";

// The messages `me` still sees (those he deleted on his side are gone for him only).
const char kVisible[] = "((m.sender = ?1 AND m.fromdel = 0) OR (m.receiver = ?1 AND m.todel = 0))";

}  // namespace

const char *MessageArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS messages("
           " id INTEGER PRIMARY KEY AUTOINCREMENT, sender INTEGER NOT NULL, receiver INTEGER NOT NULL,"
           " crtime INTEGER NOT NULL, type TEXT NOT NULL, message TEXT NOT NULL,"
           " isread INTEGER NOT NULL DEFAULT 0, fromdel INTEGER NOT NULL DEFAULT 0, todel INTEGER NOT NULL DEFAULT 0);"
           "CREATE INDEX IF NOT EXISTS messages_sender ON messages(sender, receiver);"
           "CREATE INDEX IF NOT EXISTS messages_receiver ON messages(receiver, isread);";
}

void MessageArea::install(const Register &on) {
    on("content.pm.getmessagelist", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(conversations(r, me));
    });
    on("content.pm.getmessage", [this](const DevServer::Request &r, qint64 me) {
        return std::optional(conversation(r, me));
    });
    on("content.pm.add", [this](const DevServer::Request &r, qint64 me) { return std::optional(send(r, me)); });
    on("content.pm.delete", [this](const DevServer::Request &r, qint64 me) { return std::optional(remove(r, me)); });
    on("content.pm.unreadinfo", [this](const DevServer::Request &, qint64 me) {
        DevServer::Reply reply;
        reply.body = compactJson({{"total", unreadCount(me)}, {"interval", 30}});
        return std::optional(reply);
    });
}

qint64 MessageArea::unreadCount(qint64 uid) const {
    return c_.db.value("SELECT COUNT(*) FROM messages WHERE receiver = ? AND isread = 0 AND todel = 0", {uid})
        .toLongLong();
}

QJsonObject MessageArea::messageFromRow(const QVariantList &c) const {
    return QJsonObject{{"id", cellText(c[0])},       {"from", cellText(c[1])},         {"to", cellText(c[2])},
                       {"crtime", cellText(c[3])},   {"type", cellText(c[4])},         {"message", cellText(c[5])},
                       {"isread", cellText(c[6])},   {"fromdel", cellText(c[7])},      {"todel", cellText(c[8])},
                       {"from_nickname", cellText(c[9])}, {"to_nickname", cellText(c[10])},
                       {"from_face", cellText(c[11])},    {"to_face", cellText(c[12])}};
}

qint64 MessageArea::conversationTotal(qint64 me, qint64 partner) const {
    const QByteArray sql = QByteArray("SELECT COUNT(*) FROM messages m WHERE ") + kVisible +
                           " AND ((m.sender = ?1 AND m.receiver = ?2) OR (m.sender = ?2 AND m.receiver = ?1))";
    return c_.db.value(sql.constData(), {me, partner}).toLongLong();
}

QJsonArray MessageArea::conversationPage(qint64 me, qint64 partner, qint64 minId, qint64 maxId, int count,
                                         bool markRead) {
    const QByteArray sql = QByteArray(kMessageColumns) + " WHERE " + kVisible +
                           " AND ((m.sender = ?1 AND m.receiver = ?2) OR (m.sender = ?2 AND m.receiver = ?1))"
                           " AND m.id > ?3 AND (?4 = 0 OR m.id < ?4) ORDER BY m.id DESC LIMIT ?5";
    auto lock = c_.db.lock();
    const auto rows = c_.db.query(sql.constData(), {me, partner, minId, maxId, count});
    QJsonArray msgs;
    for (const auto &row : rows) {
        msgs.append(messageFromRow(row));
        // What the receiver is handed is read from now on (the reply still shows it unread).
        if (markRead && row[2].toLongLong() == me && row[6].toLongLong() == 0)
            c_.db.run("UPDATE messages SET isread = 1 WHERE id = ?", {row[0]});
    }
    return msgs;
}

DevServer::Reply MessageArea::conversations(const DevServer::Request &r, qint64 me) {
    const int count = pageSize(r);
    const qint64 minId = requestId(r, "minid");
    const qint64 maxId = requestId(r, "maxid");
    // The newest message the caller sees of each partner.
    const QByteArray newest = QByteArray("SELECT MAX(m.id) FROM messages m WHERE ") + kVisible +
                              " GROUP BY CASE WHEN m.sender = ?1 THEN m.receiver ELSE m.sender END";
    auto lock = c_.db.lock();
    const qint64 total =
        c_.db.value((QByteArray("SELECT COUNT(*) FROM (") + newest + ")").constData(), {me}).toLongLong();
    const QByteArray sql = QByteArray(kMessageColumns) + " WHERE m.id IN (" + newest +
                           ") AND m.id > ?2 AND (?3 = 0 OR m.id < ?3) ORDER BY m.id DESC LIMIT ?4";
    QJsonArray msgs;
    for (const auto &row : c_.db.query(sql.constData(), {me, minId, maxId, count})) {
        const qint64 partner = row[1].toLongLong() == me ? row[2].toLongLong() : row[1].toLongLong();
        const QVariant unread = c_.db.value(
            "SELECT COUNT(*) FROM messages WHERE sender = ? AND receiver = ? AND isread = 0 AND todel = 0", {partner, me});
        msgs.append(QJsonObject{{"newcount", cellText(unread)}, {"msg", messageFromRow(row)}});
    }
    return okReply(QStringLiteral("ok"), {{"count", QString::number(msgs.size())},
                                         {"page", "1"},
                                         {"total", QString::number(total)},
                                         {"msgs", msgs}});
}

DevServer::Reply MessageArea::conversation(const DevServer::Request &r, qint64 me) {
    if (requestParam(r, "touser").trimmed().isEmpty())
        return apiError(112, QStringLiteral("私信接收人为空"));
    const qint64 partner = requestId(r, "touser");
    if (c_.userObject(partner).isEmpty())
        return apiError(113, QStringLiteral("私信接收人错误"));
    const QJsonArray msgs =
        conversationPage(me, partner, requestId(r, "minid"), requestId(r, "maxid"), pageSize(r), true);
    return okReply(QStringLiteral("ok"), {{"count", QString::number(msgs.size())},
                                         {"page", "1"},
                                         {"total", QString::number(conversationTotal(me, partner))},
                                         {"msgs", msgs}});
}

DevServer::Reply MessageArea::send(const DevServer::Request &r, qint64 me) {
    if (requestParam(r, "touser").trimmed().isEmpty())
        return apiError(112, QStringLiteral("私信接收人为空"));
    const qint64 partner = requestId(r, "touser");
    if (partner == me || c_.userObject(partner).isEmpty())
        return apiError(113, QStringLiteral("私信接收人错误"));
    const QString text = requestParam(r, "text");
    if (text.trimmed().isEmpty())
        return apiError(111, QStringLiteral("私信内容不能为空"));
    if (text.size() > kMaxMessageText)
        return apiError(513, QStringLiteral("内容太多"));
    QString type = requestParam(r, "type");
    static const QRegularExpression typePattern(QStringLiteral("^[a-z_]{1,16}$"));
    if (type.isEmpty())
        type = QStringLiteral("text");
    if (!typePattern.match(type).hasMatch())
        return badParameters();
    if (blacklist_.blocks(partner, me))
        return apiError(603, QStringLiteral("无权进行此操作"));
    auto lock = c_.db.lock();
    if (!c_.db.run("INSERT INTO messages(sender, receiver, crtime, type, message) VALUES(?, ?, ?, ?, ?)",
                   {me, partner, QDateTime::currentSecsSinceEpoch(), type, text}))
        return databaseError();
    const qint64 id = c_.db.lastInsertId();
    // With a cursor the reply brings the conversation up to date, as a refresh would; without
    // one it is the new message.
    const qint64 minId = requestId(r, "minid");
    const QJsonArray msgs = minId ? conversationPage(me, partner, minId, 0, 100, true)
                                  : conversationPage(me, partner, id - 1, id + 1, 1, false);
    return okReply(QStringLiteral("ok"), {{"count", QString::number(msgs.size())},
                                         {"page", "1"},
                                         {"total", QString::number(conversationTotal(me, partner))},
                                         {"msgs", msgs}});
}

DevServer::Reply MessageArea::remove(const DevServer::Request &r, qint64 me) {
    // Without message ids, "touser" names a whole conversation: it goes from the caller's side
    // only (the other party keeps it).
    if (requestParam(r, "mids").trimmed().isEmpty() && !requestParam(r, "touser").trimmed().isEmpty()) {
        const qint64 partner = requestId(r, "touser");
        if (partner <= 0 || partner == me)
            return badParameters();
        auto lock = c_.db.lock();
        const bool done = c_.db.transaction([&] {
            return c_.db.run("UPDATE messages SET fromdel = 1 WHERE sender = ? AND receiver = ?", {me, partner}) &&
                   c_.db.run("UPDATE messages SET todel = 1, isread = 1 WHERE receiver = ? AND sender = ?", {me, partner});
        });
        return done ? okReply(QStringLiteral("ok")) : databaseError();
    }
    QVariantList ids;
    if (!requestIdList(r, "mids", kMaxDeleteIds, &ids) || ids.isEmpty())
        return badParameters();
    auto lock = c_.db.lock();
    // All or nothing: a list naming someone else's message deletes none of it. Ids that do not
    // exist are passed over, so a retried delete answers as the first did.
    for (const QVariant &id : ids) {
        const auto rows = c_.db.query("SELECT sender, receiver FROM messages WHERE id = ?", {id});
        if (!rows.isEmpty() && rows.front()[0].toLongLong() != me && rows.front()[1].toLongLong() != me)
            return apiError(506, QStringLiteral("没有权利进行此操作"));
    }
    const bool done = c_.db.transaction([&] {
        for (const QVariant &id : ids)
            if (!c_.db.run("UPDATE messages SET fromdel = 1 WHERE id = ? AND sender = ?", {id, me}) ||
                !c_.db.run("UPDATE messages SET todel = 1, isread = 1 WHERE id = ? AND receiver = ?", {id, me}))
                return false;
        return true;
    });
    if (!done)
        return databaseError();
    return okReply(QStringLiteral("ok"));
}

}  // namespace sv::dev
