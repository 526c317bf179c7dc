// The purchase object against the store stand-in and the devserver's receipt checks, on the test
// clock: the hand-over, the polls and their verdicts, failing hand-overs, purchases waiting in
// line, deliveries after a restart and anonymous purchases.

#include "AlertView.h"
#include "ApiTestSupport.h"
#include "CoinTestFixture.h"
#include "CoinText.h"
#include "Dispatch.h"
#include "IAPProduct.h"
#include "NotificationCenter.h"
#include "PaymentQueue.h"
#include "Scheduler.h"
#include "Session.h"
#include "TestSupport.h"
#include "WDPurchase.h"
#include "WDPurchaseDelegate.h"
#include "WDPurchaseManage.h"

#include <QJsonDocument>
#include <QJsonObject>

using sv::test::waitUntil;

namespace {

// A recording delegate: its callbacks store what they are told and do nothing else, so a test
// waits on the lists and compares them. One instance serves a whole test, so results pile up:
// after a second purchase the tests wait for verdicts.size() == 2 and read last().
class Follower : public QObject, public WDPurchaseDelegate {
public:
    QStringList requested;   // identifier, or "" for an unknown product
    // As the tests expect them: 1 for a credited purchase, 2 for a refused one, 0 when the tries
    // or polls run out without an answer.
    QList<int> verdicts;
    QList<int> failures;
    int purchased = 0;
    void requestedProduct(WDPurchase *, const QString &id, const QString &, const QString &, const QString &) override {
        requested << id;
    }
    void successfulPurchase(WDPurchase *, bool, const QString &, const QByteArray &) override { ++purchased; }
    void failedPurchase(WDPurchase *, int code, const QString &) override { failures << code; }
    void checkPurchaseFromServer(int verdict) override { verdicts << verdict; }
};

// Two kinds of time run here. The retries and polls follow the scheduler's clock, which a test
// moves by hand, while replies from the devserver come in real time. So the tests alternate an
// advance of the clock with a waitUntil for the reply.
class PurchaseTest : public CoinTestFixture {
protected:
    void SetUp() override {
        CoinTestFixture::SetUp();
        // With Approve the store settles a payment by itself. Tests that need an open or a
        // declined payment switch the policy before they buy.
        PaymentQueue::setPolicy(PaymentQueue::Approve);
        purchase = WDPurchaseManage::purchaseInstance();
        purchase->setDelegate(&follower);
    }

    static fnd::Scheduler &clock() { return fnd::Scheduler::instance(); }

    // Runs the two steps of a purchase: ask for the product, wait for the delegate to hear of it,
    // then pay for validProduct(). The size taken beforehand matters in tests that buy twice,
    // because the list still holds the first answer and a plain "not empty" would be true at once.
    // It returns without waiting for the receipt, so callers wait for the outcome themselves. A
    // failing ASSERT leaves this helper, not the calling test.
    void buy(const QString &product) {
        const int before = follower.requested.size();
        ASSERT_TRUE(purchase->requestProduct(product));
        waitUntil([&] { return follower.requested.size() > before; });
        ASSERT_EQ(follower.requested.last(), product);
        ASSERT_TRUE(purchase->purchaseProduct(purchase->validProduct()));
    }

    // Counted apart because they mark two stages: a receipt is first sent, then asked about. Eight
    // sends with no checks means the hand-over never got through.
    int checks() const { return count(QStringLiteral("content.live.iap_check")); }
    int sends() const { return count(QStringLiteral("content.live.iap_send")); }
    // The transactions the store still holds (unfinished).
    static int unfinished() { return int(PaymentQueue::defaultQueue()->transactions().size()); }

