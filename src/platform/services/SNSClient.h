#pragma once
// SNSClient: the client of one outside social service (QQ with its zone and the QQ app, Tencent
// Weibo, Sina Weibo, WeChat, Renren) as the SNS hub uses it: a signed-in session (token, user id,
// expiry, Renren's secret and session key), sign-in and sign-out, service requests (path,
// parameters, method), hand-over of a message to the service's app, and the links the service
// returns to the app.
//
// The desktop has none of these services, so every client is a local stand-in that reaches no
// network: what a sign-in, a request or a hand-over answers is scripted (SNSScript) by tests or
// by settings at run time. Answers arrive later on the main thread, never inside the call, in the
// form the service gives them (QQ "ret", Tencent Weibo "errcode", Sina "error", Renren
// "error_code"). A client sends nothing to a handler whose owner is gone: callers capture weak
// references.

#include "Value.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

struct SNSAuthOutcome {
    enum Kind { Success = 0, Cancelled = 1, Failed = 2, Expired = 3, NoNetwork = 4 };
    Kind kind = Success;
    fnd::Value errorInfo;   // the service's error information for Failed / Expired
};

struct SNSReply {
    bool failed = false;       // the request itself failed (no answer)
    bool tokenExpired = false; // the service refused the token as invalid or expired
    fnd::Value result;         // the service's answer
    fnd::Value errorInfo;      // the error's information when failed
};

class SNSClient : public QObject {
    Q_OBJECT
public:
    // `platform`: the hub's platform code (1 QQ, 2 Tencent Weibo, 3 Sina, 4 WeChat, 5 QQ app,
    // 6 Renren). `appId`: the service's application id from configuration (kept, never logged);
    // `urlScheme`: the scheme of the links the service returns to the app.
    SNSClient(int platform, const QString &appId, const QString &urlScheme, QObject *parent = nullptr);
    ~SNSClient() override;

    int platform() const { return platform_; }
    QString urlScheme() const { return urlScheme_; }
    // Whether the service's app is on the device (QQ app, WeChat).
    bool isAppInstalled() const;

    // ---- session ----
    QString accessToken() const { return accessToken_; }
    QString userId() const { return userId_; }           // QQ / Tencent Weibo open id, Sina / Renren user id
    double expirationDate() const { return expirationDate_; }   // seconds since 1970, 0 none
    QString secret() const { return secret_; }           // Renren
    QString sessionKey() const { return sessionKey_; }   // Renren
    void setAccessToken(const QString &t) { accessToken_ = t; }
    void setUserId(const QString &u) { userId_ = u; }
    void setExpirationDate(double secondsSince1970) { expirationDate_ = secondsSince1970; }
    void setSecret(const QString &s) { secret_ = s; }
    void setSessionKey(const QString &k) { sessionKey_ = k; }
    bool hasToken() const { return !accessToken_.isEmpty(); }
    bool isExpired() const;           // no token, or its expiry has passed
    bool isSessionValid() const { return !isExpired(); }
    void clearSession();

    // ---- sign-in ----
    using AuthHandler = std::function<void(const SNSAuthOutcome &outcome)>;
    // Asks the service to authorise these permissions; a success fills the session first.
    void authorize(const QStringList &permissions, AuthHandler done);
    void logOut();
    QStringList lastPermissions() const { return lastPermissions_; }

    // ---- requests ----
    using ReplyHandler = std::function<void(const SNSReply &reply)>;
    void request(const QString &api, const fnd::Value &params, const QString &method, ReplyHandler done);
    // Hands a message to the service's app (QQ app, WeChat). Answers at once with the app
    // library's result code (0 sent; QQ app: 1 not installed, ...); the app's response, when it
    // sends one, arrives later through `response`.
    int sendToApp(const fnd::Value &message, ReplyHandler response);

    // ---- the app's life ----
    bool handleOpenURL(const QUrl &url);
    void applicationDidBecomeActive() { ++activations_; }
    int activations() const { return activations_; }

private:
    fnd::Value answerFor(const QString &api, const fnd::Value &params, int code) const;

    int platform_;
    QString appId_;
    QString urlScheme_;
    QString accessToken_, userId_, secret_, sessionKey_;
    double expirationDate_ = 0;
    QStringList lastPermissions_;
    int activations_ = 0;
};
