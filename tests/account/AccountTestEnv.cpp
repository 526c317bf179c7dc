/*
 * Builds the world an account test runs in, takes it down again, and scripts the server and the
 * platforms for it. SetUp resets the process-wide state first, then starts the server and installs
 * the hooks, and opens the window last, so that a screen pushed by a test finds all of it in
 * place. The toast and notification hooks capture the fixture, so they must not outlive it.
 * Scripted replies and recorded requests are both found by the path that pathFor derives from a
 * dotted key.
 */
#include "AccountTestEnv.h"

#include "AccountUi.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "NotificationCenter.h"
#include "SNSCenter.h"
#include "SNSConfig.h"
#include "SNSScript.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "SecretStore.h"
#include "Session.h"
#include "TestSupport.h"
#include "TestPicture.h"
#include "AccountScreens.h"
#include "UserDefaults.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <QImage>


namespace {
// Serves only as the identity of the registrations, so one removal call in TearDown covers all
// three names.
QObject notificationTap;
}

void AccountTest::SetUp() {
    sv::test::resetHome();
    SecretStore::useMemoryOnly(false);
    fnd::UserDefaults::standard().reload();
    SNSScript::reset();
    SNSCenter::resetForTests();
    SNSConfig::reload();
    server = sv::test::startApiServer();
    ASSERT_TRUE(server);
    setUser(QStringLiteral("0"));
    ScreenFactory::resetForTests();
    AccountScreens::registerAll();
    iVelum::resetShared();
    KBaseViewController::lastPushed = nullptr;
    ui::View::setAnimationsInstant(true);
    AccountUi::toastTap = [this](const QString &t) { toasts << t; };
    SNSCenter::toast = [this](const QString &t) { toasts << t; };
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const char *name : {"notif_login", "notif_verification_login", "notif_logout"})
        center.addObserver(&notificationTap, QLatin1String(name),
                           [this, name](const fnd::Notification &) { notifications << QLatin1String(name); });

    openWindow();
}

void AccountTest::TearDown() {
    fnd::NotificationCenter::defaultCenter().removeObserver(&notificationTap);
    closeWindow();
    // Work still queued runs here, after the window is closed but while the server and the toast
    // hook are still there for it.
    fnd::drainMainQueue();
    AccountUi::toastTap = {};
    SNSCenter::resetForTests();
    sv::test::stopApiServer(server.get());
    ui::View::setAnimationsInstant(false);
}

void AccountTest::show(KBaseViewController *screen) {
    nav->pushViewController(screen, false);
    (void)screen->view();
    ui::View::flushLayouts();
}

ui::ViewController *AccountTest::top() const { return nav->topViewController(); }

QString AccountTest::topClass() const {
    auto *screen = qobject_cast<KBaseViewController *>(top());
    // An empty name for any other kind of screen makes a comparison fail cleanly instead of
    // following a null pointer.
    return screen ? screen->screenClassName() : QString();
}

QString AccountTest::pathFor(const QString &key) {
    // "content.user.login" becomes "/api/content/user/login"; the first part is not used, and
    // value() gives an empty string for a missing part.
    const QStringList parts = key.split(QLatin1Char('.'));
    return QStringLiteral("/api/content/%1/%2").arg(parts.value(1), parts.value(2));
}

void AccountTest::reply(const QString &key, const QByteArray &json) { server->setJson(pathFor(key), json); }

QList<sv::dev::DevServer::Request> AccountTest::requests(const QString &key) const {
    QList<sv::dev::DevServer::Request> out;
    // The path alone is compared, so calls to one endpoint with different query values come back
    // together.
    for (const auto &r : server->requests())
        if (r.path == pathFor(key))
            out << r;
    return out;
}

bool AccountTest::waitFor(const std::function<bool()> &done) { return sv::test::waitUntil(done, 30.0); }

void AccountTest::setUser(const QString &uid, const QString &token) { sv::test::setSessionUser(uid, token); }

void AccountTest::approvePlatform(int platform, const fnd::Value &userInfo) {
    SNSScriptAuth auth;
    auth.kind = 0;   // success
    // The platform number goes into both values, so platform 3 gives "tok-3" and "puid-3" and a
    // request shows which sign-in it came from.
    auth.token = QStringLiteral("tok-%1").arg(platform);
    auth.userId = QStringLiteral("puid-%1").arg(platform);
    SNSScript::setAuth(platform, auth);
    SNSScriptReply answer;
    answer.kind = SNSScriptReply::Raw;
    answer.raw = userInfo;
    SNSScript::setReply(platform, answer);
}

fnd::Value AccountTest::pickedPicture(const QColor &color) {
    return fnd::Value{{"editedImage", fnd::Value(sv::test::pngOf(color))}};
}

void AccountTest::savePng(const QString &name) {
    ui::View::flushLayouts();
    ASSERT_TRUE(ui::Screenshot::save(window, sv::test::artifactDir() + "/" + name + ".png"));
}
