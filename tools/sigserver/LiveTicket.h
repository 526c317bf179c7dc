#pragma once
// The live signature a user logs in to the signalling server with: a ticket the API server makes
// for one account, "UID.EXPIRY.SESSION.MAC" ("UID.EXPIRY.MAC" without a session), where EXPIRY is
// the end of its life in seconds since the epoch, SESSION the sign-in it was made for (hex, the
// API server's) and MAC the hex HMAC-SHA256 of what comes before it under a key only the two
// servers hold (the signalling server's $SV_LIVESIG). The app carries it as it is. A ticket lets
// its holder log in as its uid or as an anonymous listener ("0"), never as anybody else; the
// anonymous ticket ("0") allows the anonymous login alone. The API server makes an account's
// ticket end with the token it was asked with, and tells the signalling server when that token
// ends sooner (a logout: "endticket" naming the ticket's session, "UID.EXPIRY.SESSION"), so one
// sign-in's logout ends no other sign-in's tickets, however close their expiries.

#include <QString>

#include <optional>

namespace sv::sig {

class LiveTicket {
public:
    // How long an anonymous ticket made now stays good: a day of room visits and reconnections.
    static constexpr qint64 kLifetimeSeconds = 24 * 3600;

    // A ticket for `uid` ("0" for an anonymous listener) that stays good until `expiresAt`, of
    // sign-in `session` (hex, 1 to 32 digits; none when empty).
    static QString make(const QString &key, const QString &uid, qint64 expiresAt, const QString &session = QString());
    // One that stays good for kLifetimeSeconds from now.
    static QString make(const QString &key, const QString &uid);

    // The uid `ticket` was made for when it was made under `key` and is good at `now` (seconds
    // since the epoch); nothing otherwise.
    static std::optional<QString> holder(const QString &key, const QString &ticket, qint64 now);
    static std::optional<QString> holder(const QString &key, const QString &ticket);

    // The session a ticket names ("UID.EXPIRY.SESSION", or "UID.EXPIRY" for one without: what an
    // "endticket" ends); empty when it is not shaped as a ticket.
    static QString sessionOf(const QString &ticket);
    // Whether `session` is shaped as sessionOf() answers.
    static bool isSession(const QString &session);

    // Whether the holder of a good ticket for `holderUid` may log in as `claimedUid`.
    static bool allows(const QString &holderUid, const QString &claimedUid);
};

}  // namespace sv::sig
