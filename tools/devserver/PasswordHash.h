#pragma once
// How an account's password is kept. A login sends a digest (MD5 of the user name followed by the
// password's MD5); kept as it is, a copy of the database would sign in as every account. It is
// kept as PBKDF2-HMAC-SHA256 of that digest under a random salt of the account's own, as
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in hex), and a login's digest is compared
// with it in constant time.

#include <QString>

namespace sv::dev {

class PasswordHash {
public:
    // Slow enough that guessing from a copy costs, quick enough for a login (tens of ms).
    static constexpr int kIterations = 100000;

    // What to keep for `digest` (compared without case or surrounding blanks); empty when the
    // system gives no random salt.
    static QString make(const QString &digest);
    // Whether `digest` is the one `kept` was made from.
    static bool matches(const QString &kept, const QString &digest);
    // Whether `kept` is such a hash (not a digest kept by an older server).
    static bool isHash(const QString &kept);
    // Whether two texts are equal, in a time that does not tell where they differ.
    static bool same(const QString &a, const QString &b);
};

}  // namespace sv::dev
