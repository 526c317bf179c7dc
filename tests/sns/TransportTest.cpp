// Password-carrying requests travel only over https or to this machine.

#include "SnsTestEnv.h"

#include "Account.h"
#include "Files.h"
#include "QVMAPI.h"
#include "Session.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "TransportPolicy.h"

#include <QFileInfo>
#include <QUrl>

// The rows vary scheme and host separately: https passes for a remote host, plain http passes for
// loopback names and addresses alone, and ftp is refused even on loopback. Private-network and
// unspecified addresses do not count as this machine.
TEST_F(SnsTest, PasswordRequestsNeedAPrivateChannel) {
    struct Row {
        const char *url;
        bool allowed;
    };
    const Row rows[] = {{"https://api.sonvela.com/x", true}, {"http://127.0.0.1:8642/x", true}, {"http://127.5.6.7/x", true},
                        {"http://localhost/x", true},        {"http://[::1]:80/x", true},       {"http://api.sonvela.com/x", false},
                        {"http://10.0.0.1/x", false},        {"http://0.0.0.0/x", false},       {"ftp://127.0.0.1/x", false}};
    for (const Row &r : rows)
        EXPECT_EQ(TransportPolicy::isPrivateChannel(QUrl(QString::fromLatin1(r.url))), r.allowed) << r.url;
    // The binding sends a whole SNS token (with any secret and session key).
    for (const char *key : {"content.user.login", "content.common.exchange", "content.common.register", "content.common.validate",
                            "content.user.bind"})
        EXPECT_TRUE(TransportPolicy::carriesPassword(QString::fromLatin1(key))) << key;
    // The counter-case: a rule that answered true to every key would pass the loop above and fail
    // here.
    EXPECT_FALSE(TransportPolicy::carriesPassword("content.user.info"));
}

// The loopback login is the control: it shows that a login which is sent does get recorded. The
// URL table is then swapped, and the same steps must end in the refusal text with the server's
// count unchanged.
TEST_F(SnsTest, PlainHttpLoginToAnotherHostIsRefusedBeforeSending) {
    // Loopback: the login reaches the server.
    Account account;
    account.initWithUser("singer");
    account.setPassword("secret");
    account.allocContext(Session::sharedSession());
    account.login(Session::sharedSession());
    // Either end state will do here, since what counts is that the request arrived; the refused
    // cases below insist on 4.
    ASSERT_TRUE(waitFor([&] { return account.context()->status() == 3 || account.context()->status() == 4; }));
    EXPECT_EQ(serverRequests("/api/content/user/login").size(), 1);

    // Another host over plain http ("0.0.0.0" reaches this machine's server if the rule fails).
    fnd::Value table{{"content", fnd::Value{{"user", fnd::Value{{"login", QStringLiteral("http://0.0.0.0:%1/api/content/user/login").arg(server->port())},
                                                                 {"bind", QStringLiteral("http://0.0.0.0:%1/api/content/user/bind").arg(server->port())}}}}}};
    // The new table has to be on disk before the session is reset, because the logins that follow
    // go through the new session.
    fnd::files::writeAtomically(QVMAPI::documentsConfigPath(), table.toPlist());
    Session::resetSharedSession();
    Account other;
    other.initWithUser("singer");
    other.setPassword("secret");
    other.allocContext(Session::sharedSession());
    other.login(Session::sharedSession());
    ASSERT_TRUE(waitFor([&] { return other.context()->status() == 3 || other.context()->status() == 4; }));
    EXPECT_EQ(other.context()->status(), 4);
    EXPECT_EQ(other.error().localizedDescription(), TransportPolicy::refusalText());
    // Still 1: that request is the loopback login, so the refused one did not arrive.
    EXPECT_EQ(serverRequests("/api/content/user/login").size(), 1);

    // Nor does a binding, whose token holds the platform's secrets.
    setUser("42");
    Account binder;
    binder.setUid("42");
    binder.allocContext(Session::sharedSession());
    binder.bindSNS("RRUID", 6, R"({"token":"rr","secret":"rrSecret","sessionKey":"rrSession"})");
    ASSERT_TRUE(waitFor([&] { return binder.context()->status() == 3 || binder.context()->status() == 4; }));
    EXPECT_EQ(binder.context()->status(), 4);
    EXPECT_EQ(binder.error().localizedDescription(), TransportPolicy::refusalText());
    // The table sends the binding to this same server's port, so an empty list means nothing was
    // sent.
    EXPECT_TRUE(serverRequests("/api/content/user/bind").isEmpty());
}
