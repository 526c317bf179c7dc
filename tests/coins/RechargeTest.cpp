// The recharge screen against the devserver: what an anonymous user sees, the balance, products
// and discounts with their layout, a purchase through the store stand-in that moves the balance,
// and the screen's answers to the store's refusals and to the network.

#include "AlertView.h"
#include "ApiTestSupport.h"
#include "CheaperTableView.h"
#include "CoinScreens.h"
#include "CoinTestFixture.h"
#include "Dispatch.h"
#include "IAPOrderTableViewCell.h"
#include "IAPProductList.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LoginButton.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PaymentQueue.h"
#include "RechargeViewController.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "ScrollView.h"
#include "Session.h"
#include "TableView.h"
#include "TestSupport.h"
#include "View.h"
#include "WDPurchase.h"
#include "WDPurchaseManage.h"
#include "Window.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

using sv::test::waitUntil;

namespace {

// No waiting answers by default, so the first check of a purchase settles it. A test that wants
// the whole road sets another number at its start, after prepare() has run. The store's policy is
// left to the tests too.
class RechargeTest : public CoinTestFixture {
protected:
    void prepare() override {
        CoinTestFixture::prepare();
        CoinScreens::registerAll();
        qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    }

    // Opens the screen through the root's own pushMyBalance() and picks up what was pushed last.
    // The result is null if that is another kind of screen, so callers assert it. view() is called
    // for its effect, to have the view built before the layout is flushed.
    RechargeViewController *open() {
        root()->pushMyBalance();
        auto *screen = qobject_cast<RechargeViewController *>(KBaseViewController::lastPushed.data());
        if (screen) {
            (void)screen->view();
            ui::View::flushLayouts();
        }
        return screen;
    }

    // Waits for the ends of two separate chains: the discounts, which are asked after the
    // products, and the balance, which comes by itself. It expects the starting balance of 100, so
    // it belongs before a purchase. Products are not waited for by name, which lets it work with
    // an empty product list too.
    void waitLoaded(RechargeViewController *screen) {
        waitUntil([&] { return screen->cheaperTableView()->frame().height() > 0; });
        waitUntil([&] { return screen->balanceLabel()->text() == QLatin1String("100"); });
        fnd::drainMainQueue();
        ui::View::flushLayouts();
    }

    // The server's order of the screen's requests.
    QStringList requestOrder() const {
        // Walks the server's log in order and keeps the requests whose path ends in one of the
        // three names; others are skipped, and a repeated request is listed again.
        QStringList keys;
        for (const auto &r : server()->requests()) {
            for (const char *k : {"getbalance", "product", "activity"})
                if (r.path.endsWith(QLatin1String("/live/") + QLatin1String(k)))
                    keys << QString::fromLatin1(k);
        }
        return keys;
    }

