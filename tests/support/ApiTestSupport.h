#pragma once
// Helpers for tests that talk to the local API server (tools/devserver) through the app's own
// session: starting the server as the API host, the URL table that points keys at it, signing a
// user in, and reading back what the server was sent.

#include "DevServer.h"
#include "DevSignIn.h"
#include "LiveSignalRoutes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace sv::test {

// The devserver's fixture folder in the source tree.
QString devServerFixtures();

// Resets what the API layer keeps between tests: the shared session, the home folder, the secret
// store (memory only), the device identity and the stored error table.
void resetApiState();

// Empties the shared song queue and waits until it has restored from the (fresh) home.
void restoreSongQueue();

// Makes `server` the API host (its requests carry the app's credentials) and starts a fresh
// shared session against it.
void useApiHost(const sv::dev::DevServer &server);

// Starts a server on an ephemeral loopback port over `fixtures`, writes a URL table pointing
// `urlKeys` at it (when any are given) and makes it the API host. Null when it could not start.
std::unique_ptr<sv::dev::DevServer> startApiServer(const QStringList &urlKeys = {},
                                                   const QString &fixtures = devServerFixtures());

// Stops `server` (when there is one) and goes back to the configured API host with a fresh
// shared session.
void stopApiServer(sv::dev::DevServer *server);

// The server path behind a URL-table key: "weibo.show" and "content.weibo.show" are both
// "/api/content/weibo/show".
QString apiPath(const QString &key);

// Writes the Documents URL table with each key ("group.name" or "content.group.name") pointing
// at its apiPath() on `server`. The session reads it when it is next made.
void writeUrlTable(const sv::dev::DevServer &server, const QStringList &keys);

// Adds a signed-in account for `uid` (user name "user<uid>", token "tok<uid>") to the shared
// session.
void loginAs(const QString &uid);

// Who asks for a live ticket on a test's `server`: the account of a token its state issued, else
// the one a test's own token names ("tok<uid>", as loginAs makes it) or the fixtures' sign-in
// token (user 42's); 0 for anybody else.
sv::dev::AskingAccount testAskingAccount(const sv::dev::DevServer &server);

// Makes `uid` the shared session's account: "0" is the anonymous user; a non-empty `token`
// signs it in; a non-null `nickname` is set.
void setSessionUser(const QString &uid, const QString &token, const QString &nickname = QString());

// What `server` was sent at `path`, oldest first; the latest one (empty when none).
QList<sv::dev::DevServer::Request> requestsTo(const sv::dev::DevServer &server, const QString &path);
sv::dev::DevServer::Request lastRequestTo(const sv::dev::DevServer &server, const QString &path);
// The one request `server` was sent at `path`: fails the test when there is not exactly one.
sv::dev::DevServer::Request onlyRequestTo(const sv::dev::DevServer &server, const QString &path);

// Signs `user` in to the stateful `server` as the app does: the password login, then the
// captcha, whose code is read from the server's state (not over HTTP). The session's new token;
// empty, with the test failed, when a step did not pass.
QString signInThroughCaptcha(const sv::dev::DevServer &server, const QString &user, const QString &password);
// Passes the captcha for the session's current account; its new token (empty when refused).
QString passCaptcha(const sv::dev::DevServer &server);

// A route that answers `body` (JSON) only after `delayMs`: a request still in flight while the
// test acts.
sv::dev::DevServer::Handler answerLate(const QByteArray &body, int delayMs);

}  // namespace sv::test
