// The send-gift screen against the devserver: the catalogue and balance it shows, the
// confirmation, nobody on the mic, the free-gift interval, the level test, a balance too low, a
// purchase that moves the server's balance and closes the screen, and leaving with an alert open.

#include "AccountUi.h"
#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "Dispatch.h"
#include "Gift.h"
#include "GiftListCell.h"
#include "GiftListTableView.h"
#include "GiftScreens.h"
#include "GiftTestFixture.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "SVSocketMessage.h"
#include "SVTallyxLog.h"
#include "SVTallyxLogDelegate.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "SendGiftViewController.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "Value.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <QPointer>

using sv::test::waitUntil;

namespace {

// Keeps only messages of type 0, so other log traffic does not disturb the counts. The return
// value is the number kept so far as text, "1" after the first.
struct EventRecorder : QObject, SVTallyxLogDelegate {
    QStringList sent;
    QString sendMessage(int type, const QString &msg) override {
        if (type == 0)
            sent << msg;
        return QString::number(sent.size());
    }
    QString getAppInfo() override { return {}; }
    void logDidUploaded() override {}
};

class SendGiftScreenTest : public GiftTestFixture {
protected:
    void SetUp() override {
        GiftTestFixture::SetUp();
        // Has to follow the base SetUp, which resets the screen factory and would wipe these
        // registrations.
        GiftScreens::registerAll();
        // The time of the last free gift belongs to the class and outlives a screen, so an earlier
        // test could otherwise make this one's free gift come too soon.
        SendGiftViewController::clearLastTime();
        SVTallyxLog::setDelegate(&events);
    }
    void TearDown() override {
        // The log holds a pointer to a member of this fixture, so it must be let go before the
        // fixture is destroyed.
        SVTallyxLog::setDelegate(nullptr);
        GiftTestFixture::TearDown();
    }

