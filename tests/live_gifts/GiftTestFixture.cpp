/*
 * Builds and takes down the surroundings each gift test runs in, and gives the tests ways to look
 * at the server from outside the app. SetUp starts the server and signs the session in before the
 * window opens, and TearDown closes alerts and window before the clock and server go. Process-wide
 * state, such as the toast hook, the scheduler's clock and the animation switch, is changed in
 * SetUp and put back in TearDown, so a derived fixture must call both.
 */
#include "GiftTestFixture.h"

#include "Account.h"
#include "AccountUi.h"
#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "TestSupport.h"
#include "View.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

void GiftTestFixture::SetUp() {
    sv::test::resetHome();
    server = sv::test::startApiServer();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/devserver")));
    sv::test::setSessionUser(QStringLiteral("42"), QStringLiteral("tok42"), QStringLiteral("歌手"));
    // The published catalogue lives in the session's memory, so one left by an earlier test has to
    // be cleared.
    Session::sharedSession()->setCacheMemValue(QStringLiteral("gift_dict"), fnd::Value());
    ScreenFactory::resetForTests();
    KBaseViewController::lastPushed = nullptr;
    ui::View::setAnimationsInstant(true);
    // The hook captures this fixture, so TearDown must clear it before the object dies.
    AccountUi::toastTap = [this](const QString &t) { toasts << t; };
    fnd::Scheduler::instance().useTestClock();
    openWindow();
}

void GiftTestFixture::TearDown() {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
        a->dismissWithClickedButtonIndex(1, false);
    closeWindow();
    // Runs what closing the window has queued while the server and the test clock are still there.
    fnd::drainMainQueue();
    fnd::Scheduler::instance().useRealClock();
    fnd::Scheduler::instance().reset();
    AccountUi::toastTap = {};
    sv::test::stopApiServer(server.get());
    ui::View::setAnimationsInstant(false);
}

int GiftTestFixture::count(const QString &key) const {
    return int(sv::test::requestsTo(*server, sv::test::apiPath(key)).size());
}

sv::dev::DevServer::Request GiftTestFixture::last(const QString &key) const {
    return sv::test::lastRequestTo(*server, sv::test::apiPath(key));
}

// The query wins over the form. An empty but non-null query value is returned as it is, and only a
// null one falls through to the form.
QString GiftTestFixture::param(const sv::dev::DevServer::Request &r, const QString &key) {
    const QString q = r.queryValue(key);
    return q.isNull() ? r.formValue(key) : q;
}

// Asks over its own HTTP client, so the result is the server's figure and not one the app holds.
// It gives -1 when no answer comes, and 0 when the reply has no balance in string form.
qint64 GiftTestFixture::serverBalance() const {
    httplib::Client c("127.0.0.1", server->port());
    auto res = c.Post(sv::test::apiPath(QStringLiteral("content.live.getbalance")).toStdString(), "uid=42&token=tok42",
                      "application/x-www-form-urlencoded");
    if (!res)
        return -1;
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("result").toObject().value("balance").toString().toLongLong();
}

// Goes through the account's dictionary so that the level changes and the other fields it carries
// are kept.
void GiftTestFixture::setAccountLevel(const QString &level) {
    fnd::Value d = Session::sharedSession()->account()->toDict();
    d.setString(level, "level");
    Account account;
    account.fromDict(d);
    Session::sharedSession()->setAccount(&account);
}

void GiftTestFixture::shoot(ui::View *view, const QString &name) {
    ui::View::flushLayouts();
    EXPECT_TRUE(ui::Screenshot::save(view, sv::test::artifactDir() + "/live/" + name + ".png"));
}
