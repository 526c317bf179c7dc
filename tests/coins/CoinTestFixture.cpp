#include "CoinTestFixture.h"

#include "AccountUi.h"
#include "AlertView.h"
#include "ApiState.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "PaymentQueue.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "TestSupport.h"
#include "View.h"
#include "WDPurchaseManage.h"
#include "iVelum.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

void CoinTestFixture::SetUp() {
    sv::test::resetHome();
    qputenv("SV_DEVSERVER_IAP_PENDING", "2");
    server = sv::test::startApiServer();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/devserver")));
    sv::test::setSessionUser(QStringLiteral("42"), QStringLiteral("tok42"), QStringLiteral("歌手"));
    ScreenFactory::resetForTests();
    iVelum::resetShared();
    KBaseViewController::lastPushed = nullptr;
    ui::View::setAnimationsInstant(true);
    AccountUi::toastTap = [this](const QString &t) { toasts << t; };
    PaymentQueue::resetForTests();
    WDPurchaseManage::resetForTests();
    openWindow();
}

void CoinTestFixture::TearDown() {
    dismissAlerts();
    WDPurchaseManage::resetForTests();
    closeWindow();
    fnd::drainMainQueue();
    PaymentQueue::resetForTests();
    fnd::Scheduler::instance().useRealClock();
    fnd::Scheduler::instance().reset();
    AccountUi::toastTap = {};
    sv::test::stopApiServer(server.get());
    ui::View::setAnimationsInstant(false);
    qunsetenv("SV_DEVSERVER_IAP_PENDING");
}

int CoinTestFixture::count(const QString &key) const {
    return int(sv::test::requestsTo(*server, sv::test::apiPath(key)).size());
}

sv::dev::DevServer::Request CoinTestFixture::last(const QString &key) const {
    return sv::test::lastRequestTo(*server, sv::test::apiPath(key));
}

qint64 CoinTestFixture::serverBalance() const {
    httplib::Client c("127.0.0.1", server->port());
    auto res = c.Post(sv::test::apiPath(QStringLiteral("content.live.getbalance")).toStdString(), "uid=42&token=tok42",
                      "application/x-www-form-urlencoded");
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
    for (const char *method : {"GET", "POST"}) {
        if (fail)
            server->setRoute(QString::fromLatin1(method), path, [](const sv::dev::DevServer::Request &) {
                sv::dev::DevServer::Reply r;
                r.body = R"({"error":"1","code":"500","errmsg":"busy"})";
                return r;
            });
        else
            server->removeRoute(QString::fromLatin1(method), path);
    }
}
