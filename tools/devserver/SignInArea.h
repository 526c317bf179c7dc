#pragma once
// Signing in: "content.common.validcode" hands a device a new picture challenge (a PNG drawn
// here with a random kCodeLength-character code, kept for that device for a few minutes, "id"
// and "img" in Base64); "content.common.validate" takes the code ("sid", "code") with either the
// account's current token ("sig") or its user name and password digest, and on the right code
// issues a new token, kept in the state's database (as its SHA-256 only) with an expiry. A
// challenge answers once: a right code uses it up, a wrong one replaces it with a new challenge
// ("status" "error", "vc"), so an old code never passes again. A token that is expired or was
// ended by a logout earns nothing (23): its user signs in with the password again.
//
// Who is asking (whoIsAsking, the one place every answer takes its caller from): while sign-in
// is required, only the account of a current token ("sig"). Every call that changes something
// and every read of what is private to an account is then refused without one: error 23 for a
// missing, unknown or ended token, 24 for an expired one; the reads of what is public
// (isPublicRead) answer an anonymous reader as nobody (uid 0). Sign-in is required by the server
// program; a server made in a test that does not ask for it (setRequired) trusts the device a
// request names ("duid") and else acts as the default account, so screen tests need not sign in.
//
// Passwords: an account made by registering has its own; the seeded accounts share the
// development password (setDevPassword; the program makes one per start unless told one, a
// server made in a test has kDefaultDevPassword).
//
// Guessing is bounded, and what a stranger guesses slows the stranger, not the account's owner:
// wrong passwords and wrong captcha codes are counted per device, and per account only from
// devices that never held a token of that account (the owner's own devices do not pass through
// that count, so a stranger cannot lock them out; a spread attack from many made-up devices
// meets the account's count). From the free tries of a count on, the next try must wait
// (kFirstGuessWaitSeconds, twice as long after each further wrong one, up to
// kMaxGuessWaitSeconds), answered at once with error 16 and the seconds to wait ("wait"), never
// by holding a worker. Registration is bounded per device and over all devices
// (registrationRefusal).

#include "ApiArea.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

class QImage;

namespace sv::dev {

class SignInArea : public ApiArea {
public:
    static constexpr qint64 kDefaultTokenSeconds = 30ll * 24 * 3600;
    static constexpr qint64 kChallengeSeconds = 10 * 60;
    static constexpr const char *kDefaultDevPassword = "sonvela";
    // 19 glyphs to the power of 6: about 47 million codes, against the hundred or so tries a
    // day at one account the counts below leave a guesser.
    static constexpr int kCodeLength = 6;
    // Free wrong tries of a device (passwords, captcha codes), and of an account from devices
    // that never held its token (passwords, captcha codes).
    static constexpr int kFreeGuesses = 5;
    static constexpr int kAccountFreeGuesses = 20;
    static constexpr int kAccountFreeCodeMisses = 10;
    static constexpr qint64 kFirstGuessWaitSeconds = 30;
    static constexpr qint64 kMaxGuessWaitSeconds = 15 * 60;
    // New accounts: at most this many from one device, and from all devices together, in a window.
    static constexpr int kRegistrationsPerDevice = 3;
    static constexpr int kRegistrationsOverall = 100;
    static constexpr qint64 kRegistrationWindowSeconds = 10 * 60;

    // The account a request acts for, or why it is refused.
    struct Asker {
        qint64 uid = 0;                          // 0: an anonymous reader
        std::optional<DevServer::Reply> refusal; // set: the call must not be answered
    };

    explicit SignInArea(ApiContext &context) : c_(context) {}

    const char *schema() const override;
    void install(const Register &on) override;

    void setRequired(bool required) { required_ = required; }
    bool required() const { return required_; }
    void setDevPassword(const QString &password);
    QString devPassword() const;
    // How long a token issued from now on lasts (at least one second).
    void setTokenLifetime(qint64 seconds);
    qint64 tokenLifetime() const { return tokenSeconds_; }

