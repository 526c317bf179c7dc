#include "LiveLobbyTestEnv.h"

#include "Account.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "LiveScreens.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "TestSupport.h"
#include "View.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QDir>

namespace lobbytest {

QString apiPath(const QString &key) {
    const QStringList parts = key.split(u'.');
    return QStringLiteral("/api/content/%1/%2").arg(parts.value(1), parts.value(2));
}

void loginAs(const QString &uid) {
    Account a;
    a.setUid(uid);
    a.checkAndSetName(QStringLiteral("user") + uid);
    a.setVerification(QStringLiteral("tok") + uid);
    Session::sharedSession()->addAccount(&a);
}

QString artifact(const QString &name) {
    QDir().mkpath(sv::test::artifactDir() + QStringLiteral("/live"));
    return sv::test::artifactDir() + QStringLiteral("/live/") + name;
}

void ScreenTest::SetUp() {
    fnd::drainMainQueue();
    sv::test::resetHome();
    server_ = sv::test::startApiServer(keys_);
    ASSERT_TRUE(server_);
    ASSERT_TRUE(data_.isValid());
    ASSERT_TRUE(server_->setDataDir(data_.path()));
    ScreenFactory::resetForTests();
    LiveScreens::registerAll();
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock();
    KBaseViewController::lastPushed = nullptr;
    iVelum::resetShared();
    nav_.openWindow();
}

void ScreenTest::TearDown() {
    nav_.closeWindow();
    fnd::drainMainQueue();
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sv::test::stopApiServer(server_.get());
    ui::View::setAnimationsInstant(false);
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
}

int ScreenTest::countAt(const QString &path) const {
    int n = 0;
    for (const auto &r : server_->requests())
        n += r.path == path ? 1 : 0;
    return n;
}

}  // namespace lobbytest
