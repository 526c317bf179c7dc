// The coin records screen against the devserver: the empty notices of both tabs, orders and gift
// purchases with their states, the shadow on the last row only, and a table of an unknown type.

#include "AlixPayOrderSonvela.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "CoinScreens.h"
#include "CoinTestFixture.h"
#include "Dispatch.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "RechargeListCell.h"
#include "RechargeListTableView.h"
#include "RechargeListViewController.h"
#include "RechargeViewController.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "View.h"
#include "Window.h"
#include "rechargeHistoryJailbreakViewController.h"
#include "IAPOrderTableViewCell.h"
#include "PaymentQueue.h"
#include "TableView.h"
#include "UiTestSupport.h"

#include <httplib.h>

using sv::test::waitUntil;

namespace {

// Adds to the coin fixture the steps the tests below share: open() walks to the records screen,
// raw() puts data on the server without going through the app, and row() fetches a cell to read
// its labels. Records are created before open(), because the screen asks for its list when it
// appears.
class RecordsTest : public CoinTestFixture {
protected:
    void prepare() override {
        CoinTestFixture::prepare();
        CoinScreens::registerAll();
    }

    // The records screen, opened from the recharge screen's history button as a user would.
    rechargeHistoryJailbreakViewController *open() {
        // The recharge screen must be the last one pushed before its history button can be used.
        // qobject_cast gives null for a screen of another class, so a wrong turn at either step
        // comes back as nullptr and the caller's ASSERT_TRUE stops the test.
        root()->pushMyBalance();
        auto *recharge = qobject_cast<RechargeViewController *>(KBaseViewController::lastPushed.data());
        if (!recharge)
            return nullptr;
        recharge->rechargeHistoryBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        auto *records = qobject_cast<rechargeHistoryJailbreakViewController *>(KBaseViewController::lastPushed.data());
        // The order matters: view() makes the screen build its view, the flush lays it out, the
        // wait lets the first request finish, and the drain runs what is still queued for the main
        // thread, so a test reads settled tables and labels.
        if (records) {
            (void)records->view();
            ui::View::flushLayouts();
            waitUntil([&] { return !records->isLoading; });
            fnd::drainMainQueue();
        }
        return records;
    }

    // Sends a plain GET to the devserver and checks that an answer came without an error flag of
    // "1". The check is a text search, so it matches just that exact spelling. A failed ASSERT
    // leaves this helper alone: the test is marked as failed, but the caller runs on.
    void raw(const std::string &path) {
        httplib::Client c("127.0.0.1", server()->port());
        auto res = c.Get(path);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->body.find("\"error\":\"1\""), std::string::npos) << res->body;
    }

    // The table is passed to itself because it answers its own data source calls. Rows are looked
    // up in section 0, and a cell of another class gives nullptr.
    static RechargeListCell *row(RechargeListTableView *t, int r) {
        return qobject_cast<RechargeListCell *>(t->cellForRowAtIndexPath(t, ui::IndexPath(0, r)));
    }
};

// Nothing is written to the server first, so both tabs answer with no rows and each must show its
// own notice.
TEST_F(RecordsTest, EmptyTabsSayWhatIsMissing) {
    rechargeHistoryJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("交易明细"));
    EXPECT_FALSE(screen->blankView()->isHidden());
    EXPECT_EQ(screen->blankText()->text(), QStringLiteral("您还没有充值过哦"));
    // Item 1 of the header is the purchases tab. Choosing it starts another load, so the wait and
    // the drain are repeated before the notice is read.
    screen->hatView()->buttonClicked(screen->hatView()->items()[1]);
    waitUntil([&] { return !screen->isLoading; });
    fnd::drainMainQueue();
    EXPECT_TRUE(screen->rechargeListTableView()->isHidden());
    EXPECT_EQ(screen->blankText()->text(), QStringLiteral("您还没有消费过哦，快去送礼物吧"));
    shoot(QStringLiteral("records_empty"));
}

