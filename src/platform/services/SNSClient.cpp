/*
 * Plays the part of several social network services without any network traffic. Calls are
 * recorded in SNSScript, and the outcome comes from the script set for this client's platform
 * number. That script is read during the call, while the handler runs later on the main queue and
 * only if the client still exists. A successful authorize() fills the session fields, which
 * isExpired() then checks and clearSession() empties. The platform number also decides the shape
 * of each reply, so callers can parse it as they would that service's own.
 */
#include "SNSClient.h"

#include "Crypto.h"
#include "Dispatch.h"
#include "SNSScript.h"
#include "Scheduler.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// Gives two hex digits per byte, so 16 bytes make a 32-character string.
QString snsMadeUp(int bytes) {
    QByteArray b(bytes, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

fnd::Value snsPermissionList(const QStringList &permissions) {
    fnd::Value list = fnd::Value::array();
    for (const QString &p : permissions)
        list.append(p);
    return list;
}

}  // namespace

SNSClient::SNSClient(int platform, const QString &appId, const QString &urlScheme, QObject *parent)
    : QObject(parent), platform_(platform), appId_(appId), urlScheme_(urlScheme) {}

SNSClient::~SNSClient() = default;

bool SNSClient::isAppInstalled() const { return SNSScript::isInstalled(platform_); }

// Having no token counts as expired, and so does the exact moment of the expiration date.
bool SNSClient::isExpired() const { return accessToken_.isEmpty() || expirationDate_ <= fnd::wallTime(); }

void SNSClient::clearSession() {
    accessToken_.clear();
    userId_.clear();
    secret_.clear();
    sessionKey_.clear();
    expirationDate_ = 0;
}

void SNSClient::authorize(const QStringList &permissions, AuthHandler done) {
    lastPermissions_ = permissions;
    SNSScript::record(platform_, QStringLiteral("authorize"), QString(), QString(), snsPermissionList(permissions));
    const SNSScriptAuth script = SNSScript::auth(platform_);
    QPointer<SNSClient> self(this);
    fnd::mainAsync([self, script, done = std::move(done)] {
        if (!self)
            return;
        SNSAuthOutcome outcome;
        outcome.kind = SNSAuthOutcome::Kind(script.kind);
        if (outcome.kind == SNSAuthOutcome::Success) {
            // The test is for null, not empty: a script can supply an empty token on purpose and
            // it is kept, while an unset one is made up. The fields are filled before `done` runs,
            // so the handler can already use the session.
            self->accessToken_ = script.token.isNull() ? snsMadeUp(16) : script.token;
            self->userId_ = script.userId.isNull() ? snsMadeUp(16).toUpper() : script.userId;
            self->expirationDate_ = fnd::wallTime() + script.expiresIn;
            if (self->platform_ == 6) {
                self->secret_ = snsMadeUp(16);
                self->sessionKey_ = snsMadeUp(16);
            }
        } else {
            // A failed outcome leaves the fields of an earlier session as they were.
            outcome.errorInfo = script.errorInfo;
            // A cancelled login keeps its null error info, so a handler can tell it from a real
            // failure. Other kinds get a default: 21327 for Expired, 21330 for the rest.
            if (outcome.errorInfo.isNull() && outcome.kind != SNSAuthOutcome::Cancelled)
                outcome.errorInfo = fnd::Value{{"error", outcome.kind == SNSAuthOutcome::Expired ? "expired_token" : "auth failed"},
                                               {"error_code", outcome.kind == SNSAuthOutcome::Expired ? 21327 : 21330}};
        }
        if (done)
            done(outcome);
    });
}

void SNSClient::logOut() {
    SNSScript::record(platform_, QStringLiteral("logOut"), QString(), QString(), fnd::Value());
    clearSession();
}

// Code 0 builds a success reply and any other value an error in the platform's own layout. Code
// 21327 on platform 3, for example, gives "error" as "error 21327" and "error_code" as 21327,
// whereas platform 1 puts the code in "ret".
fnd::Value SNSClient::answerFor(const QString &api, const fnd::Value &params, int code) const {
    const QString msg = code == 0 ? QStringLiteral("ok") : QStringLiteral("error %1").arg(code);
    switch (platform_) {
    case 1: {
        fnd::Value v{{"ret", code}, {"msg", msg}};
        if (code == 0 && api == QLatin1String("get_user_info")) {
            v.set(QStringLiteral("nickname"), QStringLiteral("QQ user"));
            v.set(QStringLiteral("gender"), QStringLiteral("男"));
        }
        return v;
    }
    case 2: {
        fnd::Value v{{"ret", code}, {"errcode", code}, {"msg", msg}};
        if (code == 0)
            v.set(QStringLiteral("data"), api == QLatin1String("user/info")
                                              ? fnd::Value{{"name", "tencent_user"}, {"nick", "Tencent user"}, {"openid", userId_},
                                                           {"head", "http://127.0.0.1/head"}, {"sex", 1}}
                                              : fnd::Value{{"id", snsMadeUp(8)}});
        return v;
    }
    case 3:
        if (code != 0)
            return fnd::Value{{"error", msg}, {"error_code", code}};
        if (api == QLatin1String("users/show.json"))
            return fnd::Value{{"id", params.QVMStringForKey(QStringLiteral("uid"))}, {"screen_name", "Sina user"}, {"gender", "m"}};
        return fnd::Value{{"id", 1}, {"text", params.QVMStringForKey(QStringLiteral("status"))}};
    case 6:
        if (code != 0)
            return fnd::Value{{"error_code", code}, {"error_msg", msg}};
        // This platform names the operation in the "method" parameter, so `api` is not consulted.
        // The user info comes as a list with one entry, not as a bare dictionary.
        if (params.QVMStringForKey(QStringLiteral("method")) == QLatin1String("users.getInfo"))
            return fnd::Value(fnd::ValueArray{fnd::Value{{"uid", userId_}, {"name", "Renren user"}, {"sex", 1},
                                                         {"birthday", "1990-01-01"}, {"headurl", "http://127.0.0.1/face"}}});
        return fnd::Value{{"result", 1}};
    default:
        return fnd::Value{{"errCode", code}};
    }
}

void SNSClient::request(const QString &api, const fnd::Value &params, const QString &method, ReplyHandler done) {
    SNSScript::record(platform_, QStringLiteral("request"), api, method, params);
    const SNSScriptReply script = SNSScript::reply(platform_);
    SNSReply reply;
    switch (script.kind) {
    case SNSScriptReply::Ok:
        reply.result = answerFor(api, params, 0);
        break;
    case SNSScriptReply::Code:
        reply.result = answerFor(api, params, script.code);
        break;
    case SNSScriptReply::Expired: {
        // Each platform has its own number for an expired token. On platform 2 the reply carries
        // 36 in both "ret" and "errcode", and tokenExpired is set as well, so callers need not
        // know the numbers. The session itself is not cleared.
        const int code = platform_ == 1 ? 100014 : platform_ == 2 ? 36 : platform_ == 3 ? 21327 : 2002;
        reply.result = answerFor(api, params, code);
        reply.tokenExpired = true;
        break;
    }
    case SNSScriptReply::Raw:
        // Passed on exactly as scripted, which lets a test deliver a reply that answerFor() would
        // not build.
        reply.result = script.raw;
        break;
    default:
        // Any other kind stands for a call that got no answer: `failed` is set and `result` stays
        // unset, unlike an error code returned by the service.
        reply.failed = true;
        reply.errorInfo = fnd::Value{{"error", "the service is not reachable"}, {"code", -1}};
        break;
    }
    QPointer<SNSClient> self(this);
    fnd::mainAsync([self, reply, done = std::move(done)] {
        if (self && done)
            done(reply);
    });
}

int SNSClient::sendToApp(const fnd::Value &message, ReplyHandler response) {
    SNSScript::record(platform_, QStringLiteral("sendToApp"), QString(), QString(), message);
    // The return value only tells whether the message was handed over. Without the app the
    // response handler is never called, and the result is 1 on platform 5 and -1 elsewhere;
    // otherwise 0 is returned now and the app's answer follows later.
    if (!isAppInstalled())
        return platform_ == 5 ? 1 : -1;
    const SNSScriptReply script = SNSScript::reply(platform_);
    SNSReply reply;
    // Only Ok and Code have a direct meaning here; the remaining kinds, Expired and Raw included,
    // become -1.
    const int code = script.kind == SNSScriptReply::Ok ? 0 : script.kind == SNSScriptReply::Code ? script.code : -1;
    // Platform 5 carries the code as text, so success is "0" with an empty description, while the
    // others carry it as a number in "errCode".
    if (platform_ == 5)
        reply.result = fnd::Value{{"type", 2}, {"result", QString::number(code)},
                                  {"errorDescription", code == 0 ? QString() : QStringLiteral("error %1").arg(code)}};
    else
        reply.result = fnd::Value{{"type", "send"}, {"errCode", code}};
    QPointer<SNSClient> self(this);
    fnd::mainAsync([self, reply, response = std::move(response)] {
        if (self && response)
            response(reply);
    });
    return 0;
}

bool SNSClient::handleOpenURL(const QUrl &url) {
    // Only the scheme is compared, in any letter case. The check for an empty scheme matters
    // because a URL without a scheme would otherwise match a client that has none.
    return !urlScheme_.isEmpty() && url.scheme().compare(urlScheme_, Qt::CaseInsensitive) == 0;
}
