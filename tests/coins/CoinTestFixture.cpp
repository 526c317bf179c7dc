/*
 * Puts each coin test on a known footing and takes it down again, since the payment queue, the
 * purchase object, the toast hook and the environment outlive a single test. A test then pushes a
 * screen, drives it with stepUntil(), and compares what the app shows in alerts and toasts with
 * what the server recorded and holds. Server replies arrive in real time while the app's timers
 * run on the test clock, so waits that need both go through stepUntil().
 */
#include "CoinTestFixture.h"

#include "AccountUi.h"
#include "AlertView.h"
#include "ApiState.h"
#include "ApiTestSupport.h"
#include "HttpClient.h"
#include "IAPProduct.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "PaymentQueue.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "TestSupport.h"
#include "ScreenCommon.h"
#include "Screenshot.h"
#include "View.h"
#include "WDPurchase.h"
#include "WDPurchaseManage.h"
#include "iVelum.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

CoinTestFixture::CoinTestFixture() : ServerScreenTest({}, QStringLiteral("coins")) {}

void CoinTestFixture::prepare() {
    qputenv("SV_DEVSERVER_IAP_PENDING", "2");
    sv::test::setSessionUser(QStringLiteral("42"), QStringLiteral("tok42"), QStringLiteral("歌手"));
    // The hook captures this fixture, so TearDown() has to clear it before the object goes away.
    AccountUi::toastTap = [this](const QString &t) { toasts << t; };
    PaymentQueue::resetForTests();
    WDPurchaseManage::resetForTests();
}

void CoinTestFixture::TearDown() {
    // Alerts go first, while the window and the server still stand, because dismissing one may run
    // its handler.
    dismissAlerts();
    WDPurchaseManage::resetForTests();
    ServerScreenTest::TearDown();
    PaymentQueue::resetForTests();
    AccountUi::toastTap = {};
    qunsetenv("SV_DEVSERVER_IAP_PENDING");
}

int CoinTestFixture::count(const QString &key) const {
    return int(sv::test::requestsTo(*server_, sv::test::apiPath(key)).size());
}

sv::dev::DevServer::Request CoinTestFixture::last(const QString &key) const {
    return sv::test::lastRequestTo(*server_, sv::test::apiPath(key));
}

qint64 CoinTestFixture::serverBalance() const {
    httplib::Client c("127.0.0.1", server_->port());
    auto res = c.Post(sv::test::apiPath(QStringLiteral("content.live.getbalance")).toStdString(), "uid=42&token=tok42",
                      "application/x-www-form-urlencoded");
    // No reply at all gives -1. A reply without the balance, or with one that is not a JSON
    // string, ends up as 0.
    if (!res)
        return -1;
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("result").toObject().value("balance").toString().toLongLong();
}

QStringList CoinTestFixture::alertMessages() {
    QStringList out;
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
        out << a->message();
    return out;
}

ui::AlertView *CoinTestFixture::alertWithTag(int tag) {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
        if (a->tag() == tag)
            return a;
    return nullptr;
}

void CoinTestFixture::dismissAlerts() {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
        a->dismissWithClickedButtonIndex(0, false);
    fnd::drainMainQueue();
}

void CoinTestFixture::failReceiptSends(bool fail) {
    const QString path = sv::test::apiPath(QStringLiteral("content.live.iap_send"));
    // Routes are kept by method, so both are set and both removed. The failure is an answered
    // error, not a lost connection.
    for (const char *method : {"GET", "POST"}) {
        if (fail)
            server_->setRoute(QString::fromLatin1(method), path, [](const sv::dev::DevServer::Request &) {
                sv::dev::DevServer::Reply r;
                r.body = R"({"error":"1","code":"500","errmsg":"busy"})";
                return r;
            });
        else
            server_->removeRoute(QString::fromLatin1(method), path);
    }
}

void CoinTestFixture::shoot(const QString &name) {
    ui::View::flushLayouts();
    EXPECT_TRUE(ui::Screenshot::save(nav_.window, artifact(name + QStringLiteral(".png"))));
}

bool CoinTestFixture::stepUntil(const std::function<bool()> &done, double step) {
    return sv::test::waitUntil([&] {
        // Checked before the clock moves, so a condition already met costs no time, and again
        // after the step, which may have fired the timer that meets it.
        if (done())
            return true;
        // The clock moves only while no request is out: a reply slow on a busy machine must not
        // meet a time-out that the stepping itself brought forward.
        if (HttpClient::operationCountOnThisThread() == 0)
            fnd::Scheduler::instance().advance(step);
        return done();
    });
}

KBaseViewController *CoinTestFixture::pushScreen(const QString &className, const fnd::Value &setup) {
    KBaseViewController *screen = ScreenFactory::create(className, setup);
    if (!screen)
        return nullptr;
    // Set ahead of the push, so code that runs during the push already finds this screen. The view
    // is then asked for just to make it load before the layout.
    KBaseViewController::lastPushed = screen;
    common::pushView(nav_.root, screen);
    (void)screen->view();
    ui::View::flushLayouts();
    return screen;
}
