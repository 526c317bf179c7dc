#include "PaymentArea.h"

#include "ApiReplies.h"
#include "DevDatabase.h"
#include "GiftArea.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace sv::dev {

using namespace api;

namespace {

// Order record states.
enum { Unpaid = 1, Paid = 2, InProgress = 3, Failed = 4, Cancelled = 5 };

QJsonValue readResult(const QString &file) {
    QFile f(file);
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("result");
}

// A price in yuan as whole cents ("6", "6.00" and "6.0" are the same price); -1 when it is no
// plain positive amount.
qint64 cents(const QString &text) {
    bool good = false;
    const double v = text.trimmed().toDouble(&good);
    if (!good || !(v > 0) || v > 1e7)
        return -1;
    return qRound64(v * 100);
}

int pendingPolls() {
    bool good = false;
    const int n = qEnvironmentVariableIntValue("SV_DEVSERVER_IAP_PENDING", &good);
    return good && n >= 0 ? std::min(n, 1000) : PaymentArea::kDefaultPendingPolls;
}

bool sameText(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

PaymentArea::PaymentArea(ApiContext &context, const QString &fixturesDir) : c_(context) {
    const QString live = fixturesDir + QStringLiteral("/api/content/live/");
    for (const QJsonValue &p : readResult(live + QStringLiteral("product.json")).toArray()) {
        const QJsonObject o = p.toObject();
        const QString id = o.value("productID").toString();
        const qint64 coins = o.value("productCoinCount").toVariant().toLongLong();
        if (!id.isEmpty() && coins > 0) {
            productCoins_.insert(id, coins);
            productCents_.insert(id, cents(o.value("productPrice").toVariant().toString()));
        }
    }
    for (const QJsonValue &p : readResult(live + QStringLiteral("trade_get_trade_money.json")).toArray()) {
        const QJsonObject o = p.toObject();
        const qint64 fee = cents(o.value("total_fee").toVariant().toString());
        const qint64 coins = o.value("amount").toVariant().toLongLong();
        if (fee > 0 && coins > 0)
            offerCoins_.insert(QString::number(fee), coins);
    }
    for (const QJsonValue &g : readResult(live + QStringLiteral("giftlist.json")).toObject().value("gifts").toArray()) {
        const QJsonObject o = g.toObject();
        const QString gid = o.value("gid").toVariant().toString();
        giftName_.insert(gid, o.value("name").toString());
        giftPrice_.insert(gid, o.value("price").toVariant().toLongLong());
    }
}

const char *PaymentArea::schema() const {
    return "CREATE TABLE IF NOT EXISTS iap_checks(id INTEGER PRIMARY KEY AUTOINCREMENT, uid INTEGER NOT NULL,"
           " txn TEXT NOT NULL, product TEXT NOT NULL, coins INTEGER NOT NULL, polls_left INTEGER NOT NULL,"
           " status INTEGER NOT NULL, replay INTEGER NOT NULL);"
           "CREATE INDEX IF NOT EXISTS iap_checks_txn ON iap_checks(txn);"
           "CREATE TABLE IF NOT EXISTS pay_orders(id INTEGER PRIMARY KEY AUTOINCREMENT, uid INTEGER NOT NULL,"
           " subject TEXT NOT NULL, body TEXT NOT NULL, total_fee TEXT NOT NULL, amount INTEGER NOT NULL,"
           " status INTEGER NOT NULL, time INTEGER NOT NULL);"
           "CREATE INDEX IF NOT EXISTS pay_orders_uid ON pay_orders(uid);"
           // The platform of an order that was not made through the payment app (a store purchase).
           "CREATE TABLE IF NOT EXISTS pay_order_platforms(order_id INTEGER PRIMARY KEY, platform TEXT NOT NULL);";
}

QByteArray PaymentArea::storeKey() {
    const QByteArray configured = qgetenv("SV_STORE_KEY");
    if (!configured.isEmpty())
        return configured;
    QFile f(QString::fromUtf8(SV_DEVSERVER_STORE_CONFIG));
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("receipt key").toString().toUtf8();
}

QString PaymentArea::orderSign(qint64 orderId) {
    return QString::fromLatin1(QMessageAuthenticationCode::hash("order:" + QByteArray::number(orderId), storeKey(),
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

void PaymentArea::install(const Register &on) {
    on("content.live.iap_send", [this](const DevServer::Request &r, qint64 me) { return std::optional(sendReceipt(r, me)); });
    on("content.live.iap_check", [this](const DevServer::Request &r, qint64 me) { return std::optional(checkReceipt(r, me)); });
    on("content.live.trade_pay", [this](const DevServer::Request &r, qint64 me) { return std::optional(makeOrder(r, me)); });
    on("content.live.trade_get_order_status",
       [this](const DevServer::Request &r, qint64 me) { return std::optional(orderStatus(r, me)); });
    on("content.live.trade_get_user_order", [this](const DevServer::Request &r, qint64 me) { return std::optional(orders(r, me)); });
    on("content.live.trade_get_user_present",
       [this](const DevServer::Request &r, qint64 me) { return std::optional(presents(r, me)); });
}

std::optional<DevServer::Reply> PaymentArea::answerPath(const DevServer::Request &r, qint64) {
    if (r.path == QLatin1String("/dev/payapp/notify"))
        return notify(r);
    return std::nullopt;
}

// A credited store purchase is a paid order like those of the payment app, so the records list
// shows every purchase whichever way it was paid.
bool PaymentArea::recordPurchase(qint64 uid, const QString &product, qint64 coins) {
    const qint64 fee = productCents_.value(product, -1);
    const QString feeText = fee > 0 ? QString::number(double(fee) / 100, 'f', 2) : QString();
    const QString text = QStringLiteral("%1Sonvela币").arg(coins);
    return c_.db.run("INSERT INTO pay_orders(uid, subject, body, total_fee, amount, status, time) VALUES(?, ?, ?, ?, ?, ?, ?)",
                     {uid, text, text, feeText, coins, Paid, QDateTime::currentSecsSinceEpoch()}) &&
           c_.db.run("INSERT INTO pay_order_platforms(order_id, platform) VALUES(?, 'appStore')", {c_.db.lastInsertId()});
}

bool PaymentArea::credit(qint64 uid, qint64 coins) {
    const QVariant v = c_.db.value("SELECT balance FROM balances WHERE uid = ?", {uid});
    const qint64 now = (v.isNull() ? GiftArea::kStartBalance : v.toLongLong()) + coins;
    return c_.db.run("INSERT OR REPLACE INTO balances(uid, balance) VALUES(?, ?)", {uid, now});
}

DevServer::Reply PaymentArea::sendReceipt(const DevServer::Request &r, qint64 me) {
    const QByteArray text = requestParam(r, "receipt-data").trimmed().toLatin1();
    if (text.isEmpty() || text.size() > kMaxReceiptBytes)
        return badParameters();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    const QJsonObject receipt = decoded ? QJsonDocument::fromJson(*decoded).object() : QJsonObject();
    const auto info = QByteArray::fromBase64Encoding(receipt.value("purchase-info").toString().toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray key = storeKey();
    const QByteArray expected = QMessageAuthenticationCode::hash(info ? *info : QByteArray(), key, QCryptographicHash::Sha256).toHex();
    if (!info || key.isEmpty() || !sameText(expected, receipt.value("signature").toString().toLatin1()))
        return apiError(631, QStringLiteral("收据无效"));
    const QJsonObject purchase = QJsonDocument::fromJson(*info).object();
    const QString txn = purchase.value("transaction-id").toString();
    const QString product = purchase.value("product-id").toString();
    const qint64 quantity = std::clamp<qint64>(purchase.value("quantity").toVariant().toLongLong(), 1, 100);
    if (txn.isEmpty() || txn.size() > 64)
        return apiError(631, QStringLiteral("收据无效"));
    if (!productCoins_.contains(product))
        return apiError(632, QStringLiteral("商品不存在"));
    auto lock = c_.db.lock();
    // The first check of this transaction decides: pending for the same user, the same check;
    // otherwise a replay that credits nothing.
    const auto first = c_.db.query("SELECT id, uid, status FROM iap_checks WHERE txn = ? AND replay = 0 ORDER BY id LIMIT 1", {txn});
    qint64 id = 0;
    if (!first.isEmpty() && first[0][1].toLongLong() == me && first[0][2].toInt() == 0) {
        id = first[0][0].toLongLong();
    } else {
        const bool replay = !first.isEmpty();
        if (!c_.db.run("INSERT INTO iap_checks(uid, txn, product, coins, polls_left, status, replay) VALUES(?, ?, ?, ?, ?, ?, ?)",
                       {me, txn, product, productCoins_.value(product) * quantity, replay ? 0 : pendingPolls(), replay ? 2 : 0,
                        replay ? 1 : 0}))
            return databaseError();
        id = c_.db.lastInsertId();
    }
    return okReply(QJsonObject{{"productID", product}, {"id", QString::number(id)}});
}

DevServer::Reply PaymentArea::checkReceipt(const DevServer::Request &r, qint64 me) {
    const qint64 sid = requestId(r, "sid");
    auto lock = c_.db.lock();
    const auto rows = c_.db.query("SELECT product, coins, polls_left, status FROM iap_checks WHERE id = ? AND uid = ?", {sid, me});
    if (sid <= 0 || rows.isEmpty())
        return apiError(633, QStringLiteral("订单不存在"));
    const QString product = cellText(rows[0][0]);
    int status = rows[0][3].toInt();
    if (status == 0) {
        const int left = rows[0][2].toInt();
        const bool done = left > 0 ? c_.db.run("UPDATE iap_checks SET polls_left = ? WHERE id = ?", {left - 1, sid})
                                   : c_.db.transaction([&] {
                                         return credit(me, rows[0][1].toLongLong()) &&
                                                c_.db.run("UPDATE iap_checks SET status = 1 WHERE id = ?", {sid}) &&
                                                recordPurchase(me, product, rows[0][1].toLongLong());
                                     });
        if (!done)
            return databaseError();
        status = left > 0 ? 0 : 1;
    }
    return okReply(QJsonObject{{"productID", product}, {"status", QString::number(status)}});
}

DevServer::Reply PaymentArea::makeOrder(const DevServer::Request &r, qint64 me) {
    const qint64 fee = cents(requestParam(r, "total_fee"));
    if (fee <= 0 || !offerCoins_.contains(QString::number(fee)))
        return apiError(634, QStringLiteral("充值金额不正确"));
    const QString subject = requestParam(r, "subject").left(128);
    const QString body = requestParam(r, "body").left(256);
    const QString feeText = QString::number(double(fee) / 100, 'f', 2);
    auto lock = c_.db.lock();
    if (!c_.db.run("INSERT INTO pay_orders(uid, subject, body, total_fee, amount, status, time) VALUES(?, ?, ?, ?, ?, ?, ?)",
                   {me, subject, body, feeText, offerCoins_.value(QString::number(fee)), Unpaid,
                    QDateTime::currentSecsSinceEpoch()}))
        return databaseError();
    const qint64 id = c_.db.lastInsertId();
    // Quotation marks would end a field of the order string early: they are dropped from texts.
    auto field = [](QString s) { return s.remove(u'"').remove(u'&'); };
    const QString order = QStringLiteral("partner=\"sonvela-dev\"&out_trade_no=\"%1\"&subject=\"%2\"&body=\"%3\"&total_fee=\"%4\"&sign=\"%5\"")
                              .arg(id)
                              .arg(field(subject), field(body), feeText, orderSign(id));
    return okReply(order, QJsonObject{{"error", "0"}});
}

DevServer::Reply PaymentArea::orderStatus(const DevServer::Request &r, qint64 me) {
    const qint64 id = requestId(r, "id");
    const auto rows = c_.db.query("SELECT o.status, o.total_fee, o.subject, o.body, o.time, o.amount,"
                                  " COALESCE(p.platform, 'alixPay') FROM pay_orders o"
                                  " LEFT JOIN pay_order_platforms p ON p.order_id = o.id WHERE o.id = ? AND o.uid = ?",
                                  {id, me});
    if (id <= 0 || rows.isEmpty())
        return apiError(633, QStringLiteral("订单不存在"));
    const int record = rows[0][0].toInt();
    const int status = record == Paid ? 2 : (record == Unpaid || record == InProgress) ? 3 : 1;
    const QVariant balance = c_.db.value("SELECT balance FROM balances WHERE uid = ?", {me});
    const QJsonObject result{{"id", QString::number(id)},
                             {"status", QString::number(status)},
                             {"balance", QString::number(balance.isNull() ? GiftArea::kStartBalance : balance.toLongLong())},
                             {"uid", QString::number(me)},
                             {"total_fee", cellText(rows[0][1])},
                             {"pay_platform", cellText(rows[0][6])},
                             {"subject", cellText(rows[0][2])},
                             {"body", cellText(rows[0][3])},
                             {"time", cellText(rows[0][4])},
                             {"amount", cellText(rows[0][5])}};
    static const char *texts[] = {"", "支付失败", "支付成功", "支付处理中"};
    return okReply(result, QJsonObject{{"text", QString::fromUtf8(texts[status])}, {"error", "0"}});
}

DevServer::Reply PaymentArea::orders(const DevServer::Request &r, qint64 me) {
    const int count = pageSize(r);
    const int page = pageNumber(r);
    const qint64 total = c_.db.value("SELECT COUNT(*) FROM pay_orders WHERE uid = ?", {me}).toLongLong();
    const auto rows = c_.db.query("SELECT o.id, o.status, o.total_fee, o.subject, o.body, o.time, o.amount,"
                                  " COALESCE(p.platform, 'alixPay') FROM pay_orders o"
                                  " LEFT JOIN pay_order_platforms p ON p.order_id = o.id WHERE o.uid = ?"
                                  " ORDER BY o.id DESC LIMIT ? OFFSET ?",
                                  {me, count, qint64(page - 1) * count});
    QJsonArray list;
    for (const auto &c : rows) {
        list.append(QJsonObject{{"id", cellText(c[0])},
                                {"status", cellText(c[1])},
                                {"total_fee", cellText(c[2])},
                                {"subject", cellText(c[3])},
                                {"body", cellText(c[4])},
                                {"time", cellText(c[5])},
                                {"amount", cellText(c[6])},
                                {"uid", QString::number(me)},
                                {"pay_platform", cellText(c[7])},
                                {"text", cellText(c[4])}});
    }
    return okReply(pageObject(total, count, page, "orders", list));
}

DevServer::Reply PaymentArea::presents(const DevServer::Request &r, qint64 me) {
    const int count = pageSize(r);
    const int page = pageNumber(r);
    const qint64 total = c_.db.value("SELECT COUNT(*) FROM gift_records WHERE uid = ?", {me}).toLongLong();
    const auto rows = c_.db.query("SELECT id, gid, uid, touid, giftcount, mesg, recvtime FROM gift_records WHERE uid = ?"
                                  " ORDER BY id DESC LIMIT ? OFFSET ?",
                                  {me, count, qint64(page - 1) * count});
    QJsonArray list;
    for (const auto &c : rows) {
        const QString gid = cellText(c[1]);
        const qint64 giftcount = c[4].toLongLong();
        const qint64 price = giftPrice_.value(gid);
        list.append(QJsonObject{{"uid", cellText(c[2])},
                                {"toUid", cellText(c[3])},
                                {"gid", gid},
                                {"giftcount", cellText(c[4])},
                                {"recvtime", cellText(c[6])},
                                {"mesg", cellText(c[5])},
                                {"money", QString::number(price * giftcount)},
                                {"type", "1"},
                                {"giftname", giftName_.value(gid)},
                                {"amount", QString::number(price * giftcount)}});
    }
    return okReply(pageObject(total, count, page, "present", list));
}

DevServer::Reply PaymentArea::notify(const DevServer::Request &r) {
    const qint64 id = requestId(r, "out_trade_no");
    const QByteArray sign = requestParam(r, "sign").toLatin1();
    if (id <= 0 || storeKey().isEmpty() || !sameText(sign, orderSign(id).toLatin1()))
        return apiError(631, QStringLiteral("签名错误"));
    auto lock = c_.db.lock();
    const auto rows = c_.db.query("SELECT uid, status, amount FROM pay_orders WHERE id = ?", {id});
    if (rows.isEmpty())
        return apiError(633, QStringLiteral("订单不存在"));
    const int status = rows[0][1].toInt();
    // A paid order is paid once: a repeated notice changes nothing.
    if (status == Unpaid || status == InProgress) {
        const bool done = c_.db.transaction([&] {
            return credit(rows[0][0].toLongLong(), rows[0][2].toLongLong()) &&
                   c_.db.run("UPDATE pay_orders SET status = ? WHERE id = ?", {Paid, id});
        });
        if (!done)
            return databaseError();
    }
    return okReply(QStringLiteral("success"));
}

}  // namespace sv::dev
