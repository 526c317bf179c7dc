#pragma once
// One area of the local API state (private messages, the photo album, ...): it keeps its own
// tables in the state's database and answers its keys. ApiState owns the areas, tells each who
// is asking, and lets every area look at each reply the state gives (to note what a user has
// seen, or to add what only the account's owner may read).

#include "DevServer.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace sv::dev {

class DevDatabase;
class SignalLink;

// What the areas share of the state.
struct ApiContext {
    DevDatabase &db;
    QString dataDir;
    // The account as the API sends it; empty when there is no such user.
    std::function<QJsonObject(qint64 uid)> userObject;
    // A page of users matching `where` (a fixed SQL condition on "u" with `params` bound), in
    // the paged shape of the people lists.
    std::function<DevServer::Reply(const DevServer::Request &, const char *where, QVariantList params)> userList;
    // The post as the API sends it (with the post it answers); empty when there is none.
    std::function<QJsonObject(qint64 tid)> postObject;
    // A page of posts matching `where` (a fixed SQL condition on "p"), newest first, in the shape
    // of the timelines.
    std::function<DevServer::Reply(const DevServer::Request &, const char *where, QVariantList params)> postList;
    // The room signalling server (off when the server runs without one).
    const SignalLink &signalLink;
};

class ApiArea {
public:
    // `caller` is the account the request acts as. Nothing: the key is left to the fixtures.
    using Handler = std::function<std::optional<DevServer::Reply>(const DevServer::Request &, qint64 caller)>;
    // Registers the answer of an API key ("content.pm.add").
    using Register = std::function<void(const char *key, Handler)>;

    virtual ~ApiArea() = default;
    // The area's tables ("CREATE TABLE IF NOT EXISTS ...": run at every start, so a database
    // made before the area existed gains them).
    virtual const char *schema() const = 0;
    virtual void install(const Register &on) = 0;
    // A path that is no API key ("/library/..."): its reply, or nothing to leave it to others.
    virtual std::optional<DevServer::Reply> answerPath(const DevServer::Request &, qint64 /*caller*/) {
        return std::nullopt;
    }
    // Called with every reply the state gave (of any area), before it is sent.
    virtual void afterAnswer(const DevServer::Request &, qint64 /*caller*/, DevServer::Reply &) {}
};

}  // namespace sv::dev
