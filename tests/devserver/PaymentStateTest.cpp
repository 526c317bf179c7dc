// The local server's coin purchases: store receipts checked and credited once, replays and
// forgeries refused, payment-app orders paid once through the development notice, the order and
// gift-purchase records, and the contributors of a user's gifts.

#include "ApiStateFixture.h"
#include "PaymentArea.h"

#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QUrl>

namespace {

// Runs each purchase test over HTTP calls to the server set up by ApiStateFixture. The helpers
// turn JSON answers into plain values, so a test can compare one string or number. Their optional
// device argument is a query such as "?duid=bella", which makes the call as that user; left empty,
// the call comes from the fixture's default user.
class PaymentStateTest : public sv::dev::test::ApiStateFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp so the value is in place while the fixture comes up. With 2,
        // the first two checks of a receipt answer pending and the third settles it; the poll
        // counts in the tests depend on this number.
        qputenv("SV_DEVSERVER_IAP_PENDING", "2");
        ApiStateFixture::SetUp();
    }
    void TearDown() override {
        ApiStateFixture::TearDown();
        // The environment belongs to the whole process, so the variable is removed to keep it from
        // reaching tests of other fixtures.
        qunsetenv("SV_DEVSERVER_IAP_PENDING");
    }

    // A store receipt as the store stand-in signs it, Base64 and form-escaped.
    static std::string receipt(const QString &txn, const QString &product, const QByteArray &key = sv::dev::PaymentArea::storeKey()) {
        // The signature covers these exact compact bytes, and the same bytes travel as Base64 in
        // purchase-info. Serialising the object again with other formatting would break the match.
        const QByteArray info = QJsonDocument(QJsonObject{{"transaction-id", txn}, {"product-id", product}, {"quantity", 1}})
                                    .toJson(QJsonDocument::Compact);
        const QByteArray sig = QMessageAuthenticationCode::hash(info, key, QCryptographicHash::Sha256).toHex();
        const QByteArray r = QJsonDocument(QJsonObject{{"purchase-info", QString::fromLatin1(info.toBase64())},
                                                       {"signature", QString::fromLatin1(sig)}})
                                 .toJson(QJsonDocument::Compact);
        // Base64 may contain '+', '/' and '=', which have their own meaning in a form body, so
        // they are percent-encoded.
        return QUrl::toPercentEncoding(QString::fromLatin1(r.toBase64())).toStdString();
    }

    // Gives the id of the check to poll, or "error" and the code, such as "error 631", so one
    // string comparison covers both outcomes.
    QString send(const std::string &receiptForm, const std::string &device = "") {
        const QJsonObject r = call("/api/content/live/iap_send" + device, "receipt-data=" + receiptForm);
        return r.contains("error") ? QStringLiteral("error %1").arg(r.value("code").toVariant().toString())
                                   : r.value("result").toObject().value("id").toString();
    }
    // Gives the status as a number: 0 pending, 1 credited, 2 refused. An error comes back as its
    // negated code, so 633 reads as -633 and can't be mistaken for a status.
    int check(const QString &sid, const std::string &device = "") {
        const QJsonObject r = call("/api/content/live/iap_check" + device, "sid=" + sid.toStdString());
        return r.contains("error") ? -r.value("code").toVariant().toInt() : r.value("result").toObject().value("status").toString().toInt();
    }
    qint64 balance(const std::string &device = "") {
        // The balance is expected as a JSON string; toString() on a JSON number would give an
        // empty string and so a balance of 0.
        return call("/api/content/live/getbalance" + device).value("result").toObject().value("balance").toString().toLongLong();
    }
    // Registers with the name as duid too, so later calls with that duid act as this user. Returns
    // the new user's id.
    QString registerUser(const std::string &name) {
        const QJsonObject r = call("/api/content/common/register?duid=" + name, "username=" + name + "&password=pw&nickname=" + name);
        EXPECT_FALSE(r.contains("error")) << name;
        return r.value("result").toString();
    }
};

TEST_F(PaymentStateTest, AReceiptIsCreditedOnceAfterThePendingPolls) {
    const qint64 start = balance();
    const std::string r = receipt("sv-a1", "coin500");
    const QString sid = send(r);
    ASSERT_FALSE(sid.startsWith("error"));
    EXPECT_EQ(check(sid), 0);
    // Sent again while pending (the app restarted mid-poll): the same check goes on.
    EXPECT_EQ(send(r), sid);
    EXPECT_EQ(check(sid), 0);
    EXPECT_EQ(balance(), start);
    EXPECT_EQ(check(sid), 1);
    // Checking a settled receipt again repeats the answer without a second credit: the balance
    // below has grown by 500, not 1000.
    EXPECT_EQ(check(sid), 1);
    EXPECT_EQ(balance(), start + 500);

    // The settled receipt once more is a replay: refused, nothing credited.
    const QString replay = send(r);
    // A replay still gets an id, but a new one, and its refusal shows only when that check is
    // polled.
    EXPECT_NE(replay, sid);
    EXPECT_EQ(check(replay), 2);
    EXPECT_EQ(balance(), start + 500);

    // Another user can't read my check, nor spend my receipt.
    registerUser("bella");
    EXPECT_EQ(check(sid, "?duid=bella"), -633);
    EXPECT_EQ(check(send(r, "?duid=bella"), "?duid=bella"), 2);
}

