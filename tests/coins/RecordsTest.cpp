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

#include <httplib.h>

using sv::test::waitUntil;

namespace {

class RecordsTest : public CoinTestFixture {
protected:
    void prepare() override {
        CoinTestFixture::prepare();
        CoinScreens::registerAll();
    }

    // The records screen, opened from the recharge screen's history button as a user would.
    rechargeHistoryJailbreakViewController *open() {
        root()->pushMyBalance();
        auto *recharge = qobject_cast<RechargeViewController *>(KBaseViewController::lastPushed.data());
        if (!recharge)
            return nullptr;
        recharge->rechargeHistoryBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        auto *records = qobject_cast<rechargeHistoryJailbreakViewController *>(KBaseViewController::lastPushed.data());
        if (records) {
            (void)records->view();
            ui::View::flushLayouts();
            waitUntil([&] { return !records->isLoading; });
            fnd::drainMainQueue();
        }
        return records;
    }

    void raw(const std::string &path) {
        httplib::Client c("127.0.0.1", server()->port());
        auto res = c.Get(path);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->body.find("\"error\":\"1\""), std::string::npos) << res->body;
    }

    static RechargeListCell *row(RechargeListTableView *t, int r) {
        return qobject_cast<RechargeListCell *>(t->cellForRowAtIndexPath(t, ui::IndexPath(0, r)));
    }
};

TEST_F(RecordsTest, EmptyTabsSayWhatIsMissing) {
    rechargeHistoryJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("交易明细"));
    EXPECT_FALSE(screen->blankView()->isHidden());
    EXPECT_EQ(screen->blankText()->text(), QStringLiteral("您还没有充值过哦"));
    screen->hatView()->buttonClicked(screen->hatView()->items()[1]);
    waitUntil([&] { return !screen->isLoading; });
    fnd::drainMainQueue();
    EXPECT_TRUE(screen->rechargeListTableView()->isHidden());
    EXPECT_EQ(screen->blankText()->text(), QStringLiteral("您还没有消费过哦，快去送礼物吧"));
    shoot(QStringLiteral("records_empty"));
}

TEST_F(RecordsTest, OrdersAndPurchasesAreListedWithTheirStates) {
    raw("/api/content/live/trade_pay?uid=42&total_fee=6&subject=a&body=b");
    raw("/api/content/live/trade_pay?uid=42&total_fee=6&subject=a&body=b");
    raw("/api/content/live/buygift?uid=42&touid=7&gid=2&giftcount=2");
    rechargeHistoryJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    RechargeListTableView *orders = screen->rechargeListTableView();
    ASSERT_EQ(orders->numberOfRowsInSection(orders, 0), 2);
    EXPECT_TRUE(screen->blankView()->isHidden());
    EXPECT_EQ(row(orders, 0)->stateLabel()->text(), QStringLiteral("未支付"));
    EXPECT_EQ(row(orders, 0)->amountLabel()->text(), QStringLiteral("支付金额：6.00元"));
    EXPECT_EQ(row(orders, 0)->coinLabel()->text(), QStringLiteral("购买悦币：100枚"));
    EXPECT_TRUE(row(orders, 0)->rechargeLineShadow()->isHidden());
    EXPECT_FALSE(row(orders, 1)->rechargeLineShadow()->isHidden());
    shoot(QStringLiteral("records_orders"));

    screen->hatView()->buttonClicked(screen->hatView()->items()[1]);
    waitUntil([&] { return !screen->isLoading; });
    fnd::drainMainQueue();
    RechargeListTableView *bought = screen->purchaseListTableView();
    ASSERT_EQ(bought->numberOfRowsInSection(bought, 0), 1);
    EXPECT_EQ(row(bought, 0)->amountLabel()->text(), QStringLiteral("消费悦币：20枚"));
    EXPECT_TRUE(row(bought, 0)->stateLabel()->text().isEmpty());
    shoot(QStringLiteral("records_purchases"));
}

// The older single list of gift purchases: asked each time it appears, a failure told as a toast.
TEST_F(RecordsTest, TheSinglePurchaseListLoadsOnEveryAppearance) {
    raw("/api/content/live/buygift?uid=42&touid=7&gid=2&giftcount=1");
    auto *screen = qobject_cast<RechargeListViewController *>(pushScreen(QStringLiteral("RechargeListViewController")));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading; }));
    fnd::drainMainQueue();
    EXPECT_EQ(screen->title(), QStringLiteral("交易明细"));
    RechargeListTableView *table = screen->rechargeListTableView();
    ASSERT_EQ(table->numberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(row(table, 0)->amountLabel()->text(), QStringLiteral("消费悦币：10枚"));

    server()->setJson(sv::test::apiPath(QStringLiteral("content.live.trade_get_user_present")), R"({"error":"1","code":"500","errmsg":"busy"})");
    screen->viewWillAppear(false);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading; }));
    fnd::drainMainQueue();
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(table, 0), 1);
}

TEST(RecordCells, StatesAndAnUnknownTypeShowAsTheyShould) {
    const QStringList texts{"", "未支付", "支付成功", "充值进行中", "充值失败", "充值取消", ""};
    for (int status = 0; status <= 6; ++status)
        EXPECT_EQ(RechargeListCell::stateText(status), texts[status]) << status;
    RechargeListTableView table(QRectF(0, 0, 320, 400));
    table.rechargeList.push_back(std::make_shared<AlixPayOrderSonvela>());
    table.purchaseList.emplace_back();
    EXPECT_EQ(table.numberOfRowsInSection(&table, 0), 0);
    table.rechargeTableViewType = 1;
    EXPECT_EQ(table.numberOfRowsInSection(&table, 0), 1);
}

}  // namespace
