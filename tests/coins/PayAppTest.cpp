// The payment-app recharge screen against the devserver and the payment app stand-in: the
// amounts and discounts, the order id of an order string, the app missing or refusing the
// order's signature, an approved payment coming back signed through the application delegate
// (the server credits once, the screen shows the new balance), a return signed by another key,
// and an order the server has not been told about.

#include "AlertView.h"
#include "AlixPay.h"
#include "AlixPayOrderSonvela.h"
#include "AlixPayOrderSonvelaList.h"
#include "AppDele.h"
#include "Application.h"
#include "BundleInfo.h"
#include "CheaperTableView.h"
#include "CoinScreens.h"
#include "CoinTestFixture.h"
#include "CoinText.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "RecharegJailbreakViewController.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "TableView.h"
#include "TestSupport.h"
#include "View.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

using sv::test::waitUntil;

namespace {

// A key pair of the test's own: the app signs with the private half, the program checks with
// the public half (the Info value).
struct KeyPair {
    QString privateKey, publicKey;   // Base64 DER (PKCS#8, SubjectPublicKeyInfo)
    KeyPair() {
        EVP_PKEY *key = nullptr;
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        auto base64 = [key](int (*encode)(const EVP_PKEY *, unsigned char **)) {
            unsigned char *der = nullptr;
            const int len = encode(key, &der);
            const QString text = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(der), len).toBase64());
            OPENSSL_free(der);
            return text;
        };
        privateKey = base64(i2d_PrivateKey);
        publicKey = base64(i2d_PUBKEY);
        EVP_PKEY_free(key);
    }
};

class PayAppTest : public CoinTestFixture {
protected:
    void prepare() override {
        CoinTestFixture::prepare();
        CoinScreens::registerAll();
        for (const char *name : {"SV_PAYAPP", "SV_PAYAPP_KEY", "SV_PAYAPP_NOTIFY"})
            qunsetenv(name);
        ui::Application::sharedApplication()->setDelegate(&app);
    }
    void TearDown() override {
        ui::Application::sharedApplication()->setDelegate(nullptr);
        for (const char *name : {"SV_PAYAPP", "SV_PAYAPP_KEY", "SV_PAYAPP_NOTIFY"})
            qunsetenv(name);
        fnd::BundleInfo::reload();
        CoinTestFixture::TearDown();
    }

    // The app approves and signs with `signer`; the program trusts `trusted`.
    void approveWith(const KeyPair &signer, const KeyPair &trusted, bool notify = true) {
        qputenv("SV_PAYAPP", "approve");
        qputenv("SV_PAYAPP_KEY", signer.privateKey.toLatin1());
        if (notify)
            qputenv("SV_PAYAPP_NOTIFY", QStringLiteral("http://127.0.0.1:%1/dev/payapp/notify").arg(server()->port()).toLatin1());
        fnd::BundleInfo::setValueForTests(QStringLiteral("RSA public key"), trusted.publicKey);
    }

    RecharegJailbreakViewController *open() {
        auto *screen = qobject_cast<RecharegJailbreakViewController *>(pushScreen(QStringLiteral("RecharegJailbreakViewController")));
        if (!screen)
            return nullptr;
        waitUntil([&] { return screen->prices()->orders.size() == 1 && !screen->cheaperTable()->isHidden(); });
        fnd::drainMainQueue();
        ui::View::flushLayouts();
        return screen;
    }

    // Chooses the first offered amount, as the user does through the first recharge button.
    static void choose(RecharegJailbreakViewController *screen) {
        screen->onRecharge1Clicked();
        screen->didSelectRowAtIndexPath(screen->priceTableView(), ui::IndexPath(0, 0));
    }

    int statusChecks() const { return count(QStringLiteral("content.live.trade_get_order_status")); }

    AppDele app;
};

TEST(PayAppOrders, TheOrderIdIsTheOutTradeNumberElseTheWholeString) {
    const struct {
        QString order, id;
    } cases[] = {
        {QStringLiteral("partner=\"p\"&out_trade_no=\"2013123\"&total_fee=\"6\""), QStringLiteral("2013123")},
        {QStringLiteral("out_trade_no=\"7\"&out_trade_no=\"8\""), QStringLiteral("7")},
        {QStringLiteral("partner=\"p\"&total_fee=\"6\""), QStringLiteral("partner=\"p\"&total_fee=\"6\"")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecharegJailbreakViewController::orderIdOf(c.order), c.id) << c.order.toStdString();
}

TEST_F(PayAppTest, AmountsAndDiscountsAreShown) {
    RecharegJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("充值"));
    EXPECT_EQ(screen->coinCount()->text(), QStringLiteral("100"));
    EXPECT_EQ(screen->nickName()->text(), QStringLiteral("歌手"));
    EXPECT_EQ(screen->cheaperTable()->frame().height(), double(screen->cheaperTable()->cheapers.size()) * 66 - 2);
    // The offered amounts are asked as the next page of a new list: page "0".
    ASSERT_EQ(count(QStringLiteral("content.live.trade_get_trade_money")), 1);
    const auto asked = last(QStringLiteral("content.live.trade_get_trade_money"));
    const QString page = asked.queryValue(QStringLiteral("page"));
    EXPECT_EQ(page.isNull() ? asked.formValue(QStringLiteral("page")) : page, QStringLiteral("0"));
    shoot(QStringLiteral("payapp_loaded"));
    screen->onRecharge1Clicked();
    ui::View::flushLayouts();
    EXPECT_TRUE(screen->priceView()->superview());
    EXPECT_EQ(screen->priceTableView()->numberOfRowsInSection(0), 1);
    shoot(QStringLiteral("payapp_amounts"));
}