TEST_F(RecordsTest, OrdersAndPurchasesAreListedWithTheirStates) {
    // Two equal orders and one gift purchase. The orders make two rows, the fewest that can show a
    // difference between the last row and the others, and the purchase must turn up in the other
    // tab alone.
    raw("/api/content/live/trade_pay?uid=42&total_fee=6&subject=a&body=b");
    raw("/api/content/live/trade_pay?uid=42&total_fee=6&subject=a&body=b");
    raw("/api/content/live/buygift?uid=42&touid=7&gid=2&giftcount=2");
    rechargeHistoryJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    RechargeListTableView *orders = screen->rechargeListTableView();
    ASSERT_EQ(orders->numberOfRowsInSection(orders, 0), 2);
    EXPECT_TRUE(screen->blankView()->isHidden());
    // trade_pay creates an order and nothing here pays it, so it stays in the unpaid state. Its
    // total_fee of 6 is shown with two decimals, as 6.00, and stands for 100 coins.
    EXPECT_EQ(row(orders, 0)->stateLabel()->text(), QStringLiteral("未支付"));
    EXPECT_EQ(row(orders, 0)->amountLabel()->text(), QStringLiteral("支付金额：6.00元"));
    EXPECT_EQ(row(orders, 0)->coinLabel()->text(), QStringLiteral("购买悦币：100枚"));
    // With two rows, row 0 hides its shadow and row 1, the last, shows it.
    EXPECT_TRUE(row(orders, 0)->rechargeLineShadow()->isHidden());
    EXPECT_FALSE(row(orders, 1)->rechargeLineShadow()->isHidden());
    shoot(QStringLiteral("records_orders"));

    screen->hatView()->buttonClicked(screen->hatView()->items()[1]);
    waitUntil([&] { return !screen->isLoading; });
    fnd::drainMainQueue();
    RechargeListTableView *bought = screen->purchaseListTableView();
    ASSERT_EQ(bought->numberOfRowsInSection(bought, 0), 1);
    // Gift 2 is bought twice at 10 coins each, so the row says 20.
    EXPECT_EQ(row(bought, 0)->amountLabel()->text(), QStringLiteral("消费悦币：20枚"));
    // A purchase has no payment state, so the label that the orders fill must stay empty in the
    // same kind of cell.
    EXPECT_TRUE(row(bought, 0)->stateLabel()->text().isEmpty());
    shoot(QStringLiteral("records_purchases"));
}

// Coins bought in the store, as a person buys them (a tap on the product, the store approves):
// each credited purchase is a paid record in the recharge tab, beside the payment app's orders.
TEST_F(RecordsTest, StorePurchasesAreListedAsPaidRecords) {
    qputenv("SV_DEVSERVER_IAP_PENDING", "0");
    PaymentQueue::setPolicy(PaymentQueue::Approve);
    // The unpaid order is made before the store purchases, so in a list with the newest first it
    // must end up in the last row.
    raw("/api/content/live/trade_pay?uid=42&total_fee=6&subject=a&body=b");
    // open() would go straight on to the records, and this test has to buy on the recharge screen
    // first, so it makes the same steps by hand.
    root()->pushMyBalance();
    auto *recharge = qobject_cast<RechargeViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(recharge);
    (void)recharge->view();
    // The starting balance of 100 has to be on screen before anything is bought, since the
    // balances expected below build on it.
    ASSERT_TRUE(waitUntil([&] { return recharge->balanceLabel()->text() == QLatin1String("100"); }));
    ui::TableView *products = recharge->iapOrderTableView();
    ASSERT_TRUE(waitUntil([&] { return products->numberOfRowsInSection(0) >= 3; }));
    // Each pair is a product row and the balance after buying it: 100 + 100 = 200, then 200 + 500
    // = 700. The second purchase is therefore the 500 coin one, which is expected at the top of
    // the records.
    for (const auto &[productRow, balance] : {std::pair{0, "200"}, std::pair{1, "700"}}) {
        ui::View::flushLayouts();
        uitest::tapView(products->cellForRowAtIndexPath(ui::IndexPath(0, productRow)));
        // The new balance on the label is the sign that the purchase was credited. Going on sooner
        // could open the records before the purchase is in them. On failure the message gives the
        // balance and the alerts that were shown.
        ASSERT_TRUE(stepUntil([&] { return recharge->balanceLabel()->text() == QLatin1String(balance); }))
            << recharge->balanceLabel()->text().toStdString() << " alerts " << alertMessages().join(',').toStdString();
        // Alerts left by one purchase are cleared so that they do not stand over the next tap.
        dismissAlerts();
    }
    recharge->rechargeHistoryBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto *records = qobject_cast<rechargeHistoryJailbreakViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(records);
    (void)records->view();
    ui::View::flushLayouts();
    ASSERT_TRUE(waitUntil([&] { return !records->isLoading; }));
    fnd::drainMainQueue();
    RechargeListTableView *orders = records->rechargeListTableView();
    // Two store purchases and one order from trade_pay share the one list, which makes three rows.
    ASSERT_EQ(orders->numberOfRowsInSection(orders, 0), 3);
    EXPECT_TRUE(records->blankView()->isHidden());
    // Newest first: the two store purchases, then the unpaid order.
    EXPECT_EQ(row(orders, 0)->stateLabel()->text(), QStringLiteral("支付成功"));
    EXPECT_EQ(row(orders, 0)->coinLabel()->text(), QStringLiteral("购买悦币：500枚"));
    EXPECT_EQ(row(orders, 0)->amountLabel()->text(), QStringLiteral("支付金额：30.00元"));
    EXPECT_EQ(row(orders, 1)->coinLabel()->text(), QStringLiteral("购买悦币：100枚"));
    EXPECT_EQ(row(orders, 2)->stateLabel()->text(), QStringLiteral("未支付"));
    shoot(QStringLiteral("records_store_purchases"));
}

