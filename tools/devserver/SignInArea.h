#pragma once
// Signing in: "content.common.validcode" hands a device a new picture challenge (a PNG drawn
// here with a random four-character code, kept for that device for a few minutes, "id" and
// "img" in Base64); "content.common.validate" takes the code ("sid", "code") with either the
// account's token ("sig") or its user name and password digest, and on the right code issues a
// new token, kept in the state's database (as its SHA-256 only) with an expiry. A challenge
// answers once: a right code uses it up, a wrong one replaces it with a new challenge
// ("status" "error", "vc"), so an old code never passes again.
//
// The calls that act for a signed-in user (uploads, posts, comments, likes, follows, messages,
// album changes, gifts, bindings) are refused while sign-in is required unless their "sig" is
// a token issued here: error 23 for a missing or unknown one, 24 for an expired one. Sign-in is
// required by the server program; a server made in a test asks for it with setRequired(true),
// otherwise such calls act as the device's or the default account, as before.

#include "ApiArea.h"

#include <QString>

#include <atomic>
#include <optional>

namespace sv::dev {

class SignInArea : public ApiArea {
public:
    static constexpr qint64 kDefaultTokenSeconds = 30ll * 24 * 3600;
    static constexpr qint64 kChallengeSeconds = 10 * 60;

    explicit SignInArea(ApiContext &context) : c_(context) {}

    const char *schema() const override;
    void install(const Register &on) override;

    void setRequired(bool required) { required_ = required; }
    bool required() const { return required_; }
    // How long a token issued from now on lasts (at least one second).
    void setTokenLifetime(qint64 seconds);
    qint64 tokenLifetime() const { return tokenSeconds_; }

    // The account whose current token the request carries as "sig"; 0 when none.
    qint64 signedInUser(const DevServer::Request &r) const;
    // The refusal of a call that needs a signed-in user and does not carry a current token;
    // nothing for every other call.
    std::optional<DevServer::Reply> refusal(const DevServer::Request &r) const;

    // For tests: the code of the challenge waiting for `duid` (empty when none), and a token
    // made to have expired (false when it is no token issued here).
    QString pendingCode(const QString &duid) const;
    bool expireToken(const QString &token);

private:
    enum class TokenState { None, Current, Expired };
    // The state of `token` and, when it was issued here, its account.
    TokenState tokenState(const QString &token, qint64 *uid) const;
    DevServer::Reply challenge(const DevServer::Request &r);
    DevServer::Reply validate(const DevServer::Request &r);
    // A new challenge for the request's device: {"id", "img"}.
    QJsonObject newChallenge(const DevServer::Request &r);

    ApiContext &c_;
    std::atomic<bool> required_{false};
    std::atomic<qint64> tokenSeconds_{kDefaultTokenSeconds};
};

}  // namespace sv::dev