TEST_F(PayAppTest, AMissingAppAsksToInstallItAndARefusedSignatureSaysNothing) {
    RecharegJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    choose(screen);
    EXPECT_EQ(screen->progressText(), QStringLiteral("正在跳转到支付宝，请稍后…"));
    ASSERT_TRUE(waitUntil([&] { return alertWithTag(RecharegJailbreakViewController::kInstallAlertTag); }));
    EXPECT_EQ(alertWithTag(123)->message(), QStringLiteral("您还没有安装支付宝快捷支付，请先安装。"));
    EXPECT_EQ(count(QStringLiteral("content.live.trade_pay")), 1);
    // The progress box goes a second after the hand-over.
    fnd::Scheduler::instance().advance(1.0);
    fnd::drainMainQueue();
    EXPECT_TRUE(screen->progressText().isEmpty());
    dismissAlerts();

    qputenv("SV_PAYAPP", "badsign");
    choose(screen);
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("content.live.trade_pay")) == 2 && !screen->order()->isInFlight(); }));
    fnd::drainMainQueue();
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(statusChecks(), 0);
}

TEST_F(PayAppTest, AnApprovedPaymentIsCreditedOnceAndShown) {
    const KeyPair keys;
    approveWith(keys, keys);
    RecharegJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    const qint64 before = serverBalance();
    choose(screen);
    ASSERT_TRUE(waitUntil([&] { return alertWithTag(RecharegJailbreakViewController::kResultAlertTag); }))
        << alertMessages().join(",").toStdString();
    EXPECT_EQ(alertMessages(), QStringList{CoinText::localized(QStringLiteral("Purchase Success"))});
    EXPECT_EQ(serverBalance(), before + 100);
    EXPECT_EQ(screen->coinCount()->text(), QString::number(before + 100));
    EXPECT_EQ(statusChecks(), 1);
    // The status asked is the order's own number.
    const QString order = screen->order()->order;
    const auto asked = last(QStringLiteral("content.live.trade_get_order_status"));
    const QString id = asked.formValue(QStringLiteral("id")).isNull() ? asked.queryValue(QStringLiteral("id")) : asked.formValue(QStringLiteral("id"));
    EXPECT_EQ(id, AlixPay::field(order, QStringLiteral("out_trade_no")));
    shoot(QStringLiteral("payapp_paid"));

    // The app's notice again: the order is paid once.
    httplib::Client c("127.0.0.1", server()->port());
    const httplib::Params again{{"out_trade_no", AlixPay::field(order, QStringLiteral("out_trade_no")).toStdString()},
                                {"sign", AlixPay::field(order, QStringLiteral("sign")).toStdString()}};
    ASSERT_TRUE(c.Post("/dev/payapp/notify", again));
    EXPECT_EQ(serverBalance(), before + 100);
}

TEST_F(PayAppTest, AReturnSignedByAnotherKeyAsksNothing) {
    const KeyPair app, other;
    approveWith(app, other);
    RecharegJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    choose(screen);
    ASSERT_TRUE(waitUntil([&] { return !alertMessages().isEmpty(); }));
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("签名错误")});
    fnd::drainMainQueue();
    EXPECT_EQ(statusChecks(), 0);
}

TEST_F(PayAppTest, AnOrderStillProcessingSaysSoAndLeavesTheBalance) {
    const KeyPair keys;
    approveWith(keys, keys, false);   // the server is never told: the order stays unpaid
    RecharegJailbreakViewController *screen = open();
    ASSERT_TRUE(screen);
    choose(screen);
    ASSERT_TRUE(waitUntil([&] { return alertWithTag(RecharegJailbreakViewController::kResultAlertTag); }));
    EXPECT_EQ(alertMessages(), QStringList{CoinText::localized(QStringLiteral("kPurchasing"))});
    EXPECT_EQ(screen->coinCount()->text(), QStringLiteral("100"));
}

}  // namespace
