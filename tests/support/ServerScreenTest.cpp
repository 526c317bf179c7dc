/*
 * Sets up the process-wide state a screen test relies on and puts it back afterwards. SetUp() has
 * the server running before any screen exists and opens the window last. TearDown() closes the
 * window first, lets queued work run out, and only then stops the server. The helpers ask the
 * server object directly, not over a connection.
 */
#include "ServerScreenTest.h"

#include "ApiState.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenFactory.h"
#include "TestSupport.h"
#include "View.h"

#include <QJsonDocument>
#include <QJsonObject>
#include "iVelum.h"

#include <QCoreApplication>
#include <QDir>

namespace sv::test {

ServerScreenTest::ServerScreenTest(QStringList keys, QString artifacts)
    : keys_(std::move(keys)), artifacts_(std::move(artifacts)) {}

void ServerScreenTest::SetUp() {
    // Work left on the main queue by an earlier test runs now, before the home and the shared
    // objects are renewed.
    fnd::drainMainQueue();
    resetHome();
    server_ = startApiServer(keys_);
    ASSERT_TRUE(server_);
    ASSERT_TRUE(data_.isValid());
    ASSERT_TRUE(server_->setDataDir(data_.path()));
    ScreenFactory::resetForTests();
    KBaseViewController::lastPushed = nullptr;
    iVelum::resetShared();
    prepare();
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock();
    nav_.openWindow();
}

void ServerScreenTest::TearDown() {
    nav_.closeWindow();
    fnd::drainMainQueue();
    // Parsing still under way may post to the main queue as it finishes, so the queue is drained
    // once more after this wait.
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    iVelum::resetShared();
    stopApiServer(server_.get());
    ui::View::setAnimationsInstant(false);
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
    ui::Screen::mainScreen().setHeight(568);
}

int ServerScreenTest::countAt(const QString &path) const {
    int n = 0;
    for (const auto &r : server_->requests())
        n += r.path == path ? 1 : 0;
    return n;
}

QString ServerScreenTest::artifact(const QString &name) const {
    const QString dir = artifactDir() + u'/' + artifacts_;
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

bool ServerScreenTest::follow(const QString &uid) {
    sv::dev::DevServer::Request r;
    r.method = QStringLiteral("GET");
    r.path = QStringLiteral("/api/content/user/follownew");
    r.query = {{QStringLiteral("uid"), uid}};
    const auto reply = server_->state()->answer(r);
    // A missing reply and a JSON body with an `error` member both count as a refusal.
    return reply && !QJsonDocument::fromJson(reply->body).object().contains(QStringLiteral("error"));
}

}  // namespace sv::test
