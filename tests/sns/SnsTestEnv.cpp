#include "SnsTestEnv.h"

#include "Account.h"
#include "Analytics.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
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


void SnsTest::SetUp() {
    sv::test::resetHome();
    SecretStore::useMemoryOnly(false);
    fnd::UserDefaults::standard().reload();
    SNSScript::reset();
    SNSCenter::resetForTests();
    ScreenFactory::resetForTests();
    SNSConfig::reload();
    Analytics::reset();
    server = std::make_unique<sv::dev::DevServer>(sv::test::devServerFixtures());
    // Port 0 lets the system pick a free port, so the URL table can be written only once the
    // server runs.
    ASSERT_TRUE(server->start(0));
    sv::test::writeUrlTable(*server, {"user.bind", "log.snslog", "user.login", "common.third", "common.exchange"});
    Session::resetSharedSession();
    setUser(QStringLiteral("0"));
    Song::setAPIFinishedHook([](Song *song, const QString &message) { SNSCenter::songAPIFinished(song, message); });
    Account::setAPIFinishedHook([](Account *account, const fnd::Value &d) { SNSCenter::accountAPIFinished(account, d); });
    // The three sinks capture the fixture, so they must not be called after it is destroyed.
    SNSCenter::toast = [this](const QString &t) { toasts << t; };
    SNSCenter::alert = [this](const QString &title, const QString &message, const QString &) { alerts << title + "|" + message; };
    SNSCenter::logTap = [this](const QString &line) { logLines << line; };
}

void SnsTest::TearDown() {
    // Queued work runs first, while the hooks, the sinks and the server are still in place.
    fnd::drainMainQueue();
    SNSCenter::resetForTests();
    Song::setAPIFinishedHook({});
    Account::setAPIFinishedHook({});
    server->stop();
}

void SnsTest::setUser(const QString &uid, const QString &nickname) {
    // A signature goes with every uid but "0": "42" gives "sig-42", "0" gives a null string.
    sv::test::setSessionUser(uid, uid != "0" ? QStringLiteral("sig-") + uid : QString(), nickname);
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
    // Platform 0 matches calls of every platform.
    for (const fnd::Value &c : SNSScript::calls().items())
        if (c.QVMStringForKey("call") == call && (platform == 0 || c.integerForKey("platform") == platform))
            out << c;
    return out;
}

bool SnsTest::waitFor(const std::function<bool()> &done) { return sv::test::waitUntil(done, 20.0); }

QList<sv::dev::DevServer::Request> SnsTest::serverRequests(const QString &path) const {
    return sv::test::requestsTo(*server, path);
}

QList<fnd::Value> SnsTest::snsLogs() const {
    QList<fnd::Value> out;
    for (const auto &r : serverRequests(QStringLiteral("/api/content/log/snslog"))) {
        // Form pairs are set after query pairs, so a key present in both ends with the form's
        // value.
        fnd::Value d = fnd::Value::dictionary();
        for (const auto &p : r.query + r.form)   // the record travels as the query
            d.set(p.first, p.second);
        out << d;
    }
    return out;
}
