#include "PlazaTestEnv.h"

#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "ParseQueue.h"
#include "PlayList.h"
#include "PlazaScreens.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenFactory.h"
#include "TestSupport.h"
#include "View.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QDir>

namespace pt {

void ScreenTest::SetUp() {
    fnd::drainMainQueue();
    sv::test::resetHome();
    server_ = sv::test::startApiServer(keys_);
    ASSERT_TRUE(server_);
    ASSERT_TRUE(data_.isValid());
    ASSERT_TRUE(server_->setDataDir(data_.path()));
    ScreenFactory::resetForTests();
    PlazaScreens::registerAll();
    PlayList::resetForTests();
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock();
    nav_.openWindow();
}

void ScreenTest::TearDown() {
    nav_.closeWindow();
    fnd::drainMainQueue();
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    iVelum::resetShared();
    sv::test::stopApiServer(server_.get());
    ui::View::setAnimationsInstant(false);
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
    ui::Screen::mainScreen().setHeight(568);
}

QString ScreenTest::png(const QString &name) {
    QDir().mkpath(sv::test::artifactDir() + QStringLiteral("/plaza"));
    return sv::test::artifactDir() + QStringLiteral("/plaza/") + name;
}

}  // namespace pt
