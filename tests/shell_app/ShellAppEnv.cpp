/*
 * Builds the surroundings a launched app needs in a test and takes them down again. The
 * constructor empties the home directory, starts a local server as the API host, resets the shared
 * objects and installs the test clock. launch() then makes the delegate, and tests steer it
 * through canned replies, the session user and advance(). Overrides and shared objects are
 * process-wide, so what one test leaves behind would reach the next unless it is reset here.
 */
#include "ShellAppEnv.h"

#include "AppDele.h"
#include "ApiTestSupport.h"
#include "Application.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "KUITabBarController.h"
#include "KVersion.h"
#include "LocationService.h"
#include "Notification.h"
#include "NowPlaying.h"
#include "PlayList.h"
#include "PushService.h"
#include "Reachability.h"
#include "SVTallyxLog.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "ShellScreens.h"
#include "SuspensionTabView.h"
#include "TestSupport.h"
#include "View.h"
#include "iVelum.h"

#include <QTest>

namespace sv::test {

ShellAppEnv::ShellAppEnv() : server_(std::make_unique<sv::dev::DevServer>()) {
    resetHome();
    // The play list is read from the home it was made in: a fresh home starts an empty one.
    PlayList::resetForTests();
    server_->start(0);
    useApiHost(*server_);
    Notification::resetShared();
    KVersion::resetShared();
    SVTallyxLog::resetForTests();
    SuspensionTabView::resetShared();
    KUITabBarController::resetForTests();
    ScreenFactory::resetForTests();
    ShellScreens::registerAll();
    iVelum::resetShared();
    // The destructor puts back the same 0, so a test that sets its own core count does so after
    // building the environment and does not pass it on.
    DeviceInformation::setCoreCountOverride(0);
    Reachability::setStatusOverride(2);
    LocationService::reset();
    PushService::reset();
    NowPlaying::reset();
    KBaseViewController::lastPushed = nullptr;
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock(1773057600.0);   // 2026-03-09 12:00 UTC
    // Every reply the launched app asks for by default: empty successes.
    for (const char *key : {"content.common.config", "content.common.config1", "content.common.config2",
                            "content.common.config3", "content.common.property", "content.common.third",
                            "content.notify.notify2", "content.pm.unreadinfo", "content.common.version_check",
                            "content.common.upload_pushtoken"})
        reply(QString::fromLatin1(key), R"({"result": {}})");
}

ShellAppEnv::~ShellAppEnv() {
    // app_ is null when a test never launched. Otherwise the application drops its delegate
    // pointer first, so it is not left pointing at a destroyed AppDele.
    if (app_) {
        ui::Application::sharedApplication()->setDelegate(nullptr);
        app_.reset();
    }
    SVTallyxLog::resetForTests();
    stopApiServer(server_.get());
    Reachability::setStatusOverride(-1);
    DeviceInformation::setCoreCountOverride(0);
    ui::View::setAnimationsInstant(false);
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
}

QString ShellAppEnv::pathFor(const QString &key) { return apiPath(key); }

void ShellAppEnv::reply(const QString &key, const QByteArray &json) { server_->setJson(pathFor(key), json); }

// Counts by path, the form in which the server records a request, so the key goes through the same
// mapping as in reply().
int ShellAppEnv::count(const QString &key) const { return int(requestsTo(*server_, pathFor(key)).size()); }

sv::dev::DevServer::Request ShellAppEnv::last(const QString &key) const { return lastRequestTo(*server_, pathFor(key)); }

// The delegate is installed before launch() runs, because launch reports to it. An empty payload
// gives empty options, as in a plain start. Draining the main queue lets work queued during launch
// run before the test looks. The environment keeps ownership of the returned pointer.
AppDele *ShellAppEnv::launch(const QByteArray &pushPayloadJson) {
    app_ = std::make_unique<AppDele>();
    app_->setRedirectsOutput(false);
    ui::Application *app = ui::Application::sharedApplication();
    app->setDelegate(app_.get());
    fnd::Value options = fnd::Value::dictionary();
    if (!pushPayloadJson.isEmpty())
        options.set(QString::fromLatin1(AppDele::kRemoteNotificationKey), fnd::Value::fromJson(pushPayloadJson));
    app->launch(options);
    fnd::drainMainQueue();
    return app_.get();
}

void ShellAppEnv::setUser(const QString &uid) {
    // For example "42" gets the token "sig-42", while "0" gets an empty one.
    setSessionUser(uid, uid != "0" ? QStringLiteral("sig-") + uid : QString());   // a signed-in user has a token
}

// Timers due within the step fire first, then the blocks they put on the main queue run.
void ShellAppEnv::advance(double seconds) {
    fnd::Scheduler::instance().advance(seconds);
    fnd::drainMainQueue();
}

}  // namespace sv::test
