#pragma once
// A devserver on loopback with the URL table pointing every API key used by a test at it, a fresh
// session, and helpers to run one model call to its end.

#include "DevServer.h"
#include "Value.h"

#include <QString>

#include <functional>
#include <memory>

class RequestObj;

namespace sv::test {

class ModelTestEnv {
public:
    // `withFixtures`: the server also answers from tools/devserver/fixtures.
    explicit ModelTestEnv(bool withFixtures = false);
    ~ModelTestEnv();

    sv::dev::DevServer &server() { return *server_; }
    // The devserver path an API key is served on: /api/content/<group>/<name>.
    static QString pathFor(const QString &key);
    // Replies to a key with this JSON text.
    void reply(const QString &key, const QByteArray &json);
    void replyRaw(const QString &key, int status, const QByteArray &body);

    // Gives the model a fresh context, runs `start` and waits until the status is 3 or 4 (or
    // the call set it 3 at once). Returns the final status (-1 on time-out).
    int run(RequestObj &model, const std::function<void()> &start);
    // Like run, for a call that must send nothing: returns true when no request arrived.
    bool sendsNothing(RequestObj &model, const std::function<void()> &start);

    // The last request the server recorded for a key (empty request when none).
    sv::dev::DevServer::Request last(const QString &key) const;
    int requestCount(const QString &key) const;

    // Logs in a user for the current-user reads of the models ("0" logs out).
    static void setUser(const QString &uid, const QString &nickname = QString());

private:
    std::unique_ptr<sv::dev::DevServer> server_;
};

}  // namespace sv::test