    // Creates the screen through the factory, as the app does, and returns once it has five gifts
    // and a balance. A null name leaves "userName" out of the setup altogether, which is not the
    // same as an empty one. It can return null if the factory fails.
    SendGiftViewController *open(const QString &uid = QStringLiteral("7"), const QString &name = QStringLiteral("小红"),
                                 int freeInterval = 60) {
        fnd::Value setup = fnd::Value::dictionary();
        setup.set("userID", uid);
        if (!name.isNull())
            setup.set("userName", name);
        setup.set("roomId", QStringLiteral("9001"));
        setup.set("giftBanzouID", QStringLiteral("55"));
        setup.set("giftTimeLimit", freeInterval);
        auto *screen = qobject_cast<SendGiftViewController *>(ScreenFactory::create(QStringLiteral("SendGiftViewController"), setup));
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        KBaseViewController::lastPushed = screen;
        common::pushView(root, screen);
        ui::View::flushLayouts();
        // Gifts and balance come from separate requests in either order, so both are awaited. The
        // balance counts as arrived when its text ends in the currency.
        EXPECT_TRUE(waitUntil([&] {
            return screen->giftListTable()->giftCountListArray.size() == 5 && screen->balanceLabel()->text().endsWith(QStringLiteral("悦币"));
        }));
        fnd::drainMainQueue();
        return screen;
    }
    // Taps gift `index` of the grid (row by row, three a row).
    static void tapGift(SendGiftViewController *screen, int index) {
        // Turns the index into row and slot: gift 4 is row 4/3 = 1, slot 4%3 = 1. The handler is
        // called directly, so whatever it does at once has happened when this returns.
        GiftListTableView *t = screen->giftListTable();
        auto *cell = qobject_cast<GiftListCell *>(t->cellForRowAtIndexPath(ui::IndexPath(0, index / 3)));
        ASSERT_TRUE(cell);
        cell->sendGift(cell->imageArray()[size_t(index % 3)]);
    }
    static QStringList alertMessages() {
        QStringList out;
        for (ui::AlertView *a : ui::AlertView::visibleAlerts())
            out << a->message();
        return out;
    }
    // Gives the first visible alert with the tag, or null. When two confirmations are open, the
    // first in the list is taken.
    static ui::AlertView *alertWithTag(int tag) {
        for (ui::AlertView *a : ui::AlertView::visibleAlerts())
            if (a->tag() == tag)
                return a;
        return nullptr;
    }
    // Taps "确定" of the confirmation.
    static void confirm() {
        ui::AlertView *a = alertWithTag(SendGiftViewController::kConfirmTag);
        ASSERT_TRUE(a);
        // Button 0 accepts and button 1 cancels, for the confirmation and the recharge question
        // alike.
        a->dismissWithClickedButtonIndex(0, false);
    }
    int purchases() const { return count(QStringLiteral("content.live.buygift")); }
    // Buys gift `index` through the grid and the confirmation and waits for the server's answer.
    void buy(SendGiftViewController *screen, int index) {
        // Remembers the count so that only a new request ends the wait. A gift the screen itself
        // refuses sends none, so this helper suits only purchases that reach the server.
        const int before = purchases();
        // A successful purchase closes the screen, which may delete it during the wait. The
        // guarded pointer then turns null and is not followed.
        QPointer<SendGiftViewController> alive(screen);
        tapGift(screen, index);
        confirm();
        // The request's arrival alone is too early, as the app has not yet handled the answer. The
        // wait also needs the screen gone or its activity indicator removed.
        ASSERT_TRUE(waitUntil([&] { return purchases() > before && (!alive || !common::activityIndicatorBox(alive)); }));
        fnd::drainMainQueue();
    }
    EventRecorder events;
};

TEST_F(SendGiftScreenTest, TheScreenShowsTheReceiverTheCatalogueAndTheBalance) {
    SendGiftViewController *screen = open();
    EXPECT_TRUE(screen->noUserLabel()->isHidden());
    EXPECT_EQ(screen->userNameLabel()->text(), QStringLiteral("给 小红"));
    EXPECT_EQ(screen->balanceLabel()->text(), QStringLiteral("100悦币"));
    EXPECT_FALSE(screen->giftLabel()->isHidden());
    // Five gifts at three a row make two rows.
    EXPECT_EQ(screen->giftListTable()->numberOfRowsInSection(screen->giftListTable(), 0), 2);
    EXPECT_TRUE(screen->adView()->isHidden());
    shoot(window, "send_gift");

    // User "0" with no name is nobody, so the plain title replaces the line naming the receiver.
    SendGiftViewController *anonymous = open(QStringLiteral("0"), QString());
    EXPECT_FALSE(anonymous->noUserLabel()->isHidden());
    EXPECT_EQ(anonymous->noUserLabel()->text(), QStringLiteral("送礼物"));
    EXPECT_TRUE(anonymous->userNameLabel()->isHidden());
}

TEST_F(SendGiftScreenTest, AConfirmedPurchaseChargesThePriceClosesTheScreenAndAsksTheBalanceAgain) {
    SendGiftViewController *screen = open();
    QPointer<SendGiftViewController> alive(screen);
    tapGift(screen, 1);   // 掌声, 10 coins
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("确认给小红送掌声吗？")});
    const int balances = count(QStringLiteral("content.live.getbalance"));
    buy(screen, 1);
    // The tap above left its own confirmation open: the purchase came from the second one.
    const auto req = last(QStringLiteral("content.live.buygift"));
    // The receiver, room and "bzid" come from the setup given in open(), and the gid from slot 1
    // of the grid, which holds gift "2".
    EXPECT_EQ(param(req, "touid"), "7");
    EXPECT_EQ(param(req, "gid"), "2");
    EXPECT_EQ(param(req, "giftcount"), "1");
    EXPECT_EQ(param(req, "rid"), "9001");
    EXPECT_EQ(param(req, "bzid"), "55");
    EXPECT_TRUE(toasts.contains(QStringLiteral("发送礼物成功")));
    // The account starts with 100 coins and the gift costs 10. The figure is the server's, so the
    // charge was made there.
    EXPECT_EQ(serverBalance(), 90);
    EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("content.live.getbalance")) > balances; }));
    EXPECT_NE(nav->topViewController(), static_cast<ui::ViewController *>(alive.data()));
}

TEST_F(SendGiftScreenTest, CancellingOrLeavingWithTheConfirmationOpenBuysNothing) {
    SendGiftViewController *screen = open();
    tapGift(screen, 1);
    // Cancelling must also close the alert, or the count of open alerts after the second tap would
    // be 2.
    alertWithTag(SendGiftViewController::kConfirmTag)->dismissWithClickedButtonIndex(1, false);
    tapGift(screen, 1);
    EXPECT_EQ(screen->openAlerts(), 1);
    // Leaves the screen while its question is still open. The alert has to go with it, since
    // nobody would be left to handle its answer.
    common::popView(screen);
    fnd::drainMainQueue();
    EXPECT_TRUE(alertMessages().isEmpty());
    // Moves the test clock on, so a purchase put off by a timer would show in the count.
    fnd::Scheduler::instance().advance(1);
    EXPECT_EQ(purchases(), 0);
    EXPECT_EQ(serverBalance(), 100);
}