// The older single list of gift purchases: asked each time it appears, a failure told as a toast.
TEST_F(RecordsTest, TheSinglePurchaseListLoadsOnEveryAppearance) {
    raw("/api/content/live/buygift?uid=42&touid=7&gid=2&giftcount=1");
    auto *screen = qobject_cast<RechargeListViewController *>(pushScreen(QStringLiteral("RechargeListViewController")));
    ASSERT_TRUE(screen);
    // Pushing the screen is enough to start its load, so the test just waits for the end of it.
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading; }));
    fnd::drainMainQueue();
    EXPECT_EQ(screen->title(), QStringLiteral("交易明细"));
    RechargeListTableView *table = screen->rechargeListTableView();
    ASSERT_EQ(table->numberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(row(table, 0)->amountLabel()->text(), QStringLiteral("消费悦币：10枚"));

    // From here the list request is answered with an error. viewWillAppear is called by hand to
    // stand for coming back to the screen, which must ask again.
    server()->setJson(sv::test::apiPath(QStringLiteral("content.live.trade_get_user_present")), R"({"error":"1","code":"500","errmsg":"busy"})");
    screen->viewWillAppear(false);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading; }));
    fnd::drainMainQueue();
    // The failure gives one toast, and the row from the first load stays: a failed reload neither
    // empties the list nor adds to it.
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(table, 0), 1);
}

// The index in the list is the status, so 1 is unpaid and 2 is paid. The ends, 0 and 6, lie
// outside the five named states and must give an empty text.
TEST(RecordCells, StatesAndAnUnknownTypeShowAsTheyShould) {
    const QStringList texts{"", "未支付", "支付成功", "充值进行中", "充值失败", "充值取消", ""};
    for (int status = 0; status <= 6; ++status)
        EXPECT_EQ(RechargeListCell::stateText(status), texts[status]) << status;
    // The table is used without a screen. Both lists hold one record, yet it must report no rows
    // until rechargeTableViewType is set to a type it knows; so the 0 comes from the type and not
    // from missing data.
    RechargeListTableView table(QRectF(0, 0, 320, 400));
    table.rechargeList.push_back(RequestObj::makeShared<AlixPayOrderSonvela>());
    table.purchaseList.emplace_back();
    EXPECT_EQ(table.numberOfRowsInSection(&table, 0), 0);
    table.rechargeTableViewType = 1;
    EXPECT_EQ(table.numberOfRowsInSection(&table, 0), 1);
}

}  // namespace

namespace {

// 45 records page by 20 through the devserver: each page adds only its own rows, the spinner goes
// when a page arrives and when one fails, and the end of the list removes the footer.
class RecordPagesTest : public RecordsTest {
protected:
    // Scrolls the table to its end as a finger would; answers whether a next page was asked.
    bool scrollToEnd(rechargeHistoryJailbreakViewController *screen, RechargeListTableView *table) {
        // The content height is up to date only after layout, so pending layouts are flushed
        // before the end is worked out. A height of 1000 in a frame of 400 gives an offset of 600;
        // content shorter than the frame gives 0 through the max.
        ui::View::flushLayouts();
        const double end = std::max(0.0, table->contentSize().height() - table->frame().height());
        table->setContentOffset(QPointF(0, end), false);
        screen->scrollViewDidScroll(table);
        // Read before any waiting, while a request that the scroll started is still under way.
        // Later the flag would be false again and say nothing.
        return screen->isLoading;
    }
    // The drain follows the wait because work queued for the main thread may still have to run
    // after isLoading has dropped.
    void waitIdle(rechargeHistoryJailbreakViewController *screen) {
        waitUntil([&] { return !screen->isLoading; });
        fnd::drainMainQueue();
    }
};

TEST_F(RecordPagesTest, FortyFiveRecordsPageToTheirEndWithoutARepeat) {
    // Gift counts alternate 1, 2, 1, 2 with i, so a purchase that is repeated, lost or out of
    // place shows up in the check of the counts below.
    for (int i = 0; i < 45; ++i) {
        raw("/api/content/live/trade_pay?uid=42&total_fee=6&subject=a&body=b");
        raw("/api/content/live/buygift?uid=42&touid=7&gid=3&giftcount=" + std::to_string(i % 2 + 1));
    }
    rechargeHistoryJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    RechargeListTableView *orders = screen->rechargeListTableView();
    ASSERT_EQ(orders->rechargeList.size(), 20u);

    // Page 2 fails: a toast, the spinner goes and the rows stay.
    const QString path = sv::test::apiPath(QStringLiteral("content.live.trade_get_user_order"));
    // This answer replaces the devserver's own until removeRoute takes it away again.
    server()->setJson(path, R"({"error":"1","code":"500","errmsg":"busy"})");
    ASSERT_TRUE(scrollToEnd(screen, orders));
    // The footer is checked between the request and its answer, which is when the spinner has to
    // be there; after waitIdle it must be gone.
    EXPECT_NE(orders->tableFooterView(), nullptr);
    waitIdle(screen);
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(orders->tableFooterView(), nullptr);
    EXPECT_EQ(orders->rechargeList.size(), 20u);
    server()->removeRoute(QStringLiteral("*"), path);

    // Pages 2 and 3, then the end: 45 distinct orders, newest first, no footer left.
    for (int page : {2, 3}) {
        ASSERT_TRUE(scrollToEnd(screen, orders)) << page;
        waitIdle(screen);
        EXPECT_EQ(last(QStringLiteral("content.live.trade_get_user_order")).queryValue("page"), QString::number(page));
        EXPECT_EQ(orders->tableFooterView(), nullptr);
    }
    shoot(QStringLiteral("records_paged_end"));
    // All 45 rows are in, so reaching the end again must not start a request.
    EXPECT_FALSE(scrollToEnd(screen, orders));
    EXPECT_EQ(orders->tableFooterView(), nullptr);
    ASSERT_EQ(orders->rechargeList.size(), 45u);
    QStringList ids;
    for (const auto &o : orders->rechargeList)
        ids << o->payId;
    // A set drops duplicates, so 45 entries mean that no order came twice. The ids are then
    // compared as numbers, because as strings "9" would sort after "10".
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 45);
    EXPECT_GT(ids.first().toLongLong(), ids.last().toLongLong());