    Follower follower;
    // Handed out by WDPurchaseManage and not deleted here. After WDPurchaseManage::resetForTests()
    // it must be fetched again and given its delegate again, as the restart tests do.
    WDPurchase *purchase = nullptr;
};

TEST_F(PurchaseTest, ACreditedPurchaseIsPolledEveryThreeSecondsAndFinishedOnce) {
    const qint64 before = serverBalance();
    buy(QStringLiteral("coin1000"));
    waitUntil([&] { return checks() == 1; });

    const auto send = last(QStringLiteral("content.live.iap_send"));
    const QString receipt = send.formValue(QStringLiteral("receipt-data"));
    // The receipt travels as one unbroken line of Base64, which decodes to a JSON object.
    EXPECT_FALSE(receipt.contains(u'\n'));
    const QJsonObject signedReceipt = QJsonDocument::fromJson(QByteArray::fromBase64(receipt.toLatin1())).object();
    EXPECT_TRUE(signedReceipt.contains("purchase-info"));
    EXPECT_TRUE(signedReceipt.contains("signature"));
    const QString sid = last(QStringLiteral("content.live.iap_check")).formValue(QStringLiteral("sid"));
    EXPECT_FALSE(sid.isEmpty());

    // The server answers 0 twice: polls at 0, 3 and 6 s, the third credits.
    waitUntil([&] { return !purchase->product()->isInFlight(); });
    // 2.9 s is just short of the 3 s step, so the count must still be 1; the next 0.1 s brings the
    // second poll. The reply is awaited before the clock moves on, so that no poll is still in
    // flight when the next one falls due.
    clock().advance(2.9);
    EXPECT_EQ(checks(), 1);
    clock().advance(0.1);
    waitUntil([&] { return checks() == 2 && !purchase->product()->isInFlight(); });
    clock().advance(3.0);
    waitUntil([&] { return !follower.verdicts.isEmpty(); });
    EXPECT_EQ(checks(), 3);
    // Exactly one entry: the two pending answers along the way were not passed to the delegate.
    EXPECT_EQ(follower.verdicts, QList<int>{1});
    EXPECT_EQ(serverBalance(), before + 1000);
    EXPECT_EQ(unfinished(), 0);
    EXPECT_EQ(alertMessages(), QStringList{CoinText::localized(QStringLiteral("Purchase Success"))});
    EXPECT_FALSE(purchase->isPolling());

    // Nothing polls after the verdict.
    clock().advance(30);
    fnd::drainMainQueue();
    EXPECT_EQ(checks(), 3);
}

// The first purchase is settled by its first check. The replay then works on the product object
// directly, without a store transaction, so what is tested is the server's answer to a receipt it
// already knows.
TEST_F(PurchaseTest, AReplayedReceiptIsRefusedAndCreditsNothing) {
    qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    buy(QStringLiteral("coin100"));
    waitUntil([&] { return follower.verdicts.size() == 1; });
    ASSERT_EQ(follower.verdicts, QList<int>{1});
    const qint64 credited = serverBalance();
    const QString receipt = last(QStringLiteral("content.live.iap_send")).formValue(QStringLiteral("receipt-data"));
    dismissAlerts();

    // The same receipt once more, as a copied receipt would come.
    purchase->product()->allocContext(Session::sharedSession());
    // The receipt is put in by hand, replacing what a store transaction would have brought.
    purchase->product()->productReceipt = receipt;
    purchase->product()->sendReceipt();
    waitUntil([&] { return !purchase->product()->isInFlight(); });
    purchase->product()->allocContext(Session::sharedSession());
    purchase->product()->checkReceipt();
    waitUntil([&] { return !purchase->product()->isInFlight(); });
    EXPECT_EQ(purchase->product()->productStatus, 2);
    // The balance was read after the first credit, so a second credit would show as 100 more.
    EXPECT_EQ(serverBalance(), credited);
}

// Only the check's route is replaced; the receipt is still sent the usual way. The status is the
// string "2" in the reply and reaches the delegate as the number 2. A refusal is final: the
// transaction is finished, unlike after polls that run out, where it stays with the store.
TEST_F(PurchaseTest, ARefusedCheckFinishesTheTransactionWithTheFailedAlert) {
    server()->setRoute(QStringLiteral("POST"), sv::test::apiPath(QStringLiteral("content.live.iap_check")),
                     [](const sv::dev::DevServer::Request &) {
                         sv::dev::DevServer::Reply r;
                         r.body = R"({"result":{"status":"2"}})";
                         return r;
                     });
    buy(QStringLiteral("coin100"));
    waitUntil([&] { return !follower.verdicts.isEmpty(); });
    EXPECT_EQ(follower.verdicts, QList<int>{2});
    EXPECT_EQ(unfinished(), 0);
    EXPECT_EQ(alertMessages(), QStringList{CoinText::localized(QStringLiteral("Purchase Failed"))});
}

// Eight polls follow the first check, so nine requests are expected in all, the last one 24 s
// after the first.
TEST_F(PurchaseTest, AVerdictThatNeverComesGivesUpAfterEightPollsAndLeavesTheTransaction) {
    qputenv("SV_DEVSERVER_IAP_PENDING", "100");
    buy(QStringLiteral("coin100"));
    waitUntil([&] { return checks() == 1 && !purchase->product()->isInFlight(); });
    // The leading 0 stands for the check that was already made before the start time was read.
    QList<double> times{0};
    const double start = clock().now();
    // Steps of half a second are finer than the 3 s between polls, so a poll that came too early
    // or too late would land on another time in the list.
    while (checks() < 9) {
        const int before = checks();
        clock().advance(0.5);
        waitUntil([&] { return !purchase->product()->isInFlight(); });
        if (checks() > before)
            times << clock().now() - start;
    }
    EXPECT_EQ(times, (QList<double>{0, 3, 6, 9, 12, 15, 18, 21, 24}));
    waitUntil([&] { return !purchase->product()->isInFlight(); });
    EXPECT_EQ(alertMessages(), QStringList{CoinText::localized(QStringLiteral("Purchasing"))});
    EXPECT_FALSE(purchase->isPolling());
    EXPECT_TRUE(follower.verdicts.contains(0));
    EXPECT_FALSE(follower.verdicts.contains(1));
    // Without a verdict the transaction must stay unfinished, or the store would not offer it
    // again and a paid purchase could be lost.
    EXPECT_EQ(unfinished(), 1);
}

// The tries are 0.2 s apart: after 0.19 s the count must not have moved, after 0.01 s more it must
// be one higher. The first send comes from buy(), so the loop starts at 2 and its seven rounds
// bring the total to 8.
TEST_F(PurchaseTest, AFailingHandOverTriesEightTimesAndIsSentAgainAfterARestart) {
    failReceiptSends(true);
    buy(QStringLiteral("coin100"));
    waitUntil([&] { return sends() == 1 && !purchase->product()->isInFlight(); });
    for (int i = 2; i <= 8; ++i) {
        clock().advance(0.19);
        fnd::drainMainQueue();
        EXPECT_EQ(sends(), i - 1);
        clock().advance(0.01);
        waitUntil([&] { return sends() == i && !purchase->product()->isInFlight(); });
    }
    waitUntil([&] { return !follower.verdicts.isEmpty(); });
    EXPECT_EQ(follower.verdicts, QList<int>{0});
    EXPECT_EQ(alertMessages(), QStringList{CoinText::localized(QStringLiteral("Purchasing"))});
    // Five seconds are 25 times the pause between tries, so a ninth one would have shown up.
    clock().advance(5);
    fnd::drainMainQueue();
    EXPECT_EQ(sends(), 8);
    EXPECT_EQ(checks(), 0);
    EXPECT_EQ(unfinished(), 1);

    // A new run: the store offers the transaction again and the receipt goes to the server.
    dismissAlerts();
    failReceiptSends(false);
    qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    // The purchase object is reset before the queue, then fetched anew as at a program start. The
    // queue's argument true keeps the unfinished transaction, which is what gets delivered again.
    WDPurchaseManage::resetForTests();
    PaymentQueue::resetForTests(true);
    purchase = WDPurchaseManage::purchaseInstance();
    purchase->setDelegate(&follower);
    // The follower still holds the 0 from the first run, so the new verdict is the second entry.
    stepUntil([&] { return follower.verdicts.size() == 2; });
    EXPECT_EQ(follower.verdicts.last(), 1);
    EXPECT_EQ(unfinished(), 0);
}

TEST_F(PurchaseTest, EveryHandOverGetsItsOwnEightTries) {
    // A settled purchase leaves the counter high; the next hand-over still has all its tries.
    qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    buy(QStringLiteral("coin100"));
    waitUntil([&] { return follower.verdicts.size() == 1; });
    dismissAlerts();
    failReceiptSends(true);
    // The first purchase has already sent its own receipt, so the tries are counted as a
    // difference.
    const int before = sends();
    buy(QStringLiteral("coin100"));
    stepUntil([&] { return follower.verdicts.size() == 2; }, 0.05);
    EXPECT_EQ(sends() - before, 8);
    EXPECT_EQ(follower.verdicts.last(), 0);
}

TEST_F(PurchaseTest, PurchasesDeliveredTogetherAreEachHandedOverAndFinishedOnce) {
    qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    // Two purchases settle while the app is not running; the next run gets both in one update.
    WDPurchaseManage::resetForTests();
    // Manual keeps both payments open until complete() settles them by their identifiers, while no
    // purchase object has been fetched to receive them.
    PaymentQueue::setPolicy(PaymentQueue::Manual);
    const QString a = PaymentQueue::defaultQueue()->addPayment(QStringLiteral("coin100"));
    const QString b = PaymentQueue::defaultQueue()->addPayment(QStringLiteral("coin500"));
    fnd::drainMainQueue();
    ASSERT_TRUE(PaymentQueue::defaultQueue()->complete(a, 1));
    ASSERT_TRUE(PaymentQueue::defaultQueue()->complete(b, 1));
    EXPECT_NE(a, b);
    PaymentQueue::resetForTests(true);
    // Read before the purchase object is fetched, since that is what starts the deliveries. The
    // two together add 100 + 500 = 600.
    const qint64 before = serverBalance();

    purchase = WDPurchaseManage::purchaseInstance();
    purchase->setDelegate(&follower);
    // A poll that outlasts its 2 s on a busy machine only answers 0: polling goes on.
    stepUntil([&] { return follower.verdicts.count(1) == 2; });
    EXPECT_EQ(follower.verdicts.count(2), 0);
    EXPECT_EQ(serverBalance(), before + 600);
    EXPECT_EQ(unfinished(), 0);

    // The same two delivered again (a second registration, a slow store): nothing more is sent.
    const int sent = sends();
    // Same identifier as the first purchase but a different, non-empty receipt: being known by its
    // identifier must be enough to keep it from being sent.
    PaymentTransaction again;
    again.transactionIdentifier = a;
    again.productIdentifier = QStringLiteral("coin100");
    again.transactionState = PaymentTransaction::Purchased;
    again.transactionReceipt = "x";
    purchase->updatedTransactions(PaymentQueue::defaultQueue(), {again});
    clock().advance(1);
    fnd::drainMainQueue();
    EXPECT_EQ(sends(), sent);
    EXPECT_EQ(follower.verdicts.count(1), 2);
}

// The transaction is given to the purchase object directly, which allows a state of Purchased with
// no receipt. The missing receipt is then the one reason to hold it back, and transactionOne()
// staying empty shows that it was not taken up.
TEST_F(PurchaseTest, APurchaseWithoutAReceiptSendsNothingAndStaysWithTheStore) {
    PaymentTransaction t;
    t.transactionIdentifier = QStringLiteral("sv-empty");
    t.productIdentifier = QStringLiteral("coin100");
    t.transactionState = PaymentTransaction::Purchased;
    purchase->updatedTransactions(PaymentQueue::defaultQueue(), {t});
    clock().advance(1);
    fnd::drainMainQueue();
    EXPECT_EQ(sends(), 0);
    EXPECT_TRUE(purchase->transactionOne().isEmpty());
}

// Three refusals at different stages. With payments off, requestProduct() itself returns false and
// shows the alert. For an unknown product it returns true, and the delegate later gets an empty
// identifier. A decline comes after the payment was made, which is why buy() still succeeds there.
TEST_F(PurchaseTest, PaymentsOffAndUnknownProductsAreRefused) {
    PaymentQueue::setCanMakePayments(false);
    EXPECT_FALSE(purchase->requestProduct(QStringLiteral("coin100")));
    EXPECT_EQ(alertMessages(), QStringList{CoinText::localized(QStringLiteral("Purchase Loacl Locked"))});
    EXPECT_FALSE(purchase->restorePurchase());
    // Must be back on before the next steps, or the request for the unknown product would be
    // refused for the wrong reason.
    PaymentQueue::setCanMakePayments(true);
    dismissAlerts();

    ASSERT_TRUE(purchase->requestProduct(QStringLiteral("coin.nothing")));
    waitUntil([&] { return !follower.requested.isEmpty(); });
    EXPECT_EQ(follower.requested, QStringList{QString()});

    // The store declines: the screen hears the code, the transaction is finished at once.
    PaymentQueue::setPolicy(PaymentQueue::Decline);
    buy(QStringLiteral("coin100"));
    waitUntil([&] { return !follower.failures.isEmpty(); });
    EXPECT_EQ(unfinished(), 0);
    EXPECT_EQ(sends(), 0);
}

TEST_F(PurchaseTest, AnAnonymousPurchaseWaitsForTheVerificationLogin) {
    sv::test::setSessionUser(QStringLiteral("0"), QString());
    QObject tap;
    int loginAsked = 0;
    // The callback captures a local variable by reference and the observer is a local too, so it
    // is removed before the test ends.
    fnd::NotificationCenter::defaultCenter().addObserver(&tap, QStringLiteral("iapLogin"),
                                                         [&](const fnd::Notification &) { ++loginAsked; });
    qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    buy(QStringLiteral("coin100"));
    waitUntil([&] { return alertWithTag(1002) != nullptr; });
    EXPECT_EQ(sends(), 0);
    // Button 1 of the alert leads to the "iapLogin" notification; the receipt is still held back
    // at that point.
    alertWithTag(1002)->dismissWithClickedButtonIndex(1, false);
    fnd::drainMainQueue();
    EXPECT_EQ(loginAsked, 1);

    sv::test::setSessionUser(QStringLiteral("42"), QStringLiteral("tok42"));
    // An ordinary login does not release the receipt, even though the session now has a user. That
    // takes the verification notice posted below.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_login"));
    fnd::drainMainQueue();
    EXPECT_EQ(sends(), 0);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_verification_login"));
    waitUntil([&] { return follower.verdicts.size() == 1; });
    EXPECT_EQ(follower.verdicts, QList<int>{1});
    EXPECT_EQ(sends(), 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(&tap);
}

TEST_F(PurchaseTest, TheDelegateIsNotKeptAlive) {
    // On the heap, so that it can be deleted while the purchase object still refers to it.
    auto *gone = new Follower;
    purchase->setDelegate(gone);
    delete gone;
    qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    // buy() is of no use here, because it waits for the fixture's follower, which is no longer the
    // delegate.
    ASSERT_TRUE(purchase->requestProduct(QStringLiteral("coin100")));
    clock().advance(0.1);
    fnd::drainMainQueue();
    // The deleted delegate reads as null instead of a dangling pointer, and the purchase then runs
    // to its end with nobody listening.
    EXPECT_EQ(purchase->delegate(), nullptr);
    ASSERT_TRUE(purchase->purchaseProduct(purchase->validProduct()));
    waitUntil([&] { return unfinished() == 0 && checks() == 1; });
}

// Uses no fixture and no devserver, so it resets the queue itself at the start and at the end. The
// reset in the middle plays the part of a new run, where a plain counter would begin again and
// give out the same id.
TEST(PurchaseReceipt, StoreTransactionIdsDoNotRepeatAcrossRuns) {
    PaymentQueue::resetForTests();
    PaymentQueue::setPolicy(PaymentQueue::Manual);
    const QString first = PaymentQueue::defaultQueue()->addPayment(QStringLiteral("coin100"));
    PaymentQueue::resetForTests();
    const QString second = PaymentQueue::defaultQueue()->addPayment(QStringLiteral("coin100"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(QStringLiteral("sv-")));
    // The bundle's catalogue is the store's when no test sets one.
    QStringList ids;
    for (const StoreProduct &p : PaymentQueue::catalogue())
        ids << p.productIdentifier;
    EXPECT_TRUE(ids.contains(QStringLiteral("coin1000")));
    // 200 bytes become 268 Base64 characters, long enough that an encoder which wraps its lines
    // would have put a newline in.
    EXPECT_EQ(WDPurchase::encode(QByteArray(200, 'x')).count(u'\n'), 0);
    PaymentQueue::resetForTests();
}

}  // namespace
