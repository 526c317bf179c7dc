/*
 * Connects a test to a local devserver through the app's own session. The host is handed over in
 * the SV_API_HOST variable, which ApiConfig reloads, and the shared session is reset afterwards so
 * that the next one is made against it. A test usually starts the server, signs an account in by
 * real requests or by setting it directly, reads back the recorded requests and stops the server.
 * Parsing runs on a worker that may still touch the session, so the helpers that replace the
 * session at the start or judge a model's result wait for it first.
 */
#include "ApiTestSupport.h"

#include "Account.h"
#include "ApiConfig.h"
#include "ApiState.h"
#include "ContextError.h"
#include "DeviceIdentity.h"
#include "Dispatch.h"
#include "Files.h"
#include "ModelFactory.h"
#include "ParseQueue.h"
#include "QVMAPI.h"
#include "SecretStore.h"
#include "Session.h"
#include "WeiBoList.h"
#include "SignInArea.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "Value.h"
#include "Verification.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace sv::test {

QString devServerFixtures() { return sourceDir() + QStringLiteral("/tools/devserver/fixtures"); }

void resetApiState() {
    // The worker goes first because a parse that ends may still post its completion to the main
    // queue. Draining in the other order could leave a completion that runs against the session
    // reset below.
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    Session::resetSharedSession();
    // Process-wide state of the old session's user goes with it (tests repeat in one process).
    WeiBoList::forgetFavoritedIds();
    resetHome();
    SecretStore::useMemoryOnly(true);
    DeviceIdentity::resetForTests();
    ContextError::resetStore();
}

void restoreSongQueue() {
    SongQueue::shared().resetForTests();
    bool restored = false;
    // The end is told through a callback that may come later, so the wait below keeps the caller
    // from using a queue that is still restoring.
    SongQueue::shared().restore([&] { restored = true; });
    waitUntil([&] { return restored; });
}

namespace {

// The end of a model's request: its status (3 or 4), after its parse and completion ran.
int finished(RequestObj &model) {
    // Both conditions are needed: the context must have reached an end status and the model must
    // have let go of its request. A model without a context counts as status 0, so it is waited
    // for until the time runs out.
    const bool ended = waitUntil([&] {
        const int s = model.context() ? model.context()->status() : 0;
        return !model.isInFlight() && (s == 3 || s == 4);
    });
    EXPECT_TRUE(ended);
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    // Read again after the queues are drained, since the completion may have changed it. The
    // callers take 3 as success.
    return model.context() ? model.context()->status() : 0;
}

}  // namespace

QString signInThroughCaptcha(const sv::dev::DevServer &server, const QString &user, const QString &password) {
    Session *session = Session::sharedSession();
    // On the heap, as the app keeps its models: the parse thread writes them.
    auto login = ModelFactory::make<Account>();
    login->initWithUser(user);
    login->setPassword(password);
    login->allocContext(session);
    // login() is sent from here only when switchTo() returns false; either way finished() waits on
    // this same model.
    if (!Session::switchTo(session, login.get()))
        login->login(session);
    if (finished(*login) != 3) {
        ADD_FAILURE() << "the login of " << user.toStdString() << " failed: " << login->error().code();
        return QString();
    }
    return passCaptcha(server);
}

QString passCaptcha(const sv::dev::DevServer &server) {
    const auto state = server.state();
    if (!state) {
        ADD_FAILURE() << "the server keeps no state";
        return QString();
    }
    Session *session = Session::sharedSession();
    auto captcha = ModelFactory::make<Verification>();
    captcha->allocContext(session);
    captcha->getVerficationInfo();
    EXPECT_EQ(finished(*captcha), 3);
    // The code can be read only now: the request above made the server create it, and it is filed
    // under this device's identifier.
    captcha->setVerficationCode(state->signIn().pendingCode(DeviceIdentity::uniqueDeviceIdentifier()));
    // The second request gets its own context. finished() judges by the context's status, and the
    // first one already stands at 3.
    captcha->allocContext(session);
    captcha->sentVerficationCode();
    EXPECT_EQ(finished(*captcha), 3);
    EXPECT_EQ(captcha->status(), "ok");
    // The token is taken from the session's account, not from the captcha model, so this also
    // shows that the session took it over.
    return captcha->status() == QLatin1String("ok") ? session->account()->verification() : QString();
}

void useApiHost(const sv::dev::DevServer &server) {
    // A reply of the last test may still be parsed against the session and the URL table this
    // replaces: let the parse worker finish first.
    ParseQueue::waitUntilIdle();
    // The order matters: the variable is set, the configuration rereads it, and only then is the
    // session dropped, so the next one is made with the new host.
    qputenv("SV_API_HOST", server.baseUrl().toUtf8());
    ApiConfig::reload();
    Session::resetSharedSession();
}

std::unique_ptr<sv::dev::DevServer> startApiServer(const QStringList &urlKeys, const QString &fixtures) {
    auto server = std::make_unique<sv::dev::DevServer>(fixtures);
    if (!server->start(0))
        return nullptr;
    // The table holds the server's base URL, so it needs the started server, and it must be in
    // place before useApiHost() resets the session that will read it.
    if (!urlKeys.isEmpty())
        writeUrlTable(*server, urlKeys);
    useApiHost(*server);
    return server;
}