TEST_F(PaymentStateTest, ForgedAndMalformedReceiptsAreRefused) {
    const qint64 start = balance();
    // Receipts signed with the right key can still fail: an unlisted product gives 632 and an
    // empty transaction id 631. The 115 is for an empty field, before there is anything to decode.
    struct Case {
        const char *name;
        std::string form;
        QString answer;
    } cases[] = {
        {"other key", receipt("sv-b1", "coin100", "not the key"), "error 631"},
        {"unknown product", receipt("sv-b2", "coin.free"), "error 632"},
        {"no transaction", receipt("", "coin100"), "error 631"},
        {"not Base64", "%%%%", "error 631"},
        {"empty", "", "error 115"},
        {"not JSON", QUrl::toPercentEncoding(QByteArray("hello").toBase64()).toStdString(), "error 631"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(c.form), c.answer);
    }
    // An empty or unknown id gets the same 633 as another user's check.
    EXPECT_EQ(check(QStringLiteral("")), -633);
    EXPECT_EQ(check(QStringLiteral("abc")), -633);
    EXPECT_EQ(balance(), start);
}

TEST_F(PaymentStateTest, AnOrderIsPaidOnceThroughTheDevelopmentNotice) {
    const qint64 start = balance();
    EXPECT_EQ(call("/api/content/live/trade_pay?total_fee=7").value("code").toVariant().toInt(), 634);
    EXPECT_EQ(call("/api/content/live/trade_pay?total_fee=-6").value("code").toVariant().toInt(), 634);
    // The fee of 6 goes with a body of 100, the coins credited later. The subject decodes to a"b,
    // and the quote must be dropped because the order string puts its values in quotes.
    const QJsonObject made = call("/api/content/live/trade_pay?total_fee=6&subject=a%22b&body=100");
    ASSERT_FALSE(made.contains("code"));
    const QString order = made.value("result").toString();
    QString id, sign;
    for (const QString &part : order.split(u'&')) {
        // The order is a list of key="value" parts joined by '&'. 13 and 5 are the lengths of the
        // two prefixes, '=' included, which also keeps longer keys beginning with "sign" from
        // matching.
        if (part.startsWith("out_trade_no="))
            id = part.mid(13).remove(u'"');
        if (part.startsWith("sign="))
            sign = part.mid(5).remove(u'"');
    }
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(order.contains("subject=\"ab\""));
    // Asks the server anew on each call: "3" is unpaid, "2" is paid.
    auto status = [&] {
        return call("/api/content/live/trade_get_order_status?id=" + id.toStdString()).value("result").toObject().value("status").toString();
    };
    EXPECT_EQ(status(), "3");

    // A notice with a wrong sign is refused and leaves the order unpaid, so the real notice can
    // still settle it.
    EXPECT_TRUE(call("/dev/payapp/notify?out_trade_no=" + id.toStdString() + "&sign=00").contains("error"));
    EXPECT_EQ(status(), "3");
    // The second, identical notice is also accepted without an error, but the balance rises by 100
    // only once.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(call("/dev/payapp/notify?out_trade_no=" + id.toStdString() + "&sign=" + sign.toStdString()).contains("error"));
    EXPECT_EQ(status(), "2");
    EXPECT_EQ(balance(), start + 100);

    const QJsonObject list = call("/api/content/live/trade_get_user_order?page=1").value("result").toObject();
    ASSERT_EQ(list.value("orders").toArray().size(), 1);
    EXPECT_EQ(list.value("orders").toArray()[0].toObject().value("status").toString(), "2");
    // The amount is in coins, 100, not the fee of 6.
    EXPECT_EQ(list.value("orders").toArray()[0].toObject().value("amount").toString(), "100");

    // Another user's order is not mine to read.
    registerUser("bella");
    EXPECT_EQ(call("/api/content/live/trade_get_order_status?duid=bella&id=" + id.toStdString()).value("code").toVariant().toInt(), 633);
}

TEST_F(PaymentStateTest, GiftPurchasesAndContributorsAreRecorded) {
    const QString bella = registerUser("bella");
    const QString carl = registerUser("carl");
    // Both send gift 2 (10 coins) to me, bella three times as much.
    ASSERT_FALSE(call("/api/content/live/buygift?duid=bella&touid=42&gid=2&giftcount=3").contains("error"));
    ASSERT_FALSE(call("/api/content/live/buygift?duid=carl&touid=42&gid=2&giftcount=1").contains("error"));

    const QJsonArray people = call("/api/content/live/getgiftbyuser?uid=42").value("result").toObject().value("gifts").toArray();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].toObject().value("uid").toString(), bella);
    // Three gifts at 10 coins make 30, the value of all she gave rather than the price of one.
    EXPECT_EQ(people[0].toObject().value("giftvalue").toString(), "30");
    EXPECT_EQ(people[0].toObject().value("nickname").toString(), "bella");
    EXPECT_EQ(people[1].toObject().value("uid").toString(), carl);

    const QJsonArray groups = call("/api/content/live/getmygiftgroup?uid=42").value("result").toObject().value("gifts").toArray();
    // Groups are by gift, not by sender: both users sent gift 2, so there is one row with 3 + 1 =
    // 4.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toObject().value("giftcount").toString(), "4");

    // The buyer's own record has one row per purchase, not per gift: three gifts bought together
    // give a single row with the total of 30.
    const QJsonArray bought = call("/api/content/live/trade_get_user_present?duid=bella&page=1").value("result").toObject().value("present").toArray();
    ASSERT_EQ(bought.size(), 1);
    EXPECT_EQ(bought[0].toObject().value("toUid").toString(), "42");
    EXPECT_EQ(bought[0].toObject().value("amount").toString(), "30");
    EXPECT_FALSE(bought[0].toObject().value("giftname").toString().isEmpty());
}

}  // namespace
