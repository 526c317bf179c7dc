#include "LiveSignalRoutes.h"

#include "ApiReplies.h"
#include "ApiState.h"
#include "DevServer.h"
#include "LiveTicket.h"
#include "RoomPeopleArea.h"
#include "SignInArea.h"
#include "SignalLink.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace sv::dev {

namespace {
QString param(const DevServer::Request &req, const QString &name) {
    const QString q = req.queryValue(name);
    return q.isNull() ? req.formValue(name) : q;
}

// The face a person of the room has everywhere else: his account's own, else the one drawn for
// his uid (a guest, or a server that keeps no accounts).
using FaceOf = std::function<QString(qint64 uid)>;

// The verification an account has ("auth"), empty for anybody else.
using AuthOf = std::function<QString(qint64 uid)>;

// A person of the room as the people lists carry him.
QJsonObject listedUser(const DevServer::Request &req, const QJsonObject &sig, const QString &rid, const FaceOf &faceOf,
                       const AuthOf &authOf) {
    const qint64 uid = sig.value("uid").toVariant().toLongLong();
    const QString own = faceOf ? faceOf(uid) : QString();
    const QString face = api::fromOrigin(req, own.isEmpty() ? RoomPeopleArea::faceOf(uid) : own);
    QJsonObject user{{"uid", sig.value("uid")},           {"face", face}, {"face_small", face},           {"nickname", sig.value("name")}, {"gender", sig.value("gender")},
                     {"level", sig.value("level")},       {"levelname", sig.value("levelname")},
                     {"isonline", sig.value("isonline").toString(QStringLiteral("1"))}, {"rid", rid}};
    // A verified person carries his verification here as in every other list: his account's, or
    // the one the signalling server knows him by (a person of its own file).
    const QString auth = authOf ? authOf(uid) : QString();
    if (!auth.isEmpty())
        user["auth"] = auth;
    else if (!sig.value("auth").toString().isEmpty())
        user["auth"] = sig.value("auth");
    return user;
}

// One page of the room's people (pages count from 0, at most kAudiencePage a page whatever the
// caller asks), with the owner and the deputies, in the shape of the people lists.
constexpr int kAudiencePage = 20;
QJsonObject audiencePage(const DevServer::Request &req, const QJsonObject &people, const QString &rid, int page, int count,
                         const FaceOf &faceOf, const AuthOf &authOf) {
    const QJsonArray all = people.value("users").toArray();
    const int size = std::clamp(count, 1, kAudiencePage);
    const int pageCount = std::max(1, int((all.size() + size - 1) / size));
    page = std::clamp(page, 0, pageCount - 1);
    QJsonArray users;
    for (int i = page * size; i < std::min(int(all.size()), (page + 1) * size); ++i)
        users.append(listedUser(req, all.at(i).toObject(), rid, faceOf, authOf));
    QJsonObject paging{{"page", QString::number(page)},
                       {"page_next", QString::number(std::min(page + 1, pageCount - 1))},
                       {"page_previous", QString::number(std::max(page - 1, 0))},
                       {"page_count", QString::number(pageCount)},
                       {"limit", QString::number(size)},
                       {"offset", QString::number(page * size)},
                       {"total", QString::number(all.size())}};
    QJsonObject inner = paging;
    inner["count"] = QString::number(users.size());
    inner["users"] = users;
    QJsonArray admins;
    for (const QJsonValue &a : people.value("admins").toArray())
        admins.append(listedUser(req, a.toObject(), rid, faceOf, authOf));
    QJsonObject result = paging;
    result["users"] = inner;
    result["owner"] = listedUser(req, people.value("owner").toObject(), rid, faceOf, authOf);
    result["admins"] = admins;
    return result;
}

// Who asks for a live ticket: the account of the request's current token; 0 (an anonymous
// listener) for anybody else, and on a server that keeps no accounts.
qint64 askingAccount(const DevServer &server, const DevServer::Request &req) {
    const std::shared_ptr<ApiState> state = server.state();
    return state ? state->signedInAccount(req) : 0;
}

// When a ticket for `uid` stops letting its holder in, and the sign-in it is of: the token it was
// asked with, so an expiry or a logout of that sign-in (which the state tells the signalling
// server) ends the room login too. A ticket for nobody, or on a server that keeps no accounts,
// lives the ticket's own day and is of no sign-in.
struct TicketLife {
    qint64 end = 0;
    QString session;
};
TicketLife ticketLife(const DevServer &server, const DevServer::Request &req, qint64 uid) {
    if (const std::shared_ptr<ApiState> state = server.state(); state && uid > 0)
        if (const auto session = state->signIn().currentSession(req); session && session->uid == uid)
            return {session->expires, session->id};
    return {QDateTime::currentSecsSinceEpoch() + sig::LiveTicket::kLifetimeSeconds, QString()};
}

DevServer::Reply json(const QJsonObject &o, int status = 200) {
    DevServer::Reply r;
    r.status = status;
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

// The signalling server is down, busy or not the one that proves itself: an API error the app
// reads as such (530).
DevServer::Reply unavailable() { return api::apiError(530, QStringLiteral("signalling server unavailable")); }
}  // namespace

void installLiveSignalRoutes(DevServer &server, const QString &host, int port, const QString &livesig, const QString &apisig,
                             const AskingAccount &whoAsks) {
    // The state's room changes reach the same server.
    const std::shared_ptr<SignalLink> link = server.signalLink();
    link->configure(host, port, apisig.isEmpty() ? livesig : apisig);
    DevServer *self = &server;
    // A signalling server keeps nothing over a restart, and may have started before this one:
    // each start of it is told what this server's rooms name. The server stops the watch before
    // it goes.
    link->keepInStep([self] {
        const std::shared_ptr<ApiState> state = self->state();
        return state && state->bringSignallingUpToDate();
    });
    server.setRoute("*", "/api/content/live/sigserver", [self, link, host, port, livesig, whoAsks](const DevServer::Request &req) {
        // Whatever listens on that port while the server is down would collect the tickets and
        // the room passwords that come with them: the address and a ticket go out only while the
        // peer there proves it holds the link key. The app says the room server is unavailable.
        if (!link->isProven())
            return unavailable();
        // Who asks is about to join a room there: it learns his name first.
        if (const std::shared_ptr<ApiState> state = self->state())
            state->introduceCaller(req);
        // His ticket lets him log in as himself (or listen anonymously), never as anybody else.
        const qint64 uid = whoAsks ? whoAsks(req) : askingAccount(*self, req);
        const TicketLife life = ticketLife(*self, req, uid);
        const QString ticket = sig::LiveTicket::make(livesig, QString::number(std::max<qint64>(uid, 0)), life.end, life.session);
        return json(QJsonObject{{"result", QJsonObject{{"addr", host}, {"port", QString::number(port)}, {"livesig", ticket}}}});
    });
    server.setRoute("*", "/api/content/live/getmics", [link](const DevServer::Request &req) {
        const QJsonObject answer = link->ask(QStringLiteral("getmics"), {{QStringLiteral("room"), param(req, QStringLiteral("rid"))}});
        if (answer.isEmpty() || answer.value("error").toInt() != 0)
            return unavailable();
        return json(QJsonObject{{"result", answer.value("result")}});
    });
    server.setRoute("*", "/api/content/live/getusers", [link, self](const DevServer::Request &req) {
        const QString rid = param(req, QStringLiteral("rid"));
        const QJsonObject answer = link->ask(QStringLiteral("getusers"), {{QStringLiteral("room"), rid}});
        if (answer.isEmpty())
            return unavailable();
        if (answer.value("error").toInt() != 0)
            return json(QJsonObject{{"error", QJsonObject{{"code", "501"}, {"errmsg", "no such room"}}}});
        const QString count = param(req, QStringLiteral("count"));
        const std::shared_ptr<ApiState> state = self->state();
        const FaceOf faceOf = [&state](qint64 uid) { return state ? state->accountFace(uid) : QString(); };
        const AuthOf authOf = [&state](qint64 uid) { return state ? state->accountAuth(uid) : QString(); };
        return json(QJsonObject{{"result", audiencePage(req, answer.value("result").toObject(), rid, param(req, QStringLiteral("page")).toInt(),
                                                        count.isEmpty() ? kAudiencePage : count.toInt(), faceOf, authOf)}});
    });
}

}  // namespace sv::dev