void stopApiServer(sv::dev::DevServer *server) {
    if (server)
        server->stop();
    Session::resetSharedSession();
    // Removed before the reload, which would otherwise pick up the stopped server again.
    qunsetenv("SV_API_HOST");
    ApiConfig::reload();
}

QString apiPath(const QString &key) {
    QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() == 3)
        parts.removeFirst();   // the table's "content" level
    // A part the key lacks becomes empty instead of failing: "weibo" gives "/api/content/weibo/".
    return QStringLiteral("/api/content/%1/%2").arg(parts.value(0), parts.value(1));
}

void writeUrlTable(const sv::dev::DevServer &server, const QStringList &keys) {
    fnd::Value content = fnd::Value::dictionary();
    for (const QString &key : keys) {
        const QString path = apiPath(key);
        // For "weibo.show" the path splits into "", "api", "content", "weibo" and "show", which
        // leaves "weibo" as the group and "show" as the name.
        const QStringList parts = path.split(QLatin1Char('/')).mid(3);   // "", "api", "content"
        fnd::Value group = content.value(parts.at(0));
        if (group.isNull())
            group = fnd::Value::dictionary();
        group.set(parts.at(1), server.baseUrl() + path);
        // The group is put back after each key. "weibo.show" and "weibo.list" thus end up side by
        // side in one "weibo" dictionary, while a group seen for the first time is added here.
        content.set(parts.at(0), group);
    }
    fnd::Value table = fnd::Value::dictionary();
    table.set("content", content);
    // A fresh home may not have this folder yet, and the file is written into it.
    fnd::files::createDirectories(QFileInfo(QVMAPI::documentsConfigPath()).absolutePath());
    fnd::files::writeAtomically(QVMAPI::documentsConfigPath(), table.toPlist());
}

// No request is sent. For "42" the account is "user42" with the token "tok42", which
// testAskingAccount() turns back into 42.
void loginAs(const QString &uid) {
    Account a;
    a.setUid(uid);
    a.checkAndSetName(QStringLiteral("user") + uid);
    a.setVerification(QStringLiteral("tok") + uid);
    Session::sharedSession()->addAccount(&a);
}

sv::dev::AskingAccount testAskingAccount(const sv::dev::DevServer &server) {
    // The handler keeps a reference to the server, so the server must outlive it. An account of 0
    // from the state means the token is not one it issued, and the test's own tokens are tried
    // next.
    return [&server](const sv::dev::DevServer::Request &request) -> qint64 {
        if (const auto state = server.state())
            if (const qint64 uid = state->signedInAccount(request))
                return uid;
        QString token = request.queryValue(QStringLiteral("sig"));
        // The form is looked at only when the query has no "sig" at all.
        if (token.isNull())
            token = request.formValue(QStringLiteral("sig"));
        // A fixture server's captcha sign-in hands this token to its fixture login, user 42.
        if (token == QLatin1String("fresh-token-0001"))
            return 42;
        bool number = false;
        // "tok42" gives 42. "tokabc" fails the number check and "tok-5" the sign check, so both
        // give 0.
        const qint64 uid = token.startsWith(QLatin1String("tok")) ? token.mid(3).toLongLong(&number) : 0;
        return number && uid > 0 ? uid : 0;
    };
}

void setSessionUser(const QString &uid, const QString &token, const QString &nickname) {
    Account account;
    account.initWithUser(uid == QLatin1String("0") ? QStringLiteral("Anonymous") : QStringLiteral("user") + uid);
    account.setUid(uid);
    // Null and empty differ here: the default argument leaves the nickname alone, while an empty
    // string is set as the nickname.
    if (!nickname.isNull())
        account.setNickName(nickname);
    if (!token.isEmpty())
        account.setVerification(token);
    Session::sharedSession()->setAccount(&account);
}

QList<sv::dev::DevServer::Request> requestsTo(const sv::dev::DevServer &server, const QString &path) {
    QList<sv::dev::DevServer::Request> out;
    // The whole path has to be equal; a longer path that merely begins with it does not count.
    for (const auto &r : server.requests())
        if (r.path == path)
            out << r;
    return out;
}

sv::dev::DevServer::Request lastRequestTo(const sv::dev::DevServer &server, const QString &path) {
    const QList<sv::dev::DevServer::Request> matching = requestsTo(server, path);
    return matching.isEmpty() ? sv::dev::DevServer::Request() : matching.last();
}

sv::dev::DevServer::Request onlyRequestTo(const sv::dev::DevServer &server, const QString &path) {
    const QList<sv::dev::DevServer::Request> matching = requestsTo(server, path);
    // The check does not end the test: with several requests the caller goes on with the oldest,
    // with none it gets an empty one.
    EXPECT_EQ(matching.size(), 1) << path.toStdString();
    return matching.isEmpty() ? sv::dev::DevServer::Request() : matching.front();
}

sv::dev::DevServer::Handler answerLate(const QByteArray &body, int delayMs) {
    // Body and delay are captured by value because the server calls the handler after this
    // function has returned.
    return [body, delayMs](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r;
        r.body = body;
        r.delayMs = delayMs;
        return r;
    };
}

}  // namespace sv::test