TEST_F(SendGiftScreenTest, NobodyOnTheMicMeansNoConfirmationAndNoPurchase) {
    // Zero, a negative number, nothing and plain text: none is a positive user id. A name is given
    // each time, so the refusal must rest on the id alone.
    for (const QString &uid : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral(""), QStringLiteral("abc")}) {
        toasts.clear();
        SendGiftViewController *screen = open(uid, QStringLiteral("没人"));
        tapGift(screen, 1);
        // The refusal comes with the tap itself, before any question is asked, so there is nothing
        // to wait for.
        EXPECT_EQ(toasts, QStringList{QStringLiteral("当前麦上没有用户")}) << uid.toStdString();
        EXPECT_TRUE(alertMessages().isEmpty());
    }
    EXPECT_EQ(purchases(), 0);
}

TEST_F(SendGiftScreenTest, AFreeGiftTwiceWithinTheIntervalIsRefusedUntilTheRoomIsEnteredAgain) {
    SendGiftViewController *screen = open();
    // Starts the interval, which open() sets to 60. The purchase closes the screen, so the next
    // step needs a new one.
    buy(screen, 0);   // 鲜花, free
    ASSERT_EQ(purchases(), 1);
    // A new screen must not reset the interval, or closing and opening it would get round the
    // limit.
    screen = open();
    toasts.clear();
    tapGift(screen, 0);
    confirm();
    // The check comes after the confirmation and before any request, so the toast is there at once
    // and the server's count stays at 1.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("管理员限制了刷免费礼物的频率，请稍后发送")});
    EXPECT_EQ(purchases(), 1);
    // The interval passes on the app's clock.
    fnd::Scheduler::instance().advance(60);
    // The screen from the refused try is still open and is used again here.
    buy(screen, 0);
    EXPECT_EQ(purchases(), 2);
    // A new room visit starts afresh.
    screen = open();
    // The purchase just before started a new interval and the clock has not been advanced since,
    // so only this reset lets the third gift through.
    SendGiftViewController::clearLastTime();
    buy(screen, 0);
    EXPECT_EQ(purchases(), 3);
}

TEST_F(SendGiftScreenTest, ALevelBelowTheGiftsMinimumIsRefusedAndAFreeGiftsTimeStillCounts) {
    // The gift asks for level 10: level 3 is refused and level 10 itself is enough. An empty level
    // and "0" also pass, so an account without a level is not held to the minimum.
    const struct {
        QString level;
        bool bought;
    } cases[] = {{QStringLiteral("3"), false}, {QStringLiteral("10"), true}, {QString(), true}, {QStringLiteral("0"), true}};
    for (const auto &c : cases) {
        setAccountLevel(c.level);
        toasts.clear();
        SendGiftViewController *screen = open();
        // All cases share one server, so each compares with the count at its own start.
        const int before = purchases();
        tapGift(screen, 4);   // 皇冠, level 10
        confirm();
        // Here bought means that a purchase request reached the server. What the server made of it
        // is not checked.
        if (c.bought)
            EXPECT_TRUE(waitUntil([&] { return purchases() > before; })) << c.level.toStdString();
        else
            EXPECT_EQ(toasts, QStringList{QStringLiteral("您等级不够，暂时无法赠送该礼物")});
        fnd::drainMainQueue();
    }
    // A free gift refused by its level still starts the interval.
    setAccountLevel(QStringLiteral("3"));
    SendGiftViewController *screen = open();
    std::shared_ptr<Gift> flower = screen->giftListTable()->giftCountListArray[0];
    // Changes the gift the table itself holds, so the next tap meets a minimum of 20 with an
    // account at level 3.
    flower->minLevel = 20;
    tapGift(screen, 0);
    confirm();
    // SetUp cleared this time, so a value above zero shows that it is noted before the level is
    // tested.
    EXPECT_GT(SendGiftViewController::lastFreeGiftTime(), 0);
}

TEST_F(SendGiftScreenTest, ABalanceTooLowOffersARechargeShowsTheReasonAndLogsTheFailure) {
    // A plain screen takes the place of the recharge screen, which gives the factory something to
    // create and the navigation something to push.
    ScreenFactory::registerScreen(QStringLiteral("RechargeViewController"), [](const fnd::Value &) -> KBaseViewController * {
        return new KBaseViewController;
    });
    SendGiftViewController *screen = open();
    // The gift costs 500 and the account has 100. The request still goes out and the server
    // refuses it, so the helper's wait for a new purchase request is met.
    buy(screen, 3);   // 跑车, 500 coins
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("余额不足，去充值？")});
    EXPECT_TRUE(toasts.contains(QStringLiteral("悦币余额不足")));
    // Exactly one event is expected, so the failure must not be reported twice.
    ASSERT_EQ(events.sent.size(), 1);
    EXPECT_TRUE(events.sent[0].contains(QStringLiteral("sendGiftError")));
    EXPECT_EQ(serverBalance(), 100);
    shoot(window, "send_gift_low_balance");
    alertWithTag(SendGiftViewController::kRechargeTag)->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(nav->topViewController(), static_cast<ui::ViewController *>(KBaseViewController::lastPushed.data()));
    // Needed beside the check before it: open() set lastPushed to this very screen, so with
    // nothing pushed the top would still match it.
    EXPECT_NE(nav->topViewController(), static_cast<ui::ViewController *>(screen));
}