    // Null when there is no such row or it has another cell type. Rows count from 0.
    IAPOrderTableViewCell *productRow(RechargeViewController *screen, int row) {
        return qobject_cast<IAPOrderTableViewCell *>(screen->iapOrderTableView()->cellForRowAtIndexPath(ui::IndexPath(0, row)));
    }
};

TEST_F(RechargeTest, AnAnonymousUserSeesTheLoginPromptAndNothingIsAsked) {
    sv::test::setSessionUser(QStringLiteral("0"), QString());
    RechargeViewController *screen = open();
    ASSERT_TRUE(screen);
    fnd::drainMainQueue();
    EXPECT_FALSE(screen->loginButton()->isHidden());
    EXPECT_EQ(screen->title(), QStringLiteral("充值"));
    // The main queue was drained first, so a request waiting there would have been started.
    EXPECT_TRUE(requestOrder().isEmpty());
    shoot(QStringLiteral("recharge_anonymous"));
}

TEST_F(RechargeTest, BalanceProductsAndDiscountsLoadInOrderAndAreLaidOut) {
    RechargeViewController *screen = open();
    ASSERT_TRUE(screen);
    waitLoaded(screen);
    // The balance and the products are asked together; the discounts once the products came.
    const QStringList order = requestOrder();
    // The first two may arrive in either order, so just the last place is fixed.
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(order.last(), QStringLiteral("activity"));
    EXPECT_TRUE(order.contains(QStringLiteral("getbalance")));
    EXPECT_TRUE(screen->loginButton()->isHidden());
    EXPECT_EQ(screen->userNameLabel()->text(), QStringLiteral("歌手"));

    const QRectF products = screen->iapOrderTableView()->frame();
    ASSERT_EQ(screen->products()->products.size(), 4u);
    // A row takes 52 including a gap of 2, and the last row's gap is cut off: 4 * 52 - 2 = 206.
    // The discounts follow the same pattern with 67 a row, so their single row is 65 high.
    EXPECT_EQ(products.height(), 4 * 52 - 2);
    const QRectF cheaper = screen->cheaperTableView()->frame();
    EXPECT_EQ(cheaper.top(), products.bottom() + 20);
    EXPECT_EQ(cheaper.x(), products.x());
    EXPECT_EQ(cheaper.width(), products.width());
    EXPECT_EQ(cheaper.height(), 1 * 67 - 2);
    // The page ends 44 below the discounts. Counted from the bottom of the products that is 20 +
    // 65 + 44 = 129.
    EXPECT_EQ(screen->backgroundScrollView()->contentSize().height(), cheaper.bottom() + 44);

    // The page starts at its top, under the drawn bar.
    EXPECT_EQ(screen->backgroundScrollView()->contentOffset(), QPointF(0, 0));
    IAPOrderTableViewCell *row = productRow(screen, 2);
    ASSERT_TRUE(row);
    // A product's coins are shown with a thousands separator; the balance label is not, as "1100"
    // in the purchase test shows.
    EXPECT_EQ(row->coinCount()->text(), QStringLiteral("1,000"));
    EXPECT_EQ(row->rmbCount()->text(), QStringLiteral("￥60"));
    shoot(QStringLiteral("recharge_loaded"));
}

// The road of a purchase with the store approving: the server's check answers 0, 0, then 1 and
// credits; the balance on screen moves; the same receipt sent once more credits nothing.
TEST_F(RechargeTest, BuyingAProductMovesTheBalanceAndAReplayCreditsNothing) {
    qputenv("SV_DEVSERVER_IAP_PENDING", "2");
    PaymentQueue::setPolicy(PaymentQueue::Approve);
    RechargeViewController *screen = open();
    ASSERT_TRUE(screen);
    waitLoaded(screen);
    const qint64 before = serverBalance();
    // Taken after serverBalance(), which makes a getbalance request of its own. For the same
    // reason the count is compared again before the next serverBalance(): the one extra request
    // must be the screen's refresh after the purchase.
    const int balanceAsked = count(QStringLiteral("content.live.getbalance"));   // this test's own ask too
    screen->didSelectRowAtIndexPath(screen->iapOrderTableView(), ui::IndexPath(0, 2));
    EXPECT_EQ(screen->progressText(), QStringLiteral("正在请求......"));
    // The 100 at the start plus the 1000 bought. The clock has to move here, since the two pending
    // answers put polls in between.
    ASSERT_TRUE(stepUntil([&] { return screen->balanceLabel()->text() == QLatin1String("1100"); }))
        << screen->balanceLabel()->text().toStdString();
    EXPECT_EQ(count(QStringLiteral("content.live.iap_check")), 3);
    EXPECT_EQ(count(QStringLiteral("content.live.getbalance")), balanceAsked + 1);
    EXPECT_EQ(serverBalance(), before + 1000);
    EXPECT_TRUE(screen->progressText().isEmpty());
    shoot(QStringLiteral("recharge_bought"));

    // The receipt again, as a copied receipt would come: its check answers 2 and credits nothing.
    const QString receipt = last(QStringLiteral("content.live.iap_send")).formValue(QStringLiteral("receipt-data"));
    ASSERT_FALSE(receipt.isEmpty());
    // Talks to the server without the screen, so the user and token that a request needs are
    // written out in the form.
    httplib::Client c("127.0.0.1", server()->port());
    const httplib::Params send{{"uid", "42"}, {"token", "tok42"}, {"receipt-data", receipt.toStdString()}};
    auto sent = c.Post(sv::test::apiPath(QStringLiteral("content.live.iap_send")).toStdString(), send);
    ASSERT_TRUE(sent);
    // The send is accepted even for a used receipt and returns an id. That id goes into the check
    // as sid, and it is the check that answers 2.
    const QString sid = QJsonDocument::fromJson(QByteArray::fromStdString(sent->body)).object().value("result").toObject().value("id").toString();
    ASSERT_FALSE(sid.isEmpty()) << sent->body;
    const httplib::Params check{{"uid", "42"}, {"token", "tok42"}, {"sid", sid.toStdString()}};
    auto checked = c.Post(sv::test::apiPath(QStringLiteral("content.live.iap_check")).toStdString(), check);
    ASSERT_TRUE(checked);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(checked->body)).object().value("result").toObject().value("status").toString(),
              QStringLiteral("2"))
        << checked->body;
    EXPECT_EQ(serverBalance(), before + 1000);
}

