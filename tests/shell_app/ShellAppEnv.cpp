#include "ShellAppEnv.h"

#include "Account.h"
#include "ApiConfig.h"
#include "AppDele.h"
#include "Application.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "KUITabBarController.h"
#include "KVersion.h"
#include "LocationService.h"
#include "Notification.h"
#include "NowPlaying.h"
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
    server_->start(0);
    qputenv("SV_API_HOST", server_->baseUrl().toUtf8());
    ApiConfig::reload();
    Session::resetSharedSession();
    Notification::resetShared();
    KVersion::resetShared();
    SVTallyxLog::resetForTests();
    SuspensionTabView::resetShared();
    KUITabBarController::resetForTests();
    ScreenFactory::resetForTests();
    ShellScreens::registerAll();
    iVelum::resetShared();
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
    if (app_) {
        ui::Application::sharedApplication()->setDelegate(nullptr);
        app_.reset();
    }
    SVTallyxLog::resetForTests();
    server_->stop();
    Reachability::setStatusOverride(-1);
    DeviceInformation::setCoreCountOverride(0);
    ui::View::setAnimationsInstant(false);
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
    qunsetenv("SV_API_HOST");
}

QString ShellAppEnv::pathFor(const QString &key) {
    const QStringList parts = key.split(QLatin1Char('.'));
    return QStringLiteral("/api/content/%1/%2").arg(parts.value(1), parts.value(2));
}

void ShellAppEnv::reply(const QString &key, const QByteArray &json) { server_->setJson(pathFor(key), json); }

int ShellAppEnv::count(const QString &key) const {
    int n = 0;
    for (const auto &r : server_->requests())
        n += r.path == pathFor(key) ? 1 : 0;
    return n;
}

sv::dev::DevServer::Request ShellAppEnv::last(const QString &key) const {
    const auto all = server_->requests();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->path == pathFor(key))
            return *it;
    return {};
}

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
    Account account;
    account.initWithUser(uid == "0" ? QStringLiteral("Anonymous") : QStringLiteral("user") + uid);
    account.setUid(uid);
    if (uid != "0")
        account.setVerification(QStringLiteral("sig-") + uid);   // a signed-in user has a token
    Session::sharedSession()->setAccount(&account);
}

void ShellAppEnv::advance(double seconds) {
    fnd::Scheduler::instance().advance(seconds);
    fnd::drainMainQueue();
}

}  // namespace sv::test