// The reason's toast comes with the recharge question and stays clear of it: both can be read.
TEST_F(SendGiftScreenTest, TheLowBalanceToastLeavesTheRechargeQuestionReadable) {
    AccountUi::toastTap = {};   // the real toasts, on the window
    // Drops a toast left by an earlier test, so the one examined below belongs to this purchase.
    iVelum::resetShared();
    SendGiftViewController *screen = open();
    buy(screen, 3);   // 跑车, 500 coins
    ui::AlertView *ask = alertWithTag(SendGiftViewController::kRechargeTag);
    ASSERT_TRUE(ask);
    iVelum *toast = iVelum::shared();
    ASSERT_TRUE(toast && toast->view());
    EXPECT_EQ(toast->text(), QStringLiteral("悦币余额不足"));
    ui::View::flushLayouts();
    // Collects the alert's parts into one rectangle. The first union with an empty rectangle gives
    // just that part's frame, and the rest widen it.
    QRectF question;
    for (const ui::View *part : ask->subviews())
        question |= ask->convertRectToView(part->frame(), nullptr);
    // Converted the same way as the alert's parts, since rectangles from different views can be
    // compared only in a common coordinate system.
    const QRectF said = toast->view()->convertRectToView(toast->view()->bounds(), nullptr);
    EXPECT_FALSE(said.intersects(question)) << "the toast covers the alert";
    // Keeping clear of the question is not enough. A toast pushed over the window's edge could not
    // be read either.
    EXPECT_TRUE(window->bounds().contains(said));
    shoot(window, "send_gift_low_balance_readable");
    // The real toast was shown for this test only, so it is dropped before the window closes.
    iVelum::resetShared();
}

TEST_F(SendGiftScreenTest, TheSignallingAcknowledgementIsToldAsItCame) {
    // The screen is only needed as the listener for the notification, so its pointer is not kept.
    open();
    SVSocketMessage ok, refused, other;
    ok.flag = refused.flag = QStringLiteral("ack");
    // An "ack" without an error code reports success, while one with 621 gives the low balance
    // text. The "broadcast" message must bring no toast at all.
    refused.errorCode = 621;
    other.flag = QStringLiteral("broadcast");
    toasts.clear();
    for (const SVSocketMessage *m : {&ok, &refused, &other})
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("kSVSocketClientSendgift"), m);
    // The toasts are compared right after posting, with no wait, so they must appear while the
    // notification is being delivered, and in that order.
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("发送成功"), QStringLiteral("悦币余额不足")}));
}

TEST_F(SendGiftScreenTest, AFailingCatalogueOrBalanceKeepsWhatTheScreenHad) {
    // Both calls fail, under either verb. The status stays at its default and the error is told
    // only in the body, so the app must read the body to notice it.
    for (const char *key : {"content.live.giftlist", "content.live.getbalance"})
        for (const char *method : {"GET", "POST"})
            server->setRoute(QString::fromLatin1(method), sv::test::apiPath(QString::fromLatin1(key)),
                             [](const sv::dev::DevServer::Request &) {
                                 sv::dev::DevServer::Reply r;
                                 r.body = R"({"error":"1","code":"500","errmsg":"busy"})";
                                 return r;
                             });
    fnd::Value setup{{"userID", QString("7")}, {"userName", QString("小红")}, {"roomId", QString("9001")}};
    // Built by hand because open() waits for five gifts and a balance, and neither arrives here.
    auto *screen = qobject_cast<SendGiftViewController *>(ScreenFactory::create(QStringLiteral("SendGiftViewController"), setup));
    common::pushView(root, screen);
    // Two toasts for two failing requests tell that both answers have been handled. Checking
    // sooner would find the fields empty simply because nothing had come yet.
    ASSERT_TRUE(waitUntil([&] { return toasts.size() >= 2; }));
    EXPECT_TRUE(screen->giftListTable()->giftCountListArray.empty());
    EXPECT_TRUE(screen->balanceLabel()->text().isEmpty());
}

}  // namespace