    // The purchases tab pages the same way: 45 rows, each gift count as bought.
    screen->hatView()->buttonClicked(screen->hatView()->items()[1]);
    waitIdle(screen);
    RechargeListTableView *bought = screen->purchaseListTableView();
    // Loads page after page until a scroll no longer asks for one.
    while (scrollToEnd(screen, bought))
        waitIdle(screen);
    ASSERT_EQ(bought->purchaseList.size(), 45u);
    // The newest purchase comes first, so row i is purchase 44 - i. Row 0 is purchase 44 with a
    // count of 44 % 2 + 1 = 1, and row 1 is purchase 43 with a count of 2.
    for (size_t i = 0; i < bought->purchaseList.size(); ++i)
        EXPECT_EQ(bought->purchaseList[i].giftcount, QString::number((44 - int(i)) % 2 + 1)) << i;
    EXPECT_EQ(bought->tableFooterView(), nullptr);
}

// The older single purchase list appends only the page that came, and drops its spinner on a
// failed page.
TEST_F(RecordPagesTest, TheSinglePurchaseListPagesWithoutARepeat) {
    for (int i = 0; i < 45; ++i)
        raw("/api/content/live/buygift?uid=42&touid=7&gid=3&giftcount=1");
    auto *screen = qobject_cast<RechargeListViewController *>(pushScreen(QStringLiteral("RechargeListViewController")));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading; }));
    fnd::drainMainQueue();
    RechargeListTableView *table = screen->rechargeListTableView();
    // Scrolls to the end and also waits for the answer. Whether a page was asked is saved before
    // the wait, because the wait ends only when the flag is false or time runs out.
    auto toEnd = [&] {
        ui::View::flushLayouts();
        table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->frame().height())), false);
        screen->scrollViewDidScroll(table);
        const bool asked = screen->isLoading;
        waitUntil([&] { return !screen->isLoading; });
        fnd::drainMainQueue();
        return asked;
    };
    // The first page is already in when the error answer is set, so it hits page 2: the 20 rows
    // must stay and the spinner must go.
    server()->setJson(sv::test::apiPath(QStringLiteral("content.live.trade_get_user_present")), R"({"error":"1","code":"500","errmsg":"busy"})");
    EXPECT_TRUE(toEnd());
    EXPECT_EQ(table->tableFooterView(), nullptr);
    EXPECT_EQ(table->purchaseList.size(), 20u);
    server()->removeRoute(QStringLiteral("*"), sv::test::apiPath(QStringLiteral("content.live.trade_get_user_present")));
    // The body is empty because toEnd() does the waiting itself; the loop ends at the first scroll
    // that asks for nothing.
    while (toEnd()) {
    }
    EXPECT_EQ(table->purchaseList.size(), 45u);
    EXPECT_EQ(table->tableFooterView(), nullptr);
}

}  // namespace