    // The account whose current token the request carries as "sig"; 0 when none.
    qint64 signedInUser(const DevServer::Request &r) const;
    // A current token's account, the second its token expires, and the sign-in's own id (hex,
    // what the room tickets made for it name, so a logout ends this sign-in's alone).
    struct Session {
        qint64 uid = 0;
        qint64 expires = 0;
        QString id;
    };
    std::optional<Session> currentSession(const DevServer::Request &r) const;
    // Ends `token` (a logout): from now on it names nobody. Its session when it was current.
    std::optional<Session> endToken(const QString &token);
    // Why `r` may not register an account now (16 with "wait"); nothing when it may, and then it
    // is counted. Asked only of a registration that passed its checks and would make an account.
    std::optional<DevServer::Reply> registrationRefusal(const DevServer::Request &r);
    // Who `r` acts for (see above). `fallback` gives the device's or the default account when
    // sign-in is not required.
    Asker whoIsAsking(const DevServer::Request &r, const std::function<qint64()> &fallback) const;
    // Whether `r` only reads what anyone may read.
    static bool isPublicRead(const DevServer::Request &r);

    // The account `username` when `digest` (MD5 of the name and the password's MD5) is its
    // password's; else the refusal (15 wrong, 16 too many wrong tries of the request's device,
    // or of the account from devices that never held its token). Counts the wrong tries. Takes
    // the database's lock only to read: call it without holding it, as the slow hash is worked out
    // here.
    std::variant<qint64, DevServer::Reply> checkPassword(const DevServer::Request &r, const QString &username,
                                                         const QString &digest);

    // The characters a code is made of, and one of them drawn upright and plain, large, black on
    // white (what a person must read as that character).
    static QString codeCharacters();
    static QImage glyphPicture(QChar letter);

    // For tests: the code of the challenge waiting for `duid` (empty when none), and a token
    // made to have expired (false when it is no token issued here).
    QString pendingCode(const QString &duid) const;
    bool expireToken(const QString &token);

private:
    // An ended token (a logout) is kept with expiry 0 and is None from then on.
    enum class TokenState { None, Current, Expired };
    // The state of `token` and, when it was issued here, its account.
    TokenState tokenState(const QString &token, qint64 *uid) const;
    DevServer::Reply challenge(const DevServer::Request &r);
    DevServer::Reply validate(const DevServer::Request &r);
    // A new challenge for the request's device: {"id", "img"}.
    QJsonObject newChallenge(const DevServer::Request &r);

    // Whether `duid` ever held a token of `uid` (its owner's device, not a stranger's).
    bool heldToken(qint64 uid, const QString &duid) const;
    // The reply that tells to wait until `until`.
    static DevServer::Reply waitReply(qint64 until, qint64 now);

    struct Guesses {
        int wrong = 0;
        qint64 until = 0;   // no try before this second
        qint64 last = 0;    // the last wrong one
    };
    static constexpr int kKeptCounts = 100000;
    static constexpr qint64 kIdleCountSeconds = 24 * 3600;
    // The second before which `key` may not try again (0: now).
    qint64 waitUntil(const QString &key) const;
    void noteWrong(const QString &key, qint64 now, int free);
    void forget(const QString &key);

    ApiContext &c_;
    mutable std::mutex guessMutex_;
    // Passwords "u:<name>", "d:<device>"; captcha codes "cu:<account>", "cd:<device>".
    QHash<QString, Guesses> guesses_;
    struct Window {
        int count = 0;
        qint64 start = 0;
    };
    QHash<QString, Window> registrations_;   // "d:<device>", "*"
    QString devPassword_ = QString::fromLatin1(kDefaultDevPassword);
    std::atomic<bool> required_{false};
    std::atomic<qint64> tokenSeconds_{kDefaultTokenSeconds};
};

}  // namespace sv::dev
