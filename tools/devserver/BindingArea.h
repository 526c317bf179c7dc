#pragma once
// The outside accounts (QQ, Tencent Weibo, Sina Weibo, Renren) bound to each account:
// "content.user.bind" keeps the platform's user id and token ("type", "qvm_uid",
// "qvm_uid_encrpt", "auth"), "content.user.unbind" drops them, and both answer the account with
// its tokens. The account's own replies (login, profile read and edit) carry the tokens as
// "authStr" ({"sina": token, ...}) so a device restores them after a login; nobody else's reply
// does. An outside account binds to one account only.

#include "ApiArea.h"

namespace sv::dev {

class BindingArea : public ApiArea {
public:
    explicit BindingArea(ApiContext &context) : c_(context) {}

    const char *schema() const override;
    void install(const Register &on) override;
    void afterAnswer(const DevServer::Request &r, qint64 caller, DevServer::Reply &reply) override;

    // {"sina": token, ...} of `uid`'s bindings.
    QJsonObject tokens(qint64 uid) const;

private:
    DevServer::Reply ownAccount(qint64 uid) const;

    ApiContext &c_;
};

}  // namespace sv::dev
