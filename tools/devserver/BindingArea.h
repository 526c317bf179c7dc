#pragma once
// The outside accounts (QQ, Tencent Weibo, Sina Weibo, Renren) bound to each account:
// "content.user.bind" keeps the platform's user id and token ("type", "qvm_uid",
// "qvm_uid_encrpt", "auth"), "content.user.unbind" drops them, and both answer the account with
// its tokens. The account's own replies (login, profile read and edit) carry the tokens as
// "authStr" ({"sina": token, ...}) so a device restores them after a login; nobody else's reply
// does. An outside account binds to one account only.
//
// "content.user.sina_friends", "tencent_friends" and "renren_friends" list the caller's friends on
// that platform: on the stand-in platforms every other account bound there is a friend (a member:
// "uid" and "sv_nickname" name the account), followed by the platform's people who have no
// account here (the outsiders of the fixture of that key: no uid, no "sv_nickname"). A caller
// without a binding of the platform gets 203 (Sina Weibo), 204 (Tencent Weibo) or 120 (Renren).

#include "ApiArea.h"

namespace sv::dev {

class BindingArea : public ApiArea {
public:
    // `fixturesDir` holds the outsiders of each platform (the friend lists' fixtures).
    BindingArea(ApiContext &context, const QString &fixturesDir) : c_(context), fixturesDir_(fixturesDir) {}

    const char *schema() const override;
    void install(const Register &on) override;
    void afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) override;

    // {"sina": token, ...} of `uid`'s bindings.
    QJsonObject tokens(qint64 uid) const;

private:
    DevServer::Reply ownAccount(qint64 uid) const;
    DevServer::Reply friends(const DevServer::Request &r, qint64 me, const char *type, const char *fixture) const;

    ApiContext &c_;
    QString fixturesDir_;
};

}  // namespace sv::dev