TEST_F(RechargeTest, StoreRefusalsAndTheNetworkAreAnswered) {
    RechargeViewController *screen = open();
    ASSERT_TRUE(screen);
    waitLoaded(screen);

    // A product the store does not sell.
    PaymentQueue::setCatalogue({StoreProduct{"coin500", "500", "", 30}});
    // The catalogue now holds one product, and it stays that way for the rest of the test. Row 0
    // is not in it, while row 1, tapped in the steps below, is.
    screen->didSelectRowAtIndexPath(screen->iapOrderTableView(), ui::IndexPath(0, 0));
    waitUntil([&] { return !alertMessages().isEmpty(); });
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("该商品在Appstore上暂时不支持，请稍后再试。")});
    EXPECT_TRUE(screen->progressText().isEmpty());
    dismissAlerts();

    // The user cancels (code 2): nothing said; any other failure: the alert.
    PaymentQueue::setPolicy(PaymentQueue::Manual);
    struct Case {
        int code;
        QStringList alerts;
    } cases[] = {{2, {}}, {0, {QStringLiteral("连接Apple服务器失败. 请稍后重试")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        screen->didSelectRowAtIndexPath(screen->iapOrderTableView(), ui::IndexPath(0, 1));
        // This text appears once the store has found the product and the payment is under way.
        // Waiting for it and draining the queue makes sure there is a transaction to fail.
        ASSERT_TRUE(waitUntil([&] { return screen->progressText() == QStringLiteral("正在连接中......"); }, 10))
            << screen->progressText().toStdString() << " alerts " << alertMessages().join(",").toStdString();
        fnd::drainMainQueue();
        const QList<PaymentTransaction> open = PaymentQueue::defaultQueue()->transactions();
        ASSERT_FALSE(open.isEmpty());
        // The last transaction is the one just added. Under the Manual policy it stays open until
        // it is failed here with the code of the case.
        ASSERT_TRUE(PaymentQueue::defaultQueue()->complete(open.last().transactionIdentifier, PaymentTransaction::Failed, c.code));
        fnd::drainMainQueue();
        EXPECT_EQ(alertMessages(), c.alerts);
        EXPECT_TRUE(screen->progressText().isEmpty());
        dismissAlerts();
    }

    // The network: the store alert when it is lost and again when it comes back, each time
    // with the purchase's progress box gone.
    for (const int network : {0, 2}) {
        SCOPED_TRACE(network);
        // An open payment keeps the progress box up, so there is something for the network notice
        // to take away.
        PaymentQueue::setPolicy(PaymentQueue::Manual);
        screen->didSelectRowAtIndexPath(screen->iapOrderTableView(), ui::IndexPath(0, 1));
        ASSERT_TRUE(waitUntil([&] { return !screen->progressText().isEmpty(); }, 10));
        // The value is stored before the notice is posted, so whoever reads it on the notice finds
        // the new state. The alert is checked without draining the queue: the screen answers
        // during the post itself.
        Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), network);
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_netWorkChanged"));
        EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("无法连接到iTunes Store，请检查网络连接!")});
        EXPECT_TRUE(screen->progressText().isEmpty());
        dismissAlerts();
    }
}

TEST_F(RechargeTest, NoProductsTakeNoRoomAndDiscountsStillCome) {
    // Set before the screen opens, because the products are asked for on opening.
    server()->setJson(sv::test::apiPath(QStringLiteral("content.live.product")), R"({"result":[]})");
    RechargeViewController *screen = open();
    ASSERT_TRUE(screen);
    waitLoaded(screen);
    // Zero, not the 0 * 52 - 2 = -2 that the row formula would give. The gap of 20 above the
    // discounts stays.
    EXPECT_EQ(screen->iapOrderTableView()->frame().height(), 0);
    EXPECT_EQ(screen->cheaperTableView()->frame().top(), screen->iapOrderTableView()->frame().bottom() + 20);
}

}  // namespace
