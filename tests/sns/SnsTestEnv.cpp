#include "SnsTestEnv.h"

#include "Account.h"
#include "Analytics.h"
#include "Dispatch.h"
#include "Files.h"
#include "QVMAPI.h"
#include "SNSCenter.h"
#include "SNSClient.h"
#include "SNSConfig.h"
#include "SNSScript.h"
#include "ScreenFactory.h"
#include "SecretStore.h"
#include "Session.h"
#include "Song.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QFileInfo>

void SnsTest::SetUp() {
    sv::test::resetHome();
    SecretStore::useMemoryOnly(false);
    fnd::UserDefaults::standard().reload();
    SNSScript::reset();
    SNSCenter::resetForTests();
    ScreenFactory::resetForTests();
    SNSConfig::reload();
    Analytics::reset();
    server = std::make_unique<sv::dev::DevServer>(sv::test::sourceDir() + "/tools/devserver/fixtures");
    ASSERT_TRUE(server->start(0));
    fnd::Value content = fnd::Value::dictionary();
    for (const char *k : {"user.bind", "log.snslog", "user.login", "common.third", "common.exchange"}) {
        const QStringList parts = QString::fromLatin1(k).split(QLatin1Char('.'));
        fnd::Value group = content.value(parts.at(0));
        if (group.isNull())
            group = fnd::Value::dictionary();
        group.set(parts.at(1), server->baseUrl() + QStringLiteral("/api/content/%1/%2").arg(parts.at(0), parts.at(1)));
        content.set(parts.at(0), group);
    }
    fnd::Value table = fnd::Value::dictionary();
    table.set("content", content);
    fnd::files::createDirectories(QFileInfo(QVMAPI::documentsConfigPath()).absolutePath());
    fnd::files::writeAtomically(QVMAPI::documentsConfigPath(), table.toPlist());
    Session::resetSharedSession();
    setUser(QStringLiteral("0"));
    Song::setAPIFinishedHook([](Song *song, const QString &message) { SNSCenter::songAPIFinished(song, message); });
    Account::setAPIFinishedHook([](Account *account, const fnd::Value &d) { SNSCenter::accountAPIFinished(account, d); });
    SNSCenter::toast = [this](const QString &t) { toasts << t; };
    SNSCenter::alert = [this](const QString &title, const QString &message, const QString &) { alerts << title + "|" + message; };
    SNSCenter::logTap = [this](const QString &line) { logLines << line; };
}

void SnsTest::TearDown() {
    fnd::drainMainQueue();
    SNSCenter::resetForTests();
    Song::setAPIFinishedHook({});
    Account::setAPIFinishedHook({});
    server->stop();
}

void SnsTest::setUser(const QString &uid, const QString &nickname) {
    Account account;
    account.initWithUser(uid == "0" ? QStringLiteral("Anonymous") : QStringLiteral("user") + uid);
    account.setUid(uid);
    account.setNickName(nickname);
    if (uid != "0")
        account.setVerification(QStringLiteral("sig-") + uid);
    Session::sharedSession()->setAccount(&account);
}

void SnsTest::scriptAuth(int platform, int kind, const QString &token, const QString &userId, double expiresIn) {
    SNSScriptAuth a;
    a.kind = kind;
    a.token = token;
    a.userId = userId;
    a.expiresIn = expiresIn;
    SNSScript::setAuth(platform, a);
}

void SnsTest::scriptReply(int platform, int kind, int code) {
    SNSScriptReply r;
    r.kind = kind;
    r.code = code;
    SNSScript::setReply(platform, r);
}

QList<fnd::Value> SnsTest::calls(const QString &call, int platform) {
    QList<fnd::Value> out;
    for (const fnd::Value &c : SNSScript::calls().items())
        if (c.QVMStringForKey("call") == call && (platform == 0 || c.integerForKey("platform") == platform))
            out << c;
    return out;
}

bool SnsTest::waitFor(const std::function<bool()> &done) { return sv::test::waitUntil(done, 20.0); }

QList<sv::dev::DevServer::Request> SnsTest::serverRequests(const QString &path) const {
    QList<sv::dev::DevServer::Request> out;
    for (const auto &r : server->requests())
        if (r.path == path)
            out << r;
    return out;
}

QList<fnd::Value> SnsTest::snsLogs() const {
    QList<fnd::Value> out;
    for (const auto &r : serverRequests(QStringLiteral("/api/content/log/snslog"))) {
        fnd::Value d = fnd::Value::dictionary();
        for (const auto &p : r.query + r.form)   // the record travels as the query
            d.set(p.first, p.second);
        out << d;
    }
    return out;
}
